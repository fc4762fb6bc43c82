// The reading of Gaussian's formatted checkpoints: real files of Gaussian 09
// and 16 (water MP2 to CCSD(T), divinylbenzene single point and
// frequencies) beside the logs of the same jobs, and small texts laid out
// as formchk lays them out for the faults.
#include "mbe/folder/formatted_checkpoint.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "../support/temp_folder.h"
#include "mbe/folder/gaussian_log.h"

using namespace quindrelax;

namespace {

const std::filesystem::path DATA = std::filesystem::path(QUINDRELAX_SOURCE_DIR) / "tests/data";

std::string fchk_path(const std::string& name) {
  return (DATA / "gaussian-fchk" / (name + ".fchk")).string();
}

std::string text_of(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

struct RealFile {
  const char* name;
  const char* job_type;
  const char* method;
  int64_t atoms;
  std::vector<const char*> energies;  // the energy entries, in order
  double total;                       // "Total Energy" as the file prints it
  bool force_constants;
};

const std::vector<const char*> WATER_CCSD = {"SCF Energy",     "MP2 Energy",   "MP3 Energy",
                                             "MP4D Energy",    "MP4DQ Energy", "MP4SDQ Energy",
                                             "Cluster Energy", "Total Energy"};
const std::vector<const char*> WATER_CCSDT = {
    "SCF Energy",   "MP2 Energy",    "MP3 Energy",     "MP4D Energy",
    "MP4DQ Energy", "MP4SDQ Energy", "Cluster Energy", "Cluster Energy with triples",
    "Total Energy"};
const std::vector<const char*> WATER_MP4SDQ = {"SCF Energy",  "MP2 Energy",   "MP3 Energy",
                                               "MP4D Energy", "MP4DQ Energy", "MP4SDQ Energy",
                                               "Total Energy"};

const RealFile REAL_FILES[] = {
    {"cclib_g09_water_mp2",
     "SP",
     "RMP2-FC",
     3,
     {"SCF Energy", "MP2 Energy", "Total Energy"},
     -7.500228212778517E+01,
     false},
    {"cclib_g09_water_mp3",
     "SP",
     "RMP3-FC",
     3,
     {"SCF Energy", "MP2 Energy", "MP3 Energy", "Total Energy"},
     -7.501280093131121E+01,
     false},
    {"cclib_g09_water_mp4sdq", "SP", "RMP4SDQ-FC", 3, WATER_MP4SDQ, -7.501601365628898E+01, false},
    {"cclib_g09_water_ccsd", "SP", "RCCSD-FC", 3, WATER_CCSD, -7.501768363964689E+01, false},
    {"cclib_g09_water_ccsdt", "SP", "RCCSD(T)-FC", 3, WATER_CCSDT, -7.501776042252898E+01, false},
    {"cclib_g09_dvb_sp",
     "SP",
     "RB3LYP",
     20,
     {"SCF Energy", "Total Energy"},
     -3.823082665788634E+02,
     false},
    {"cclib_g09_dvb_ir",
     "Freq",
     "RB3LYP",
     20,
     {"SCF Energy", "Total Energy"},
     -3.823082665785660E+02,
     true},
    {"cclib_g16_water_mp2",
     "SP",
     "RMP2-FC",
     3,
     {"SCF Energy", "MP2 Energy", "Total Energy", "Grdnt Energy"},
     -7.500228212745357E+01,
     false},
    {"cclib_g16_water_mp3",
     "SP",
     "RMP3-FC",
     3,
     {"SCF Energy", "MP2 Energy", "MP3 Energy", "Total Energy", "Grdnt Energy"},
     -7.501280093084969E+01,
     false},
    {"cclib_g16_water_mp4sdq",
     "SP",
     "RMP4SDQ-FC",
     3,
     {"SCF Energy", "MP2 Energy", "MP3 Energy", "MP4D Energy", "MP4DQ Energy", "MP4SDQ Energy",
      "Total Energy", "Grdnt Energy"},
     -7.501601365577857E+01,
     false},
    {"cclib_g16_water_ccsd",
     "SP",
     "RCCSD-FC",
     3,
     {"SCF Energy", "MP2 Energy", "MP3 Energy", "MP4D Energy", "MP4DQ Energy", "MP4SDQ Energy",
      "Cluster Energy", "Total Energy", "Grdnt Energy"},
     -7.501768363910142E+01,
     false},
    {"cclib_g16_water_ccsdt",
     "SP",
     "RCCSD(T)-FC",
     3,
     {"SCF Energy", "MP2 Energy", "MP3 Energy", "MP4D Energy", "MP4DQ Energy", "MP4SDQ Energy",
      "Cluster Energy", "Cluster Energy with triples", "Total Energy", "Grdnt Energy"},
     -7.501776042198256E+01,
     false},
    {"cclib_g16_dvb_sp",
     "SP",
     "RB3LYP",
     20,
     {"SCF Energy", "Total Energy", "Grdnt Energy"},
     -3.823082666020143E+02,
     false},
    {"cclib_g16_dvb_ir",
     "Freq",
     "RB3LYP",
     20,
     {"SCF Energy", "Total Energy", "Grdnt Energy"},
     -3.823082666020143E+02,
     true},
};

TEST(FormattedCheckpoint, ReadsEveryRealFile) {
  for (const RealFile& f : REAL_FILES) {
    FormattedCheckpoint fchk;
    std::string error;
    ASSERT_TRUE(read_formatted_checkpoint_file(fchk_path(f.name), fchk, error)) << error;
    EXPECT_EQ(fchk.job_type, f.job_type) << f.name;
    EXPECT_EQ(fchk.method, f.method) << f.name;
    EXPECT_EQ(fchk.basis, "STO-3G") << f.name;
    ASSERT_EQ(fchk.atoms, f.atoms) << f.name;
    ASSERT_EQ(fchk.atomic_numbers.size(), static_cast<std::size_t>(f.atoms)) << f.name;
    EXPECT_EQ(fchk.atomic_numbers[0], f.atoms == 3 ? 8 : 6) << f.name;
    EXPECT_EQ(fchk.coordinates.size(), static_cast<std::size_t>(3 * f.atoms)) << f.name;
    std::vector<std::string> names;
    for (const CheckpointEnergy& e : fchk.energies) names.push_back(e.name);
    EXPECT_EQ(names, std::vector<std::string>(f.energies.begin(), f.energies.end())) << f.name;
    EXPECT_EQ(checkpoint_energy(fchk, "Total Energy"), f.total) << f.name;  // exact
    EXPECT_EQ(fchk.gradient.size(), static_cast<std::size_t>(3 * f.atoms)) << f.name;
    const std::size_t n = static_cast<std::size_t>(3 * f.atoms);
    EXPECT_EQ(fchk.force_constants.size(), f.force_constants ? n * (n + 1) / 2 : 0) << f.name;

    // The text read whole gives the same, and the parts not asked for are
    // left out.
    FormattedCheckpoint whole;
    ASSERT_TRUE(read_formatted_checkpoint(text_of(fchk_path(f.name)), f.name, whole, error))
        << error;
    EXPECT_EQ(whole.gradient, fchk.gradient) << f.name;
    EXPECT_EQ(whole.force_constants, fchk.force_constants) << f.name;
    FormattedCheckpoint energies_only;
    ASSERT_TRUE(read_formatted_checkpoint_file(fchk_path(f.name), energies_only, error,
                                               {false, false, false}))
        << error;
    EXPECT_EQ(energies_only.atoms, f.atoms);
    EXPECT_TRUE(energies_only.coordinates.empty() && energies_only.gradient.empty() &&
                energies_only.force_constants.empty())
        << f.name;
    EXPECT_EQ(energies_only.energies.size(), f.energies.size()) << f.name;
  }
}

// Each energy the checkpoint and the log both hold: the checkpoint's
// (16 digits) rounds to the log's printed value at its last digit (1e-10
// or 1e-9 of "SCF Done", 1e-12 of "EUMP2 =", 1e-7 of the archive): within
// half that digit. Gaussian 09's divinylbenzene checkpoints come from
// another run of the jobs (a geometry 5e-6 angstrom away): their SCF
// energies are 1.1 and 1.4 units of the last digit of "SCF Done" off, and
// refused.
TEST(FormattedCheckpoint, EnergiesAreTheLogsToItsPrecision) {
  const char* const kinds[] = {"scf",       "mp2",     "mp3",    "mp4(dq)", "mp4(sdq)",
                               "mp4(sdtq)", "ccsd(t)", "HF",     "MP2",     "MP3",
                               "MP4D",      "MP4DQ",   "MP4SDQ", "CCSD",    "CCSD(T)"};
  // The kind of each job's route, whose entry is "Total Energy" too.
  const std::pair<const char*, const char*> route_kinds[] = {
      {"water_mp2", "mp2"},   {"water_mp3", "mp3"},       {"water_mp4sdq", "mp4(sdq)"},
      {"water_ccsd", "CCSD"}, {"water_ccsdt", "ccsd(t)"}, {"dvb_sp", "scf"},
      {"dvb_ir", "scf"}};
  for (const RealFile& f : REAL_FILES) {
    const std::string name = f.name;
    const std::string job = name.substr(std::string("cclib_g09_").size());
    const bool dvb = job.starts_with("dvb");
    const std::string log_path =
        (DATA / "gaussian-logs" / (name + (dvb ? ".out" : ".log"))).string();
    GaussianLog log;
    std::string error;
    ASSERT_TRUE(read_gaussian_log_file(log_path, log, error)) << error;
    FormattedCheckpoint fchk;
    ASSERT_TRUE(read_formatted_checkpoint_file(fchk_path(name), fchk, error, {false, false, false}))
        << error;
    const LogStep& step = log.steps.back();
    double worst = 0, worst_unit = 0;
    int held = 0;
    std::string route_kind;
    for (const auto& [j, k] : route_kinds)
      if (job == j) route_kind = k;
    ASSERT_FALSE(route_kind.empty()) << name;
    for (const char* kind : kinds) {
      const std::optional<double> printed = step_energy(step, kind);
      const CheckpointEnergy* e = checkpoint_energy_of(fchk, kind, kind == route_kind);
      if (!printed || e == nullptr) continue;
      const double unit = step_energy_unit(step, kind);
      ASSERT_GT(unit, 0) << name << " " << kind;
      const double d = std::abs(e->value - *printed);
      // The archive's 8 digits cannot tell the other run's apart.
      const bool another_run = name.starts_with("cclib_g09_dvb") && unit < 1e-8;
      if (another_run) {
        EXPECT_GT(d, unit) << name << " " << kind;
        EXPECT_FALSE(agrees_to_printed(e->value, *printed, unit)) << name << " " << kind;
      } else {
        EXPECT_LE(d, unit / 2 + 1e-15 * std::abs(*printed))
            << name << " " << kind << " " << e->name;
        EXPECT_TRUE(agrees_to_printed(e->value, *printed, unit)) << name << " " << kind;
      }
      if (d / unit > worst) {
        worst = d / unit;
        worst_unit = unit;
      }
      ++held;
    }
    // The route's own energy is held in every file; and the total
    // against a lower method's print is not the same energy (the
    // check can tell another job's).
    EXPECT_TRUE(step_energy(step, route_kind).has_value()) << name;
    EXPECT_NE(checkpoint_energy_of(fchk, route_kind, true), nullptr) << name;
    if (!dvb) {
      EXPECT_GT(std::abs(*checkpoint_energy(fchk, "Total Energy") - *step.scf), 1e-3) << name;
    }
    EXPECT_GE(held, 2) << name;
    std::cout << name << ": " << held << " energies, largest difference " << worst
              << " of the last printed digit (" << worst_unit << ")\n";
  }
}

TEST(FormattedCheckpoint, ArraysReadExactly) {
  FormattedCheckpoint fchk;
  std::string error;
  ASSERT_TRUE(read_formatted_checkpoint_file(fchk_path("cclib_g16_dvb_ir"), fchk, error));
  // The first and last values of each array, as the file prints them.
  EXPECT_EQ(fchk.gradient.front(), -3.56240169E-05);
  EXPECT_EQ(fchk.force_constants.front(), 7.26029887E-01);
  EXPECT_EQ(fchk.atomic_numbers.back(), 1);
  ASSERT_TRUE(read_formatted_checkpoint_file(fchk_path("cclib_g16_water_mp2"), fchk, error));
  EXPECT_EQ(fchk.coordinates[2], 2.25178583E-01);
  EXPECT_EQ(fchk.coordinates[8], -9.00714333E-01);
  EXPECT_EQ(fchk.title, "Water");
}

// The rows of the log block that follows the last line holding title,
// after skip lines: the words from column first, three of them.
std::vector<std::array<double, 3>> log_rows(const std::string& log, const std::string& title,
                                            int skip, int first, int rows) {
  std::vector<std::string> lines;
  std::istringstream in(log);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  std::size_t at = lines.size();
  for (std::size_t i = 0; i < lines.size(); ++i)
    if (lines[i].find(title) != std::string::npos) at = i;
  std::vector<std::array<double, 3>> out;
  for (int r = 0; r < rows && at + static_cast<std::size_t>(skip + r) < lines.size(); ++r) {
    std::istringstream words(lines[at + static_cast<std::size_t>(skip + r)]);
    std::vector<std::string> w;
    for (std::string word; words >> word;) w.push_back(word);
    std::array<double, 3> v{};
    for (int k = 0; k < 3; ++k) v[k] = std::stod(w.at(static_cast<std::size_t>(first + k)));
    out.push_back(v);
  }
  return out;
}

using Vec = std::array<double, 3>;
using Frame = std::array<Vec, 3>;

Vec minus(const Vec& a, const Vec& b) {
  return {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
}
double dot(const Vec& a, const Vec& b) {
  return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}
Vec unit(const Vec& a) {
  const double n = std::sqrt(dot(a, a));
  return {a[0] / n, a[1] / n, a[2] / n};
}
Vec cross(const Vec& a, const Vec& b) {
  return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}

// An orthonormal frame from the atoms a, b, c of a geometry.
Frame frame(const std::vector<Vec>& x, std::size_t a, std::size_t b, std::size_t c) {
  const Vec e1 = unit(minus(x[b], x[a]));
  Vec v = minus(x[c], x[a]);
  const double p = dot(v, e1);
  v = unit({v[0] - p * e1[0], v[1] - p * e1[1], v[2] - p * e1[2]});
  return {e1, v, cross(e1, v)};
}

// The rotation that takes the input orientation's geometry to the other:
// R = sum_k to_k from_k^T, from the frames of the same three atoms.
Frame rotation(const std::vector<Vec>& from, const std::vector<Vec>& to) {
  const Frame f = frame(from, 0, 1, 2), t = frame(to, 0, 1, 2);
  Frame r{};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j)
      for (int k = 0; k < 3; ++k) r[i][j] += t[k][i] * f[k][j];
  return r;
}

// The gradient of the checkpoint (standard orientation, dE/dx) against the
// log's forces (input orientation, -dE/dx, 9 decimals): the forces turned
// into the checkpoint's frame and their sign changed. Gaussian 16's
// checkpoint is in the log's standard orientation; Gaussian 09's was made by
// another run of the job, whose standard orientation is the log's turned by
// 180 degrees about x: its own coordinates give the rotation.
TEST(FormattedCheckpoint, DivinylbenzeneGradientIsTheLogsForcesTurnedAndNegated) {
  for (const char* version : {"g09", "g16"}) {
    const std::string name = std::string("cclib_") + version + "_dvb_ir";
    const std::string log = text_of((DATA / "gaussian-logs" / (name + ".out")).string());
    FormattedCheckpoint fchk;
    std::string error;
    ASSERT_TRUE(read_formatted_checkpoint_file(fchk_path(name), fchk, error)) << error;
    const std::vector<Vec> input = log_rows(log, "Input orientation:", 5, 3, 20);
    const std::vector<Vec> standard = log_rows(log, "Standard orientation:", 5, 3, 20);
    const std::vector<Vec> forces = log_rows(log, "Forces (Hartrees/Bohr)", 3, 2, 20);
    ASSERT_EQ(forces.size(), 20u);
    std::vector<Vec> own;
    for (std::size_t a = 0; a < 20; ++a)
      own.push_back(
          {fchk.coordinates[3 * a], fchk.coordinates[3 * a + 1], fchk.coordinates[3 * a + 2]});
    const bool g16 = std::string(version) == "g16";
    // The checkpoint's coordinates (bohr) are the log's standard orientation
    // (angstrom, 6 decimals) for Gaussian 16 only.
    const double bohr = 0.529177210903;
    double off = 0;
    for (std::size_t a = 0; a < 20; ++a)
      for (int k = 0; k < 3; ++k) off = std::max(off, std::abs(own[a][k] * bohr - standard[a][k]));
    if (g16)
      EXPECT_LT(off, 1e-6);
    else
      EXPECT_GT(off, 1.0);
    const Frame r = rotation(input, g16 ? standard : own);
    double largest = 0;
    for (std::size_t a = 0; a < 20; ++a)
      for (int i = 0; i < 3; ++i) {
        double turned = 0;
        for (int j = 0; j < 3; ++j) turned += r[i][j] * forces[a][j];
        largest = std::max(largest, std::abs(fchk.gradient[3 * a + i] + turned));
      }
    // Half the last printed decimal of the forces, and what the rotation
    // from coordinates of 6 decimals adds to forces of 5e-5. Gaussian 09's
    // checkpoint comes from another run of the job, at a geometry 5e-6
    // angstrom away: its gradient is the log's to 1e-5 only (its energy
    // the log's to 1.4e-12).
    if (g16)
      EXPECT_LT(largest, 0.5e-9 + 1e-10) << name;
    else
      EXPECT_TRUE(largest > 1e-6 && largest < 1e-5) << name << " " << largest;
    // The forces themselves are not the gradient: the sign counts.
    double unsigned_off = 0;
    for (std::size_t a = 0; a < 20; ++a)
      for (int i = 0; i < 3; ++i) {
        double turned = 0;
        for (int j = 0; j < 3; ++j) turned += r[i][j] * forces[a][j];
        unsigned_off = std::max(unsigned_off, std::abs(fchk.gradient[3 * a + i] - turned));
      }
    EXPECT_GT(unsigned_off, 1e-5) << name;
  }
}

std::string entry_line(const std::string& name, char type, const std::string& rest) {
  std::string line = name;
  line.resize(43, ' ');
  line += type;
  return line + rest;
}

// A small checkpoint of one atom, as formchk lays it out.
std::string small_checkpoint() {
  return "Water\n"
         "SP        RHF                                                         STO-3G\n" +
         entry_line("Number of atoms", 'I', "                1") + "\n" +
         entry_line("Route", 'C', "   N=           2") + "\n" + "#P HF/STO-3G\n" +
         entry_line("Atomic numbers", 'I', "   N=           1") + "\n" + "           8\n" +
         entry_line("Current cartesian coordinates", 'R', "   N=           3") + "\n" +
         "  0.00000000E+00  0.00000000E+00  2.25178583D-01\n" +
         entry_line("SCF Energy", 'R', "     -7.496432879135465E+01") + "\n" +
         entry_line("Cartesian Gradient", 'R', "   N=           3") + "\n" +
         "  1.00000000E-01 -2.00000000E-01  3.00000000E-01\n" +
         entry_line("Cartesian Force Constants", 'R', "   N=           6") + "\n" +
         "  1.0E+00  2.0E+00  3.0E+00  4.0E+00  5.0E+00\n  6.0E+00\n";
}

TEST(FormattedCheckpoint, ReadsASmallText) {
  FormattedCheckpoint fchk;
  std::string error;
  ASSERT_TRUE(read_formatted_checkpoint(small_checkpoint(), "a.fchk", fchk, error)) << error;
  EXPECT_EQ(fchk.method, "RHF");
  EXPECT_EQ(fchk.coordinates[2], 0.225178583);  // a D exponent read as E
  EXPECT_EQ(fchk.gradient, (std::vector<double>{0.1, -0.2, 0.3}));
  EXPECT_EQ(fchk.force_constants, (std::vector<double>{1, 2, 3, 4, 5, 6}));
  ASSERT_EQ(fchk.energies.size(), 1u);
  EXPECT_EQ(fchk.energies[0].line, 10);
  // CR LF line ends read the same.
  std::string crlf;
  for (char c : small_checkpoint()) {
    if (c == '\n') crlf += '\r';
    crlf += c;
  }
  FormattedCheckpoint same;
  ASSERT_TRUE(read_formatted_checkpoint(crlf, "a.fchk", same, error)) << error;
  EXPECT_EQ(same.force_constants, fchk.force_constants);
  EXPECT_EQ(same.method, "RHF");
}

// Errors: each fault named with its file and line.
TEST(FormattedCheckpoint, FaultsNamedWithFileAndLine) {
  const std::string good = small_checkpoint();
  const auto replaced = [&](const std::string& from, const std::string& to) {
    std::string text = good;
    text.replace(text.find(from), from.size(), to);
    return text;
  };
  struct Case {
    const char* name;
    std::string text;
    const char* error;
  };
  const Case cases[] = {
      {"empty", "", "a.fchk: ends before its second line, not a formatted checkpoint"},
      {"one line", "Water\n", "a.fchk:1: ends before its second line, not a formatted checkpoint"},
      {"no method", "Water\n\n", "a.fchk:2: no job type and method on line 2"},
      {"a number that is none", replaced("2.25178583D-01", "2.25178583Q-01"),
       "a.fchk:9: \"2.25178583Q-01\" in \"Current cartesian coordinates\" is no finite number"},
      {"more values than the count", replaced("  6.0E+00\n", "  6.0E+00  7.0E+00\n"),
       "a.fchk:15: entry \"Cartesian Force Constants\" has more values than its count"},
      {"ends inside an array", good.substr(0, good.size() - 10),
       "a.fchk:14: ends inside entry \"Cartesian Force Constants\", 1 of its values missing"},
      {"a count the atoms do not give",
       replaced(entry_line("Cartesian Gradient", 'R', "   N=           3"),
                entry_line("Cartesian Gradient", 'R', "   N=           6")),
       "a.fchk:11: \"Cartesian Gradient\" has 6 values, 1 atoms give 3"},
      {"not an entry", replaced("#P HF/STO-3G\n", "#P HF/STO-3G\nthis is no entry\n"),
       "a.fchk:6: not an entry (a name of 40 columns, then its type in column 44): \"this is no "
       "entry\""},
      {"a type that is none",
       replaced(entry_line("SCF Energy", 'R', ""), entry_line("SCF Energy", 'X', "")),
       "a.fchk:10: entry \"SCF Energy\" has type \"X\", not I, R, C, L or H"},
      {"an energy that is none", replaced("-7.496432879135465E+01", "-7.4964328791354 5E+01"),
       "a.fchk:10: entry \"SCF Energy\": \"-7.4964328791354 5E+01\" is no finite number"},
      {"an energy beyond a double", replaced("-7.496432879135465E+01", "-7.5D+999"),
       "a.fchk:10: entry \"SCF Energy\": \"-7.5D+999\" is no finite number"},
      {"no atom count before an array kept",
       replaced(entry_line("Number of atoms", 'I', "                1"),
                entry_line("Number of electrons", 'I', "                1")),
       "a.fchk:6: \"Atomic numbers\" before \"Number of atoms\""},
      {"no atoms", replaced("                1\n", "                0\n"),
       "a.fchk:3: \"Number of atoms\" is 0, not 1 to 1000000"},
      {"a count that is none",
       replaced(entry_line("Route", 'C', "   N=           2"),
                entry_line("Route", 'C', "   N=  x")),
       "a.fchk:4: entry \"Route\": N=\"  x\" is no count"},
      {"a blank line", replaced("#P HF/STO-3G\n", "#P HF/STO-3G\n\n"),
       "a.fchk:6: a blank line where an entry should begin"},
      {"an atomic number that is none", replaced("           8\n", "         300\n"),
       "a.fchk:7: \"300\" in \"Atomic numbers\" is no atomic number"},
      {"a second atom count",
       replaced("#P HF/STO-3G\n",
                "#P HF/STO-3G\n" + entry_line("Number of atoms", 'I', "                1") + "\n"),
       "a.fchk:6: a second \"Number of atoms\""},
  };
  for (const Case& c : cases) {
    FormattedCheckpoint fchk;
    std::string error;
    EXPECT_FALSE(read_formatted_checkpoint(c.text, "a.fchk", fchk, error)) << c.name;
    EXPECT_EQ(error.substr(0, std::string(c.error).size()), c.error) << c.name;
  }
}

// The seeds of the fuzz target read whole: every type of entry (L, H and
// C arrays counted by their lines), CR LF lines.
TEST(FormattedCheckpoint, ReadsTheSeedsOfItsFuzzTarget) {
  const std::filesystem::path seeds =
      std::filesystem::path(QUINDRELAX_SOURCE_DIR) / "fuzz/corpus/formatted_checkpoint";
  int read = 0;
  for (const auto& seed : std::filesystem::directory_iterator(seeds)) {
    FormattedCheckpoint fchk;
    std::string error;
    EXPECT_TRUE(read_formatted_checkpoint_file(seed.path().string(), fchk, error)) << error;
    EXPECT_FALSE(fchk.energies.empty()) << seed.path();
    ++read;
  }
  EXPECT_GE(read, 3);
  FormattedCheckpoint fchk;
  std::string error;
  ASSERT_TRUE(
      read_formatted_checkpoint_file((seeds / "two_atoms_every_type").string(), fchk, error));
  EXPECT_EQ(fchk.charge, 0);
  EXPECT_EQ(fchk.multiplicity, 1);
  EXPECT_EQ(fchk.basis, "6-31G(d)");
  EXPECT_EQ(fchk.gradient.back(), -2.75573492E-33);
  EXPECT_EQ(checkpoint_energy(fchk, "Total Energy"), -3.823082666020143E+02);
}

TEST(FormattedCheckpoint, FileFaults) {
  TempFolder folder("fchk");
  const std::string missing = folder.path() + "/none.fchk";
  FormattedCheckpoint fchk;
  std::string error;
  EXPECT_FALSE(read_formatted_checkpoint_file(missing, fchk, error));
  EXPECT_EQ(error, missing + ": No such file or directory");
  // A line longer than any of formchk's is named at its line, wherever it is.
  for (const bool last : {false, true}) {
    const std::string path = folder.path() + "/long.fchk";
    std::ofstream(path, std::ios::binary)
        << small_checkpoint() << std::string(LONGEST_CHECKPOINT_LINE + 100, 'x')
        << (last ? "" : "\nmore\n");
    EXPECT_FALSE(read_formatted_checkpoint_file(path, fchk, error));
    EXPECT_EQ(error, path + ":16: a line longer than 4096 characters, not a formatted checkpoint");
  }
  EXPECT_FALSE(read_formatted_checkpoint_file(folder.path(), fchk, error));
  EXPECT_EQ(error, folder.path() + ": not a regular file");
}

}  // namespace
