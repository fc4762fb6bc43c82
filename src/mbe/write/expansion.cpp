// Planning the jobs of an expansion and writing them.
#include "mbe/write/expansion.h"

#include <algorithm>
#include <array>
#include <iterator>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "chem/spin.h"
#include "dialogue/buffers.h"
#include "tool/cli.h"
#include "tool/file_out.h"
#include "tool/text.h"
#include "mbe/write/interruptions.h"
#include "mbe/folder/manifest.h"
#include "mbe/folder/monomer_atoms.h"
#include "textio/fields.h"
#include "textio/errors.h"
#include "textio/os.h"

namespace quindrelax {

namespace {

// Impossible jobs listed before the command stops.
constexpr std::size_t LISTED_IMPOSSIBLE = 10;

// The real monomers of a job, and their facts; of the whole system's job
// (a supersystem's), every monomer.
struct RealMonomers {
  std::array<int32_t, LARGEST_ORDER> numbers{};
  std::array<const MonomerFacts*, LARGEST_ORDER> facts{};
  std::size_t count = 0;
  std::span<const int32_t> every;
  std::vector<const MonomerFacts*> every_facts;

  RealMonomers(const Expansion& e, const Job& job) {
    if (job.everyone) {
      every = e.kept.of_size[1];
      for (const int32_t m : every)
        every_facts.push_back(&e.facts[static_cast<std::size_t>(m - 1)]);
      return;
    }
    count = static_cast<std::size_t>(real_monomers(e.kept, job, numbers));
    for (std::size_t i = 0; i < count; ++i) {
      facts[i] = &e.facts[static_cast<std::size_t>(numbers[i] - 1)];
    }
  }
  std::span<const int32_t> monomers() const {
    return every.empty() ? std::span<const int32_t>{numbers.data(), count} : every;
  }
  std::span<const MonomerFacts* const> parts() const {
    return every.empty() ? std::span<const MonomerFacts* const>{facts.data(), count}
                         : std::span<const MonomerFacts* const>{every_facts};
  }
};

const char* const SET_NAMES[][2] = {{"", ""},
                                    {"monomer", "monomers"},
                                    {"dimer", "dimers"},
                                    {"trimer", "trimers"},
                                    {"tetramer", "tetramers"},
                                    {"pentamer", "pentamers"},
                                    {"hexamer", "hexamers"},
                                    {"heptamer", "heptamers"},
                                    {"octamer", "octamers"},
                                    {"nonamer", "nonamers"},
                                    {"decamer", "decamers"}};

// "3 trimers", "1 set of 12 monomers".
std::string sets_of_size(int64_t count, int k) {
  if (k < static_cast<int>(std::size(SET_NAMES)))
    return plural(count, SET_NAMES[k][0], SET_NAMES[k][1]);
  return plural(count, "set", "sets") + " of " + std::to_string(k) + " monomers";
}

// What the whole-system file says of the system's charge, and whether the
// monomers hold every atom of it (only then must their charges add up to
// its charge).
SystemCharge system_charge(const MbeInput& input) {
  SystemCharge c;
  const WholeSystem& s = input.system;
  c.where = file_place(s.name, s.charge_line);
  c.stated = s.charge_stated;
  c.charge = s.stated.charge;
  c.multiplicity = s.stated.multiplicity;
  std::vector<bool> held(input.labels.size(), false);
  for (int32_t n : input.monomers.atoms) held[static_cast<std::size_t>(n - 1)] = true;
  c.whole = true;
  for (std::size_t a = 0; a < input.labels.size(); ++a) {
    const LabelReading& r = input.labels[a];
    // An atom outside the monomers whose electrons are unknown: nothing is
    // known of the whole system's.
    if (r.kind == LabelReading::unknown) c.stated = false;
    if (r.kind != LabelReading::element) continue;
    c.protons += r.Z;
    if (!held[a]) c.whole = false;
  }
  return c;
}

}  // namespace

std::string sets_text(const KeptSets& kept) {
  std::string text;
  for (int k = 1; k <= kept.order; ++k) {
    if (k > 1) text += k == kept.order ? " and " : ", ";
    text += sets_of_size(set_count(kept, k), k);
    if (const int64_t added = kept.added[static_cast<std::size_t>(k)]; added > 0)
      text += " (" + std::to_string(added) + " added as subsets of kept sets)";
  }
  return text;
}

JobSpin spin_of_job(const WriteOptions& o, const Expansion& e, std::span<const int32_t> real,
                    int64_t& caps) {
  JobSpin s = job_spin(e.spins, real);
  caps = 0;
  if (o.cut_bonds == CutBondRule::hydrogen_caps) {
    // Each monomer's electrons count its own caps; a bond between two real
    // monomers of the job is capped in neither.
    for_each_cap(e.cut, real, [&](const CutBond&) { ++caps; });
    for (int32_t m : real) s.electrons -= e.facts[static_cast<std::size_t>(m - 1)].caps;
    s.electrons += caps;
  }
  if (o.spin == SetSpin::low) s.multiplicity = lowest_multiplicity(s.electrons);
  return s;
}

Refused plan_expansion(const WriteOptions& o, MbeInput& input, const std::vector<ChargeRule>& rules,
                       Expansion& e) {
  // Labels read as --element says.
  if (!o.rules.labels.empty()) {
    for (int32_t n = 1; n <= input.system.atoms.atom_count; ++n) {
      const std::string_view label(text_at(input.system.atoms.ATMNAME, n), ATMNAME_LENGTH);
      input.labels[static_cast<std::size_t>(n - 1)] = read_label(trimmed(label), o.rules);
    }
  }
  int32_t bad_atom = 0;
  if (!monomer_facts(input.labels, input.monomers, e.facts, bad_atom)) {
    const std::string label(
        trimmed(std::string_view(text_at(input.system.atoms.ATMNAME, bad_atom), ATMNAME_LENGTH)));
    return Refusal{file_line(input.system.name, atom_line(input.system, bad_atom)),
                   "the label " + c_quoted(label) + " of atom " + std::to_string(bad_atom) +
                       " names no element, so its electrons are unknown",
                   "write an element symbol or an atomic number (a ghost atom: Bq or H-Bq)"};
  }
  // A monomer of ghost and dummy atoms only has no electrons: a job of it
  // alone is no computation.
  for (std::size_t m = 0; m < e.facts.size(); ++m) {
    if (!e.facts[m].elements.empty()) continue;
    return Refusal{answers_place(input, answer_line(input, static_cast<int32_t>(m + 1))),
                   "fragment " + std::to_string(m + 1) +
                       " has no real atom (only ghost or dummy atoms), so a job of it has no "
                       "electrons",
                   "give each fragment at least one atom of an element"};
  }
  // The covalent bonds the monomers cut: refused, capped or allowed.
  if (Refused refused = find_cut_bonds(input, o.tolerance, o.rules, e.cut)) return refused;
  if (e.cut.cut > 0 && o.cut_bonds == CutBondRule::refused) {
    std::string text = "the fragments cut " +
                       plural(static_cast<int64_t>(e.cut.cut), "covalent bond", "covalent bonds") +
                       " (found as quindrelax-plan finds them), each of which would leave a "
                       "radical or a wrong multiplicity:\n";
    for (const std::string& line : cut_bond_lines(input, e.cut)) text += line + "\n";
    text +=
        "give --caps hydrogen to cap each cut with a hydrogen, --allow-cut-bonds to write them "
        "cut (their spins from --charges), or fragments that keep each molecule whole "
        "('quindrelax-plan suggest'); an ion that the search bonds is told apart with --radius "
        "(Na=0); nothing was written";
    return Refusal{"", text, ""};
  }
  if (o.cut_bonds == CutBondRule::hydrogen_caps) {
    for (std::size_t m = 0; m < e.facts.size(); ++m) {
      e.facts[m].caps = static_cast<int64_t>(e.cut.of_monomer[m].size());
    }
  }
  std::string error;
  if (!monomer_spins(e.facts, rules, o.charges, e.spins, error)) return Refusal{"", error, ""};
  if (const std::vector<std::string> problems =
          charge_problems(e.facts, e.spins, system_charge(input));
      !problems.empty()) {
    std::string text;
    for (const std::string& p : problems) {
      if (!text.empty()) text += "\n" + std::string(program_name()) + ": ";
      text += p;
    }
    return Refusal{"", text + "; nothing was written", ""};
  }

  std::vector<MonomerPair> pairs;
  if (o.cutoffs.any) {
    double reach = 0;
    for (int k = 2; k <= o.order; ++k)
      reach = std::max(reach, o.cutoffs.of_size[static_cast<std::size_t>(k)]);
    PairSearch search;
    // Distances in angstrom, whatever the units of the file.
    std::vector<double> scaled;
    pairs = close_monomer_pairs(angstrom_coordinates(input.system, scaled), input.monomers, reach,
                                search);
    if (search.too_dense) {
      return Refusal{"--cutoff " + o.cutoff_text,
                     "atom " + std::to_string(search.dense_atom + 1) + " has " +
                         std::to_string(search.dense_candidates) +
                         " atoms near it, too many to search the pairs in reasonable time",
                     "give a shorter cutoff"};
    }
  }
  const int32_t monomers = monomer_count(input.monomers);
  const Refusal too_many{
      "", "the expansion would make more than " + std::to_string(LARGEST_JOB_COUNT) + " jobs",
      "give a cutoff, a shorter one or a lower order"};
  // The sets within the cutoffs, then every subset of them: the increment
  // of a set needs the energy of each of its subsets.
  if (!o.supersystem.empty() && o.order >= monomers) {
    return Refusal{
        "--supersystem " + single_quoted(o.supersystem),
        "the levels give every order up to the " + plural(monomers, "monomer", "monomers") +
            " of the system already, so the supersystem adds nothing",
        "give levels that end below order " + std::to_string(monomers) + ", or no --supersystem"};
  }
  if (!find_kept_sets(monomers, o.order, o.cutoffs, pairs, LARGEST_JOB_COUNT, e.kept) ||
      !close_under_subsets(e.kept, LARGEST_JOB_COUNT) ||
      job_count(e.kept, o.bsse) * static_cast<int64_t>(std::max<std::size_t>(1, o.levels.size()) +
                                                       (o.supersystem.empty() ? 0 : 1)) >
          LARGEST_JOB_COUNT) {
    return too_many;
  }
  const auto too_many_for = [&](int64_t jobs) {
    return Refusal{"",
                   "the expansion would make " + std::to_string(jobs) +
                       " jobs, more than --max-jobs " + std::to_string(o.max_jobs) +
                       (o.max_jobs == DEFAULT_MAX_JOBS ? " (the default)" : ""),
                   "give a cutoff, a shorter one or a lower order (or a larger --max-jobs)"};
  };
  if (o.levels.empty()) {
    if (const int64_t jobs = job_count(e.kept, o.bsse); jobs > o.max_jobs)
      return too_many_for(jobs);
    e.jobs = list_jobs(e.kept, o.bsse);
  } else {
    // Each level's jobs, then the supersystem's.
    for (std::size_t i = 0; i < o.levels.size(); ++i) {
      const std::vector<Job> level =
          list_level_jobs(e.kept, o.bsse, o.levels[i].orders, static_cast<uint8_t>(i));
      e.jobs.insert(e.jobs.end(), level.begin(), level.end());
    }
    if (!o.supersystem.empty()) {
      const std::vector<Job> whole =
          list_supersystem_jobs(e.kept, o.order, static_cast<uint8_t>(o.levels.size()));
      e.jobs.insert(e.jobs.end(), whole.begin(), whole.end());
    }
    if (const auto jobs = static_cast<int64_t>(e.jobs.size()); jobs > o.max_jobs) {
      e.jobs.clear();
      return too_many_for(jobs);
    }
  }

  // Every job checked before anything is written.
  std::vector<std::string> impossible;
  int64_t impossible_count = 0;
  FormulaCounter counter;
  for (std::size_t j = 0; j < e.jobs.size(); ++j) {
    const RealMonomers real(e, e.jobs[j]);
    int64_t caps = 0;
    const JobSpin s = spin_of_job(o, e, real.monomers(), caps);
    if (possible(s)) continue;
    if (++impossible_count > static_cast<int64_t>(LISTED_IMPOSSIBLE)) continue;
    const std::vector<int32_t> listed(real.monomers().begin(), real.monomers().end());
    impossible.push_back(
        "  job " + std::to_string(j + 1) + " (fragments " + format_monomer_list(listed) + ", " +
        std::string(counter.formula_of(real.parts(), caps)) + "): " + std::to_string(s.electrons) +
        " electrons, charge " + std::to_string(s.charge) + ", multiplicity " +
        std::to_string(s.multiplicity));
  }
  if (impossible_count > 0) {
    std::string text = plural(impossible_count, "job", "jobs") +
                       " would stop Gaussian at once: the electrons and the multiplicity must "
                       "have opposite parity, and the multiplicity at most one more than the "
                       "electrons\n";
    for (const std::string& line : impossible) text += line + "\n";
    if (impossible_count > static_cast<int64_t>(LISTED_IMPOSSIBLE)) {
      text += "  and " +
              std::to_string(impossible_count - static_cast<int64_t>(LISTED_IMPOSSIBLE)) +
              " more\n";
    }
    text +=
        "give these fragments their charge and multiplicity in --charges (lines SELECTOR "
        "CHARGE [MULTIPLICITY]); nothing was written";
    return Refusal{"", text, ""};
  }
  return std::nullopt;
}

namespace {

// A write of more files than this shows its progress on a terminal.
constexpr std::size_t PROGRESS_FROM = 10'000;

// The count of files written and its percentage, on one line of standard
// error rewritten in place, when standard error is a terminal: a long write
// is seen to go on. Nothing at all anywhere else (a log, a pipe).
struct Progress {
  std::size_t total = 0;
  bool shown = false;
  int last_percent = -1;
  std::size_t width = 0;

