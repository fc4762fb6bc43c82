// The state of one job of a folder from its Gaussian output.
#include "mbe/folder/job_state.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <system_error>

#include "mbe/folder/formatted_checkpoint.h"
#include "mbe/folder/gaussian_log.h"
#include "mbe/folder/bounded_read.h"
#include "mbe/folder/folder_names.h"
#include "mbe/folder/job_claim.h"
#include "mbe/folder/route_energy.h"
#include "chem/charge_line.h"
#include "chem/link0.h"
#include "tool/text.h"

namespace quindrelax {

namespace {

constexpr std::string_view INPUT_SUFFIX = ".gjf";
constexpr std::string_view LOG_SUFFIXES[] = {".log", ".out"};
constexpr std::string_view ANOTHER_JOB = " (a log of another job?)";

// The names of dir, each looked at by itself when asked for.
FolderNames unlisted(const std::string& dir) {
  FolderNames names;
  names.dir = dir;
  return names;
}

bool is_folder(const std::string& path) {
  std::error_code ec;
  return std::filesystem::is_directory(path, ec);
}

// What the job's input holds, when it can be read: its job steps, and
// whether it names a checkpoint (a %Chk= line).
struct InputFacts {
  std::optional<size_t> steps;
  bool names_checkpoint = false;
  std::string moving_route;  // the first route of a step that moves the atoms, or empty
};

InputFacts input_facts(const std::string& path, bool listed_regular) {
  InputFacts facts;
  std::string text, why;
  if (!read_regular_file(path, LARGEST_JOB_FILE, text, why, listed_regular)) return facts;
  JobSteps steps = read_job_steps(text);
  if (!steps.steps.empty()) facts.steps = steps.steps.size();
  facts.moving_route = route_moving_atoms(text);
  for (std::string_view rest = text; !rest.empty() && !facts.names_checkpoint;) {
    const std::size_t nl = rest.find('\n');
    const Link0Line line = read_link0_line(rest.substr(0, nl));
    facts.names_checkpoint = line.kind == Link0Line::written && line.checkpoint;
    rest = nl == std::string_view::npos ? std::string_view() : rest.substr(nl + 1);
  }
  return facts;
}

std::string step_of(size_t index, size_t steps) {
  if (steps <= 1) return {};
  return " (step " + std::to_string(index + 1) + " of " + std::to_string(steps) + ")";
}

std::string error_why(const LogStep& step, size_t index, size_t steps) {
  std::string why = "Error termination";
  if (!step.error_link.empty()) why += " in " + step.error_link;
  why += step_of(index, steps);
  if (!step.error_message.empty()) why += ": " + c_name(step.error_message);
  return why;
}

std::string energy_name(std::string_view kind) {
  if (kind == "scf" || kind == "mp2" || kind == "ccsd(t)" || kind == "mp3" || kind == "mp4(dq)" ||
      kind == "mp4(sdq)" || kind == "mp4(sdtq)" || kind == "double-hybrid")
    return "no " + std::string(kind) + " energy in the last job step";
  return "no " + std::string(kind) + "= entry in the summary archive of the last job step";
}

// The real atoms of row: the counts of its Hill formula summed ("C2H6O" 9).
// Ghost and dummy atoms are in no formula.
int64_t real_atoms(const ManifestRow& row) {
  int64_t atoms = 0;
  std::string_view f = row.formula;
  for (size_t i = 0; i < f.size();) {
    if (f[i] < 'A' || f[i] > 'Z') return 0;  // not a formula: no lower bound
    ++i;
    while (i < f.size() && f[i] >= 'a' && f[i] <= 'z') ++i;
    int64_t count = 0;
    auto [end, ec] = std::from_chars(f.data() + i, f.data() + f.size(), count);
    if (ec != std::errc()) count = 1;
    i = static_cast<size_t>(end - f.data());
    atoms += count;
  }
  return atoms;
}

// What makes the log another job's than row's, or empty. Gaussian's NAtoms
// counts the centres of the molecule: ghost atoms (with or without their
// basis) are centres, dummy atoms are not; so a log of the row's job counts
// at most the row's atom lines and at least its real atoms. Counts outside
// that are another job's.
std::string identity_why(const GaussianLog& log, const ManifestRow& row) {
  for (const LogStep& step : log.steps) {
    if (step.charge && (*step.charge != row.charge || *step.multiplicity != row.multiplicity))
      return "echoes charge " + std::to_string(*step.charge) + " multiplicity " +
             std::to_string(*step.multiplicity) + ", jobs.tsv has charge " +
             std::to_string(row.charge) + " multiplicity " + std::to_string(row.multiplicity) +
             std::string(ANOTHER_JOB);
    // Gaussian's count of the electrons: N + M those of the row (ghost
    // atoms have none) and N - M + 1 its multiplicity. Pseudopotentials
    // take the electrons of full cores out of the count: then at most the
    // row's, less an even number.
    if (step.alpha && step.beta) {
      const long counted = *step.alpha + *step.beta;
      const bool fits = step.pseudopotentials
                            ? counted <= row.electrons && (row.electrons - counted) % 2 == 0
                            : counted == row.electrons;
      if (!fits || *step.alpha - *step.beta + 1 != row.multiplicity)
        return "has " + std::to_string(*step.alpha) + " alpha and " + std::to_string(*step.beta) +
               " beta electrons, jobs.tsv has " + std::to_string(row.electrons) +
               " electrons of multiplicity " + std::to_string(row.multiplicity) +
               (step.pseudopotentials ? " (less the cores of its pseudopotentials)" : "") +
               std::string(ANOTHER_JOB);
    }
    if (step.atoms && (*step.atoms > row.atoms || *step.atoms < real_atoms(row))) {
      std::string why = "has " + std::to_string(*step.atoms) + " atoms, jobs.tsv has " +
                        std::to_string(row.atoms);
      if (real_atoms(row) != row.atoms) why += ", " + std::to_string(real_atoms(row)) + " real";
      return why + std::string(ANOTHER_JOB);
    }
  }
  return {};
}

JobOutcome judged(JobState state, std::string source, std::string why, std::string reason) {
  JobOutcome outcome;
  outcome.state = state;
  outcome.source = std::move(source);
  outcome.why = std::move(why);
  outcome.reason = std::move(reason);
  return outcome;
}

// A judgement of what the log at source holds: the reason names it first
// (a control character in the name shown as a C escape).
JobOutcome judged_log(JobState state, const std::string& source, const std::string& why) {
  return judged(state, source, file_place(source) + why, why);
}

}  // namespace

std::string job_stem(const ManifestRow& row) {
  std::string stem = row.file;
  if (stem.ends_with(INPUT_SUFFIX)) stem.resize(stem.size() - INPUT_SUFFIX.size());
  return stem;
}

std::string path_in(const std::string& dir, std::string_view name) {
  if (dir.empty()) return std::string(name);
  if (dir.back() == '/') return dir + std::string(name);
  return dir + "/" + std::string(name);
}

namespace {

// The shortest text that reads back as the same double.
std::string shortest(double value) {
  char buffer[64];
  const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
  (void)ec;  // 64 characters hold every double
  return std::string(buffer, end);
}

constexpr std::string_view ANOTHER_JOBS_CHECKPOINT = " (a checkpoint of another job?)";
constexpr const char* MISSING_CHECKPOINT =
    "which jobs.sbatch makes of the job's %chk with formchk (submit jobs.sbatch again to make "
    "it)";

// The energy of outcome (a job done, its log's value printed with the
// unit of its last digit) taken from the job's formatted checkpoint at
// path, or a failure when the checkpoint is not this job's.
JobOutcome with_checkpoint(JobOutcome outcome, const std::string& path, const ManifestRow& row,
                           const LogStep& step, std::string_view kind, bool highest) {
  FormattedCheckpoint fchk;
  std::string error;
  if (!read_formatted_checkpoint_file(path, fchk, error, {false, false, false})) {
    // The reason without the file's own place.
    const std::size_t place = error.find(": ", c_name(path).size());
    const std::string what = place == std::string::npos ? error : error.substr(place + 2);
    return judged(JobState::failed, path, error,
                  "a formatted checkpoint that cannot be read: " + what);
  }
  if ((fchk.charge && *fchk.charge != row.charge) ||
      (fchk.multiplicity && *fchk.multiplicity != row.multiplicity))
    return judged_log(JobState::failed, path,
                      "has charge " + (fchk.charge ? std::to_string(*fchk.charge) : "?") +
                          " multiplicity " +
                          (fchk.multiplicity ? std::to_string(*fchk.multiplicity) : "?") +
                          ", jobs.tsv has charge " + std::to_string(row.charge) + " multiplicity " +
                          std::to_string(row.multiplicity) + std::string(ANOTHER_JOBS_CHECKPOINT));
  // Its atoms are the log's, and as many as the log of the row's may have.
  if (fchk.atoms && step.atoms && *fchk.atoms != *step.atoms)
    return judged_log(JobState::failed, path,
                      "has " + std::to_string(*fchk.atoms) + " atoms, the log " +
                          std::to_string(*step.atoms) + std::string(ANOTHER_JOBS_CHECKPOINT));
  if (fchk.atoms && (*fchk.atoms > row.atoms || *fchk.atoms < real_atoms(row)))
    return judged_log(JobState::failed, path,
                      "has " + std::to_string(*fchk.atoms) + " atoms, jobs.tsv has " +
                          std::to_string(row.atoms) + std::string(ANOTHER_JOBS_CHECKPOINT));
  const CheckpointEnergy* e = checkpoint_energy_of(fchk, kind, highest);
  if (e == nullptr) return outcome;
  const double unit = step_energy_unit(step, kind);
  if (!agrees_to_printed(e->value, outcome.energy, unit)) {
    return judged(JobState::failed, path,
                  file_place(path, e->line) + "\"" + e->name + "\" " + e->text + " is not the " +
                      std::string(kind) + " energy of " + c_name(outcome.source) + ", " +
                      shortest(outcome.energy) + " to its last digit " + shortest(unit) +
                      std::string(ANOTHER_JOBS_CHECKPOINT),
                  "a formatted checkpoint whose energy is not the log's" +
                      std::string(ANOTHER_JOBS_CHECKPOINT));
  }
  outcome.energy = e->value;
  outcome.checkpoint = path;
  return outcome;
}

JobOutcome judge_job_outcome(const std::string& dir, const FolderNames& names,
                             const ManifestRow& row, const std::string& stem,
                             std::string_view energy_kind, const CheckpointAsk& checkpoint,
                             std::string& moving_route) {
  const std::string log_name = stem + std::string(LOG_SUFFIXES[0]);
  const std::string out_name = stem + std::string(LOG_SUFFIXES[1]);
  const std::string log_path = path_in(dir, log_name);
  const std::string out_path = path_in(dir, out_name);
  const EntryKind log_kind = entry_kind(names, log_name), out_kind = entry_kind(names, out_name);
  const bool has_log = log_kind != EntryKind::none, has_out = out_kind != EntryKind::none;
  if (has_log && has_out)
    return judged(JobState::failed, log_path,
                  "both " + c_name(log_path) + " and " + c_name(out_path) +
                      " exist: keep the one of this job",
                  "both a .log and a .out: keep the one of this job");
  if (!has_log && !has_out)
    return judged(JobState::not_started, log_path,
                  "no log: neither " + c_name(log_path) + " nor " + c_name(out_path) + " exists",
                  "no log (neither a .log nor a .out)");
  const std::string& path = has_log ? log_path : out_path;
  const EntryKind kind = has_log ? log_kind : out_kind;
  constexpr std::string_view FOLDER = "is a folder, not a log";
  constexpr std::string_view NOT_REGULAR =
      "not a regular file (a FIFO, a device, or a link to one), not a log";
  // A FIFO would block the open and a device never end: refused at once.
  // What the listing does not tell (a link) is looked at before the open.
  if (kind == EntryKind::folder) return judged_log(JobState::failed, path, std::string(FOLDER));
  if (kind == EntryKind::other) return judged_log(JobState::failed, path, std::string(NOT_REGULAR));
  if (kind != EntryKind::regular) {
    if (is_folder(path)) return judged_log(JobState::failed, path, std::string(FOLDER));
    if (std::string why; !is_regular_file(path, why) && why == NOT_A_REGULAR_FILE)
      return judged_log(JobState::failed, path, std::string(NOT_REGULAR));
  }

  GaussianLog log;
  std::string error;
  switch (read_gaussian_log_at(path, log, error)) {
    case LogFile::read:
      break;
    case LogFile::folder:
      return judged_log(JobState::failed, path, std::string(FOLDER));
    case LogFile::not_regular:
      return judged_log(JobState::failed, path, std::string(NOT_REGULAR));
    case LogFile::missing:
      // Gone since the folder was listed: looked at again by itself.
      if (names.listed)
        return judge_job_outcome(dir, unlisted(dir), row, stem, energy_kind, checkpoint,
                                 moving_route);
      return judged_log(JobState::failed, path, "cannot be read: " + error);
    case LogFile::failed:
      return judged_log(JobState::failed, path, "cannot be read: " + error);
  }

  if (log.too_many_steps)
    return judged_log(JobState::failed, path, "has more than 100000 job steps, not a log of a job");
  const size_t steps = log.steps.size();
  for (size_t i = 0; i < steps; ++i)
    if (log.steps[i].termination == Termination::error)
      return judged_log(JobState::failed, path, error_why(log.steps[i], i, steps));
  for (size_t i = 0; i + 1 < steps; ++i)
    if (log.steps[i].termination == Termination::none)
      return judged_log(JobState::failed, path,
                        "job step " + std::to_string(i + 1) + " of " + std::to_string(steps) +
                            " has no termination line (killed, and the log written on?)");
  if (log.steps.back().termination == Termination::none)
    return judged_log(JobState::running, path,
                      "ends without a termination line" + step_of(steps - 1, steps) +
                          " (still running, or killed)");
  const InputFacts input =
      input_facts(path_in(dir, row.file), entry_kind(names, row.file) == EntryKind::regular);
  moving_route = input.moving_route;
  const std::optional<size_t> expected = input.steps;
  if (expected && steps < *expected)
    return judged_log(JobState::running, path,
                      "ends after job step " + std::to_string(steps) + " of " +
                          std::to_string(*expected) + " (still running, or killed)");
  if (std::string why = identity_why(log, row); !why.empty())
    return judged_log(JobState::failed, path, why);

  if (checkpoint.required && !checkpoint.present && input.names_checkpoint) {
    const std::string fchk = path_in(dir, stem + std::string(CHECKPOINT_SUFFIX));
    return judged(JobState::failed, fchk, file_place(fchk) + "missing, " + MISSING_CHECKPOINT,
                  std::string("no formatted checkpoint (.fchk), ") + MISSING_CHECKPOINT);
  }

  JobOutcome outcome = judged(JobState::done, path, "", "");
  if (!energy_kind.empty()) {
    std::optional<double> energy = step_energy(log.steps.back(), energy_kind);
    if (!energy) return judged_log(JobState::failed, path, energy_name(energy_kind));
    if (!std::isfinite(*energy))
      return judged_log(JobState::failed, path,
                        "the " + std::string(energy_kind) +
                            " energy of the last job step is beyond the range of a double, "
                            "not an energy");
    outcome.energy = *energy;
    if (checkpoint.present)
      return with_checkpoint(std::move(outcome),
                             path_in(dir, stem + std::string(CHECKPOINT_SUFFIX)), row,
                             log.steps.back(), energy_kind, checkpoint.highest);
  }
  return outcome;
}

}  // namespace

JobOutcome read_job_outcome(const std::string& dir, const ManifestRow& row,
                            std::string_view energy_kind, const CheckpointAsk& checkpoint) {
  return read_job_outcome(dir, unlisted(dir), row, energy_kind, checkpoint);
}

JobOutcome read_job_outcome(const std::string& dir, const FolderNames& names,
                            const ManifestRow& row, std::string_view energy_kind,
                            const CheckpointAsk& checkpoint) {
  const std::string stem = job_stem(row);
  std::string moving_route;
  JobOutcome outcome =
      judge_job_outcome(dir, names, row, stem, energy_kind, checkpoint, moving_route);
  outcome.moving_route = moving_route;
  // A job a task holds the claim of runs now, whatever its log held before
  // (a folder that has no claim of its name in the listing holds none).
  if (outcome.state != JobState::done &&
      (!names.listed || entry_kind(names, stem + ".claim") != EntryKind::none)) {
    if (std::optional<std::string> holder = job_claim_holder(dir, stem)) {
      const std::string claim = path_in(dir, stem + ".claim");
      return judged(JobState::running, outcome.source,
                    c_name(claim) + ": claimed by " + *holder + " (running there)",
                    "claimed by a task (running there)");
    }
  }
  return outcome;
}

}  // namespace quindrelax
