// The options of quindrelax-mbe write: each command line and the options it
// gives, or the usage error it is refused with (status 64).
#include "mbe/write/write_options.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "support/option_words.h"

using namespace quindrelax;

namespace {

std::string number(double value) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%g", value);
  return buffer;
}

// What the options hold beyond the defaults.
std::string described(const WriteOptions& o) {
  std::string text;
  auto add = [&text](const std::string& field) {
    if (!text.empty()) text += ' ';
    text += field;
  };
  if (o.order != 2) add("order=" + std::to_string(o.order));
  if (o.cutoffs.any) {
    std::string sizes;
    for (int k = 2; k <= LARGEST_ORDER; ++k) {
      sizes += (k > 2 ? "," : "") + number(o.cutoffs.of_size[static_cast<std::size_t>(k)]);
    }
    add("cutoffs=" + sizes + " text=" + o.cutoff_text);
  } else if (o.cutoff_text != "none") {
    add("text=" + o.cutoff_text);
  }
  if (o.bsse != std::vector<Bsse>{Bsse::nocp}) add("bsse=" + bsse_list_word(o.bsse));
  if (!o.charges.empty()) add("charges=" + o.charges);
  if (o.cut_bonds == CutBondRule::hydrogen_caps) add("caps");
  if (o.cut_bonds == CutBondRule::allowed) add("cut_bonds_allowed");
  if (o.spin == SetSpin::low) add("spin=low");
  if (o.max_jobs != DEFAULT_MAX_JOBS) add("max_jobs=" + std::to_string(o.max_jobs));
  if (o.tolerance != DEFAULT_TOLERANCE) add("tolerance=" + number(o.tolerance));
  for (const auto& [label, reading] : o.rules.labels)
    add("label " + label + "=Z" + std::to_string(reading.Z));
  for (const auto& [z, radius] : o.rules.radius)
    add("radius Z" + std::to_string(z) + "=" + number(radius));
  if (o.output != "mbe") add("output=" + o.output);
  if (!o.system.empty()) add("system=" + o.system);
  if (!o.fragments.empty()) add("fragments=" + o.fragments);
  if (o.template_file != "template.gjf") add("template=" + o.template_file);
  for (const LevelTemplate& l : o.levels)
    add("level " + level_orders_text(l.orders) + "=" + l.file);
  if (!o.supersystem.empty()) add("supersystem=" + o.supersystem);
  return text;
}

int parse(const std::vector<std::string>& after, WriteOptions& options, std::string& err) {
  std::vector<std::string> words{"write"};
  words.insert(words.end(), after.begin(), after.end());
  OptionWords line(words);
  testing::internal::CaptureStderr();
  const int status = parse_write_options(line.argc(), line.argv(), options);
  err = testing::internal::GetCapturedStderr();
  return status;
}

struct Accepted {
  std::vector<std::string> words;
  std::string options;
};

TEST(WriteOptions, EachCommandLineAndItsOptions) {
  const Accepted cases[] = {
      {{}, ""},
      {{"--order=3"}, "order=3"},
      {{"--order", "1"}, "order=1"},
      {{"--order=16"}, "order=16"},
      // One cutoff stands for every size; the last of several for the sizes
      // beyond them.
      {{"--cutoff=3.5"},
       "cutoffs=3.5,3.5,3.5,3.5,3.5,3.5,3.5,3.5,3.5,3.5,3.5,3.5,3.5,3.5,3.5 "
       "text=3.5"},
      {{"--order=4", "--cutoff=3,4.5"},
       "order=4 cutoffs=3,4.5,4.5,4.5,4.5,4.5,4.5,4.5,4.5,4.5,4.5,4.5,4.5,4.5,4.5 text=3,4.5"},
      {{"--order=16", "--cutoff=1,2,3,4,5,6,7,8,9,10,11,12,13,14,15"},
       "order=16 cutoffs=1,2,3,4,5,6,7,8,9,10,11,12,13,14,15 "
       "text=1,2,3,4,5,6,7,8,9,10,11,12,13,14,15"},
      {{"--bsse=vmfc"}, "bsse=vmfc"},
      {{"--bsse=cp,nocp,vmfc"}, "bsse=cp,nocp,vmfc"},
      {{"--bsse=vmfc,nocp"}, "bsse=vmfc,nocp"},
      {{"--charges=q.txt", "--output=runs/m1"}, "charges=q.txt output=runs/m1"},
      {{"--caps=hydrogen"}, "caps"},
      {{"--allow-cut-bonds"}, "cut_bonds_allowed"},
      {{"--spin=low"}, "spin=low"},
      {{"--spin=low", "--spin=high"}, ""},
      {{"--max-jobs=2000000"}, "max_jobs=2000000"},
      {{"-t", "0.3"}, "tolerance=0.3"},
      {{"--tolerance=0"}, "tolerance=0"},
      {{"--tolerance=5"}, "tolerance=5"},
      {{"-e", "OW=O", "--element=HW1=H"}, "label HW1=Z1 label OW=Z8"},
      {{"-r", "C=0.9", "--radius=Fe=1.5"}, "radius Z6=0.9 radius Z26=1.5"},
      {{"--system=s.xyz", "--fragments=f.txt", "--template=t.gjf"},
       "system=s.xyz fragments=f.txt template=t.gjf"},
  };
  for (const Accepted& c : cases) {
    WriteOptions options;
    std::string err;
    const int status = parse(c.words, options, err);
    EXPECT_EQ(status, -1) << c.options << ": " << err;
    EXPECT_EQ(described(options), c.options);
    EXPECT_EQ(err, "") << c.options;
  }
}