  // jobs: the job files; jobs.tsv is the one file more.
  explicit Progress(std::size_t jobs)
      : total(jobs), shown(jobs + 1 > PROGRESS_FROM && os_is_terminal(2)) {}

  void at(std::size_t done) {
    if (!shown) return;
    const int percent = static_cast<int>(done * 100 / total);
    if (percent == last_percent) return;
    last_percent = percent;
    const std::string line = "writing the job files: " + std::to_string(done) + " of " +
                             std::to_string(total) + " (" + std::to_string(percent) + "%)";
    width = line.size();
    write_out(stderr, "\r" + line);
    std::fflush(stderr);
  }
  // The line taken away again, so that what follows begins a clean line.
  void end() {
    if (!shown || width == 0) return;
    write_out(stderr, "\r" + std::string(width, ' ') + "\r");
    std::fflush(stderr);
  }
};

Refused write_every_job(const WriteOptions& o, const MbeInput& input, const Expansion& e,
                        std::span<const TemplatePlan> plans, OutputFolder& folder) {
  const int width = job_number_width(e.jobs.size());
  Manifest head;
  head.version = quindrelax_version();
  head.order = o.order;
  head.bsse = bsse_list_word(o.bsse);
  head.cutoff = o.cutoff_text;
  for (const int64_t added : e.kept.added) head.added += added;
  // Each level by its template's name; a job's row names its level's.
  std::vector<std::string> level_names;
  for (const LevelTemplate& l : o.levels) {
    head.levels.push_back({l.orders, level_name(l.file)});
    level_names.push_back(level_name(l.file));
  }
  if (!o.supersystem.empty()) {
    head.supersystem = level_name(o.supersystem);
    level_names.push_back(head.supersystem);
  }
  std::string manifest;  // the rows, the head put before them at the end

  head.caps = o.cut_bonds == CutBondRule::hydrogen_caps;
  FormulaCounter counter;
  ManifestRow row;
  std::string scratch;
  std::vector<std::array<double, 3>> caps;
  // Each monomer's atom lines formatted once; ghosts only where an
  // expansion has jobs with ghost atoms.
  const bool ghosts =
      std::any_of(o.bsse.begin(), o.bsse.end(), [](Bsse b) { return b != Bsse::nocp; });
  const MonomerLines atoms = format_monomer_lines(input, ghosts);
  Progress progress(e.jobs.size());
  struct EndProgress {
    Progress& p;
    ~EndProgress() { p.end(); }
  } end_progress{progress};
  for (std::size_t j = 0; j < e.jobs.size(); ++j) {
    progress.at(j);
    if (interruption() != 0) return Refusal{"", "interrupted", ""};
    const Job& job = e.jobs[j];
    const auto number = static_cast<int32_t>(j + 1);
    const RealMonomers real(e, job);
    const std::span<const int32_t> basis = job_basis(e.kept, job);
    int64_t cap_count = 0;
    const JobSpin s = spin_of_job(o, e, real.monomers(), cap_count);
    caps.clear();
    if (head.caps)
      for_each_cap(e.cut, real.monomers(), [&](const CutBond& b) { caps.push_back(b.cap); });
    const std::string charge_line = std::to_string(s.charge) + " " + std::to_string(s.multiplicity);
    const std::string stem = job_stem(number, width);
    row.job = number;
    row.file = job_file_name(number, width);
    const std::string& path = output_file(folder, row.file);
    if (const int error = write_job_file(
            path, atoms, plans[job.level],
            JobContent{basis, job.whole || job.everyone ? uint16_t{0} : job.real, charge_line, stem,
                       caps,
                       job.whole || job.everyone ? real.monomers() : std::span<const int32_t>{}},
            scratch);
        error != 0) {
      // A name another process took in the new folder: its file is not ours
      // to take away.
      if (error == EEXIST) forget_last_file(folder);
      return Refusal{"", file_place(path) + "cannot be written: " + std::strerror(error), ""};
    }

    row.fragments.assign(real.monomers().begin(), real.monomers().end());
    row.basis.assign(basis.begin(), basis.end());
    row.atoms = cap_count;
    for (int32_t m : basis)
      row.atoms += static_cast<int64_t>(monomer_atoms(input.monomers, m).size());
    row.caps = head.caps ? cap_count : -1;
    row.charge = static_cast<int32_t>(s.charge);
    row.multiplicity = static_cast<int32_t>(s.multiplicity);
    row.electrons = s.electrons;
    row.formula.assign(counter.formula_of(real.parts(), cap_count));
    if (!level_names.empty()) row.level = level_names[job.level];
    append_manifest_row(manifest, row);
  }

  progress.at(e.jobs.size());
  if (interruption() != 0) return Refusal{"", "interrupted", ""};
  // The system file's numbers of each monomer's atoms, which the job files
  // do not keep, before jobs.tsv, the folder's last file.
  {
    const std::string path = output_file(folder, std::string(MONOMERS_NAME));
    const int error =
        write_fresh_file(path, monomers_text(input.monomers, input.system.atoms.atom_count));
    if (error != 0) {
      if (error == EEXIST) forget_last_file(folder);
      return Refusal{file_line(path), std::string("cannot be written: ") + std::strerror(error),
                     ""};
    }
  }
  if (interruption() != 0) return Refusal{"", "interrupted", ""};
  head.declared_rows = static_cast<int64_t>(e.jobs.size());
  head.declared_digest = manifest_digest(manifest);
  manifest.insert(0, manifest_head(head));
  const std::string path = output_file(folder, std::string(MANIFEST_NAME));
  const int error = write_fresh_file(path, manifest);
  if (error != 0) {
    if (error == EEXIST) forget_last_file(folder);
    return Refusal{file_line(path), std::string("cannot be written: ") + std::strerror(error), ""};
  }
  return std::nullopt;
}

}  // namespace

Refused write_jobs(const WriteOptions& o, const MbeInput& input, const Expansion& e,
                   std::span<const TemplatePlan> plans, OutputFolder& folder) {
  try {
    return write_every_job(o, input, e, plans, folder);
  } catch (const RunStop& stop) {
    return Refusal{"", report_line(stop), ""};
  }
}

}  // namespace quindrelax