struct Refused {
  std::vector<std::string> words;
  std::string message;  // the first line on standard error; empty: getopt_long's own
};

TEST(WriteOptions, EachRefusalAndWhy) {
  const Refused cases[] = {
      {{"--order=0"}, "invalid order '0': 1 to 16"},
      {{"--order=17"}, "invalid order '17': 1 to 16"},
      {{"--order=2.0"}, "invalid order '2.0': 1 to 16"},
      {{"--order="}, "invalid order '': 1 to 16"},
      {{"--cutoff=0"},
       "invalid cutoff '0': one to 15 numbers above 0, separated by commas (R2,R3,...)"},
      {{"--cutoff=-3"},
       "invalid cutoff '-3': one to 15 numbers above 0, separated by commas (R2,R3,...)"},
      {{"--cutoff=3,"},
       "invalid cutoff '3,': one to 15 numbers above 0, separated by commas (R2,R3,...)"},
      {{"--cutoff=3 4"},
       "invalid cutoff '3 4': one to 15 numbers above 0, separated by commas (R2,R3,...)"},
      {{"--cutoff=3A"},
       "invalid cutoff '3A': one to 15 numbers above 0, separated by commas (R2,R3,...)"},
      {{"--cutoff=nan"},
       "invalid cutoff 'nan': one to 15 numbers above 0, separated by commas (R2,R3,...)"},
      {{"--cutoff=inf"},
       "invalid cutoff 'inf': one to 15 numbers above 0, separated by commas (R2,R3,...)"},
      {{"--cutoff=1e999"},
       "invalid cutoff '1e999': one to 15 numbers above 0, separated by commas (R2,R3,...)"},
      {{"--order=16", "--cutoff=1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16"},
       "invalid cutoff '1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16': one to 15 numbers above 0, "
       "separated by commas (R2,R3,...)"},
      {{"--cutoff=3,4"},
       "--cutoff gives 2 cutoffs, but --order 2 makes sets of at most 2 monomers: give --order "
       "or fewer cutoffs"},
      {{"--order=1", "--cutoff=3"},
       "--cutoff gives 1 cutoffs, but --order 1 makes sets of at most 1 monomer: give --order "
       "or fewer cutoffs"},
      // The order is held against the cutoffs once every option is read.
      {{"--cutoff=3,4,5", "--order=3"},
       "--cutoff gives 3 cutoffs, but --order 3 makes sets of at most 3 monomers: give --order "
       "or fewer cutoffs"},
      {{"--bsse=bb"},
       "invalid bsse 'bb': nocp, cp or vmfc, or several of them once each (cp,nocp,vmfc)"},
      {{"--bsse=cp,cp"},
       "invalid bsse 'cp,cp': nocp, cp or vmfc, or several of them once each (cp,nocp,vmfc)"},
      {{"--bsse="},
       "invalid bsse '': nocp, cp or vmfc, or several of them once each (cp,nocp,vmfc)"},
      {{"--charges="}, "--charges names no file"},
      {{"--system="}, "--system names no file"},
      {{"--fragments="}, "--fragments names no file"},
      {{"--template="}, "--template names no file"},
      {{"--output="}, "invalid output folder '': a name without blanks around it, '*' or '?'"},
      {{"--output= m"}, "invalid output folder ' m': a name without blanks around it, '*' or '?'"},
      {{"--output=m*"}, "invalid output folder 'm*': a name without blanks around it, '*' or '?'"},
      {{"--output=m?"}, "invalid output folder 'm?': a name without blanks around it, '*' or '?'"},
      {{"--caps=methyl"}, "invalid caps 'methyl': hydrogen"},
      {{"--caps=hydrogen", "--allow-cut-bonds"},
       "--caps and --allow-cut-bonds say two things of the bonds: give one"},
      {{"--allow-cut-bonds", "--caps=hydrogen"},
       "--caps and --allow-cut-bonds say two things of the bonds: give one"},
      {{"--spin=medium"}, "invalid spin 'medium': high or low"},
      {{"--max-jobs=0"}, "invalid maximum of jobs '0': a whole number of 1 or more"},
      {{"--max-jobs=1e6"}, "invalid maximum of jobs '1e6': a whole number of 1 or more"},
      {{"--tolerance=5.1"}, "invalid tolerance '5.1': 0 to 5 angstrom"},
      {{"--tolerance=-0.1"}, "invalid tolerance '-0.1': 0 to 5 angstrom"},
      {{"template.gjf"},
       "write reads the answers from standard input and takes no operand ('template.gjf')"},
      {{"--order=3\033[2J"}, "invalid order \"3\\033[2J\": 1 to 16"},
      {{"--frobnicate"}, ""},
      {{"--order"}, ""},
      {{"--allow-cut-bonds=yes"}, ""},
  };
  const std::string hint = "Try 'quindrelax-mbe write --help' for more information.\n";
  for (const Refused& c : cases) {
    WriteOptions options;
    std::string err;
    const int status = parse(c.words, options, err);
    EXPECT_EQ(status, 64) << c.words[0];
    ASSERT_TRUE(err.ends_with(hint)) << err;
    const std::string before = err.substr(0, err.size() - hint.size());
    if (c.message.empty()) {
      EXPECT_TRUE(before.starts_with("quindrelax-mbe: ")) << before;
      EXPECT_NE(before.find(c.words[0].substr(2, c.words[0].find('=') - 2)), std::string::npos)
          << before;
    } else {
      EXPECT_EQ(before, "quindrelax-mbe: " + c.message + "\n") << c.words[0];
    }
  }
}

// The rules of the bond search are refused with the sentence of their own
// reader.
TEST(WriteOptions, BondRulesRefusedAsTheirReaderSays) {
  for (const char* rule : {"--element=OW", "--element=OW=Qq", "--radius=C", "--radius=C=-1"}) {
    WriteOptions options;
    std::string err;
    EXPECT_EQ(parse({rule}, options, err), 64) << rule;
    EXPECT_TRUE(err.starts_with("quindrelax-mbe: ")) << err;
    EXPECT_NE(err.find("Try 'quindrelax-mbe write --help'"), std::string::npos) << err;
  }
}

TEST(WriteOptions, HelpAndVersion) {
  for (const char* word : {"--help", "--version"}) {
    WriteOptions options;
    std::vector<std::string> words{"write", word, "--order=0"};
    OptionWords line(words);
    testing::internal::CaptureStdout();
    const int status = parse_write_options(line.argc(), line.argv(), options);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(status, 0) << word;
    EXPECT_TRUE(out.starts_with(word == std::string("--help") ? "Usage: quindrelax-mbe write"
                                                              : "quindrelax-mbe (quindrelax) "))
        << out;
  }
}

// The levels of a multilevel expansion: sorted by their orders, the order
// theirs; one level of every order is the template alone; a supersystem
// alone makes the template the one level below it.
TEST(WriteOptions, TheLevels) {
  const Accepted accepted[] = {
      {{"--level=1-2=a.gjf", "--level=3=b.gjf"}, "order=3 level 1-2=a.gjf level 3=b.gjf"},
      {{"--level=3=b.gjf", "--level", "1-2=a.gjf"}, "order=3 level 1-2=a.gjf level 3=b.gjf"},
      {{"--order=3", "--level=1=a.gjf", "--level=2-3=m/b.gjf"},
       "order=3 level 1=a.gjf level 2-3=m/b.gjf"},
      {{"--level=1-4=dir/a.gjf"}, "order=4 template=dir/a.gjf"},
      {{"--supersystem=big.gjf"}, "level 1-2=template.gjf supersystem=big.gjf"},
      {{"--level=1=a.gjf", "--level=2=b.gjf", "--supersystem=c.gjf"},
       "level 1=a.gjf level 2=b.gjf supersystem=c.gjf"},
  };
  for (const Accepted& c : accepted) {
    WriteOptions options;
    std::string err;
    EXPECT_EQ(parse(c.words, options, err), -1) << c.options << ": " << err;
    EXPECT_EQ(described(options), c.options);
  }
  const Refused refused[] = {
      {{"--level=1-2"},
       "invalid level '1-2': ORDERS=TEMPLATE, ORDERS an order (3) or a range (1-2) from 1 to 16"},
      {{"--level=1-2="},
       "invalid level '1-2=': ORDERS=TEMPLATE, ORDERS an order (3) or a range (1-2) from 1 to 16"},
      {{"--level=2-1=a.gjf"},
       "invalid level '2-1=a.gjf': ORDERS=TEMPLATE, ORDERS an order (3) or a range (1-2) from 1 "
       "to 16"},
      {{"--level=17=a.gjf"},
       "invalid level '17=a.gjf': ORDERS=TEMPLATE, ORDERS an order (3) or a range (1-2) from 1 "
       "to 16"},
      {{"--level=1=a b.gjf"},
       "invalid level '1=a b.gjf': the template's file name holds a blank, a comma or a control "
       "character, which jobs.tsv cannot list: rename it"},
      {{"--level=1=dir/"}, "invalid level '1=dir/': the template's file is not named"},
      {{"--supersystem="}, "--supersystem names no file"},
      {{"--supersystem=x,y.gjf"},
       "invalid supersystem 'x,y.gjf': the template's file name holds a blank, a comma or a "
       "control character, which jobs.tsv cannot list: rename it"},
      {{"--template=t.gjf", "--level=1=a.gjf"},
       "--template and --level both name the jobs' template: give each level's in --level"},
      {{"--order=2", "--level=1-2=a.gjf", "--level=3=b.gjf"},
       "--order 2 but the levels give orders 1 to 3: give one of them"},
      {{"--level=1=a.gjf", "--level=2=x/a.gjf"},
       "two levels have templates named 'a.gjf': one method for several orders is one level "
       "(--level 1-2=FILE); templates of different folders need different names"},
      {{"--level=1=a.gjf", "--level=2=b.gjf", "--supersystem=b.gjf"},
       "two levels have templates named 'b.gjf': the supersystem's method must be another than "
       "the levels' (and templates of different folders need different names)"},
  };
  const std::string hint = "Try 'quindrelax-mbe write --help' for more information.\n";
  for (const Refused& c : refused) {
    WriteOptions options;
    std::string err;
    EXPECT_EQ(parse(c.words, options, err), 64) << c.words[0];
    EXPECT_EQ(err, "quindrelax-mbe: " + c.message + "\n" + hint) << c.words[0];
  }
  // Levels that leave an order out, or give one twice, are refused with
  // what the levels must be.
  for (const std::vector<std::string>& words :
       {std::vector<std::string>{"--level=1=a.gjf", "--level=3=b.gjf"},
        std::vector<std::string>{"--level=1-2=a.gjf", "--level=2-3=b.gjf"},
        std::vector<std::string>{"--level=2-3=b.gjf"}}) {
    WriteOptions options;
    std::string err;
    EXPECT_EQ(parse(words, options, err), 64) << words[0];
    EXPECT_TRUE(err.starts_with("quindrelax-mbe: --level: ")) << err;
    EXPECT_NE(err.find(": the levels must give every order from 1 to the order once (--level "
                       "1-2=A.gjf --level 3=B.gjf)\n"),
              std::string::npos)
        << err;
  }
}

}  // namespace
