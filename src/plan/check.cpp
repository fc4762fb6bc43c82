// The replay: the template check, the path loop, the whole-system file, the
// count and the definitions, the fragment file stage without its files, and
// the final pause, through the program's own reading code.
#include "plan/check.h"

#include <algorithm>
#include <cctype>

#include "dialogue/buffers.h"
#include "dialogue/run_stages.h"
#include "fragments/fragments.h"
#include "generate/atom_line.h"
#include "generate/generate.h"
#include "generate/template_copy.h"
#include "plan/check_folder.h"
#include "plan/check_plan.h"
#include "plan/check_template.h"
#include "plan/remedies.h"
#include "plan/list_hints.h"
#include "tool/text.h"
#include "tool/where.h"
#include "chem/system.h"
#include "chem/system_file.h"
#include "plan/fragments_pdb.h"
#include "textio/errors.h"
#include "textio/fields.h"
#include "textio/freeform.h"
#include "textio/records.h"
#include "textio/units.h"

namespace quindrelax {

namespace {

bool is_blank_of(char c) {
  return text_class(c) == TextClass::blank;
}

// Where the reader ends an unquoted text value.
bool ends_unquoted(char c) {
  const TextClass k = text_class(c);
  return k == TextClass::blank || k == TextClass::comma || k == TextClass::slash ||
         k == TextClass::nul;
}

// Items of an index list whose text goes on after the value the list reader
// takes ("1 2 3" gives 1 only): items end at commas, a value at a blank, a
// slash or a NUL, or at its closing quotation mark.
void dropped_items(std::string_view definition, Where at, Problems& out) {
  const std::size_t n = static_cast<std::size_t>(trimmed_length(definition));
  std::size_t start = 0;
  while (start <= n && n > 0) {
    std::size_t end = definition.find(',', start);
    if (end == std::string_view::npos || end > n) end = n;
    const std::string_view item = definition.substr(start, end - start);
    std::size_t i = 0;
    while (i < item.size() && is_blank_of(item[i])) ++i;
    const std::size_t value_start = i;
    if (i < item.size() && text_class(item[i]) == TextClass::quote) {
      const std::size_t close = item.find(item[i], i + 1);
      i = close == std::string_view::npos ? item.size() : close + 1;
    } else {
      while (i < item.size() && !ends_unquoted(item[i])) ++i;
    }
    std::size_t rest = i;
    while (rest < item.size() && is_blank_of(item[rest])) ++rest;
    if (rest < item.size() && text_class(item[rest]) == TextClass::slash) {
      ++rest;
      while (rest < item.size() && is_blank_of(item[rest])) ++rest;
    }
    if (rest < item.size()) {
      Problem p =
          make_problem(ProblemKind::dropped_items, at.file, at.line,
                       "in the item " + c_quoted(without_blanks(item, SPACE)) + " only " +
                           c_quoted(item.substr(value_start, i - value_start)) +
                           " is read and the rest is ignored; separate atom numbers with commas.");
      p.fragment = at.fragment;
      out.push_back(std::move(p));
    }
    if (end == n) break;
    start = end + 1;
  }
}

// The shortcut as it is meant: "a 20", "a,20", "all 20".
bool plain_shortcut(std::string_view text) {
  text = without_blanks(text, SPACE);
  std::size_t i = 0;
  while (i < text.size() && std::isalpha(static_cast<unsigned char>(text[i]))) ++i;
  const std::string_view word = text.substr(0, i);
  if (word != SHORTCUT_LETTER && word != "all") return false;
  std::size_t j = i;
  while (j < text.size() && (is_blank_of(text[j]) || text_class(text[j]) == TextClass::comma)) ++j;
  if (j == i || j == text.size()) return false;
  for (std::size_t k = j; k < text.size(); ++k) {
    if (!is_digit(text[k])) return false;
  }
  return true;
}

// The template's traps, looked for in one copy of it that writes nothing:
// a byte-order mark, lines the line buffer cuts, the marker in other
// letters, no marker at all; and what the lines hold for the analysis
// (job steps and their charge lines, marker lines with text, a checkpoint).
struct TemplateLook {
  Problems& out;
  TemplateFindings& findings;
  int32_t markers = 0;  // marker lines before the copy ends
  bool opened = false;
  bool case_told = false;

  void open() { opened = true; }
  void line(const TemplateLine& l) {
    if (l.marker) ++markers;
    look_at_template_line(findings, l.number, l.text, l.marker);
    if (l.number == 1 && !l.marker && l.text.starts_with(BYTE_ORDER_MARK)) {
      out.push_back(
          make_problem(ProblemKind::template_bom, TEMPLATE_NAME, l.number,
                       "the template begins with a UTF-8 byte-order mark, which is copied into "
                       "every fragment file."));
    }
    if (l.length > LINE_BUFFER_LENGTH) {
      out.push_back(make_problem(ProblemKind::template_long_line, TEMPLATE_NAME, l.number,
                                 "the line has " + std::to_string(l.length) +
                                     " characters; the fragment files get only its first " +
                                     std::to_string(LINE_BUFFER_LENGTH) + "."));
    }
    if (!l.marker && !case_told && contains_ignoring_case(l.text, GEOMETRY_MARKER)) {
      case_told = true;
      out.push_back(make_problem(
          ProblemKind::template_marker_case, TEMPLATE_NAME, l.number,
          "the line holds the marker in other letters; only \"" + std::string(GEOMETRY_MARKER) +
              "\" in capitals is replaced by the atoms, this line is copied as it "
              "is."));
    }
  }
  void close() {}
};

// Looks for the template's traps. A read of the template that fails ends
// the look quietly: the run meets it in its own copies, in its own order.
void look_at_template(Field& line, Problems& out, TemplateFindings& findings) {
  TemplateLook look{out, findings};
  try {
    copy_template(line, look);
  } catch (const RunStop&) {
    if (!look.opened) throw;
  }
  end_template_look(findings);
  if (look.markers == 0) {
    out.push_back(
        make_problem(ProblemKind::template_no_marker, TEMPLATE_NAME, 0,
                     "no line holds \"" + std::string(GEOMETRY_MARKER) +
                         "\", so the fragment files are plain copies of the template without "
                         "atoms."));
  }
}

// The copy of the template into the file of fragment k as the run makes
// it, with nothing written: the fragment file judged as the run would open
// it, the atoms of every marker line checked as the run writes them.
struct ForeseenCopy {
  Field& name;  // the line buffer, holding the fragment file's name
  AtomTable& atoms;
  const FragmentTable& table;
  int32_t k;
  int64_t answer_line;  // the answer that defined fragment k
  Where& where;

  void open() {
    where = {ANSWERS, answer_line, k};
    if (const int error = replace_error(name); error != 0) {
      fatal_io_error(error, UNIT_FRAGMENT_FILE, prepare_file_name(name));
    }
    where = {TEMPLATE_NAME, 1, k};
  }
  void line(const TemplateLine& l) {
    if (l.marker) {
      where = {ANSWERS, answer_line, k};
      const int32_t count = FRAGNATM(table, k);
      for (int32_t i = 1; i <= count; ++i) check_atom_number(atoms, FRAGATM(table, i, k));
    }
    where = {TEMPLATE_NAME, l.number + 1, k};
  }
  void close() {}
};

// The fragments 1 to `upto` as the run writes them; fragments after the
// last named one never get a file, so they are not listed.
void list_fragments(CheckResult& r, const FragmentTable& table,
                    const std::vector<int64_t>& answer_of, int32_t upto) {
  const int32_t listed = std::min(upto, LAST_NAMED_FRAGMENT);
  for (int32_t k = 1; k <= listed; ++k) {
    CheckedFragment f;
    f.number = k;
    f.answer_line = answer_of[static_cast<std::size_t>(k - 1)];
    f.atoms = fragment_atoms(table, k);
    r.fragments.push_back(std::move(f));
  }
}

// The run as check watches it (run_stages): where each answer stands, the
// paths not found, the whole-system file and its inspection, which answer
// defined each fragment and the findings of each answer before the loop
// applies it, the template's traps and every fragment file as the run would
// open and write it.
struct ReplayWatch {
  CheckResult& r;
  WholeSystem& system;
  const AtomRules& rules;
  Where& where;
  TemplateFindings& findings;
  Field& line;
  const FragmentTable& table;
  Channel& in = console_input();
  std::vector<int64_t> answer_of{};  // per fragment, the line of its answer
  int32_t asked = 0;                 // the last prompt: those before it are defined
  bool reading_system = false;       // a run error now is at a line of the file
  StructureFormat& format;           // of the whole-system file, by its content

  void ask_path(int32_t) { where = {ANSWERS, in.records_taken + 1, 0}; }
  void path_not_found(const Field& path) {
    where.line = in.records_taken;
    std::string message = "the path " + c_quoted(without_blanks(path, SPACE)) +
                          " is not found; the run asks again and takes the next line as the path.";
    if (path.starts_with(BYTE_ORDER_MARK)) {
      message =
          "the line begins with a UTF-8 byte-order mark, so the path is not found; the run "
          "asks again and takes the next line as the path.";
    }
    r.problems.push_back(
        make_problem(ProblemKind::path_not_found, ANSWERS, in.records_taken, message));
  }
  void open_system(const Field& path) {
    r.system = std::string(without_blanks(trimmed(path), SPACE));
    system.name = std::string(trimmed(path));
    where = {r.system, 0, 0};
    reading_system = true;
    format = file_format(system.name);
  }
  void atoms_read(Channel& file, const AtomTable&) {
    reading_system = false;
    note_atoms_read(system, file);
  }
  void system_read() {
    r.system_read = true;
    r.atom_count = system.atoms.atom_count;
    inspect_atoms(system, rules, r.problems);
  }

  void ask(int32_t k) {
    where = {ANSWERS, in.records_taken + 1, k};
    asked = k;
    if (k == 1) answer_of.assign(static_cast<std::size_t>(r.NFRAG), 0);
  }
  void counted(int32_t NFRAG) {
    r.NFRAG = NFRAG;
    r.count_read = true;
    where.line = in.records_taken;
    if (NFRAG <= 0) {
      r.problems.push_back(make_problem(
          ProblemKind::count_out_of_range, ANSWERS, where.line,
          "the fragment count is read as " + std::to_string(NFRAG) +
              (NFRAG == INT32_MIN ? " (a count beyond 2147483647 wraps around)" : "") +
              ", so the run asks for no fragment, writes no file and still ends with status "
              "0."));
    }
  }
  void answer(const Definition& d) {
    where.line = in.records_taken;
    Problems& problems = r.problems;
    auto add = [&](ProblemKind kind, std::string message) {
      Problem p = make_problem(kind, ANSWERS, where.line, std::move(message));
      p.fragment = d.k;
      problems.push_back(std::move(p));
    };
    if (d.length > DEFINITION_BUFFER_LENGTH) {
      add(ProblemKind::cut_definition,
          "the definition has " + std::to_string(d.length) + " characters and is cut after " +
              std::to_string(DEFINITION_BUFFER_LENGTH) +
              "; what follows is lost, and the last item may become another "
              "number.");
    }
    if (!d.shortcut) {
      // "A 3" is the shortcut with a capital: told as such, not as an item
      // whose rest is dropped.
      if (!capital_shortcut(d.text)) dropped_items(d.text, where, problems);
      // The place of the hints; list_hints gives each its kind.
      Problem at;
      at.file = ANSWERS;
      at.line = where.line;
      at.fragment = d.k;
      list_hints(d.text, at, problems);
      answer_of[static_cast<std::size_t>(d.k - 1)] = where.line;
      return;
    }
    const std::string_view text = trimmed(d.text);
    if (!plain_shortcut(text)) {
      add(ProblemKind::shortcut_word,
          "the line " + c_quoted(without_blanks(text, SPACE)) + " holds the letter \"" +
              std::string(SHORTCUT_LETTER) +
              "\", so it is taken as the shortcut that gives every fragment "
              "the same number of contiguous atoms.");
    }
    if (d.k > 1) {
      add(ProblemKind::shortcut_late, "the shortcut at fragment " + std::to_string(d.k) +
                                          " also redefines fragments 1 to " +
                                          std::to_string(d.k - 1) + " and ends the questions.");
    }
    std::fill(answer_of.begin(), answer_of.end(), where.line);
  }

  // The definitions are complete: the fragments as the run writes them,
  // then the lock of the folder as the run takes it, and the template's
  // traps, looked for once before the first file.
  void begin_files(int32_t NFRAG) {
    r.definitions_complete = true;
    list_fragments(r, table, answer_of, NFRAG);
    if (NFRAG >= 1) {
      // The lock the run takes before its first fragment file.
      where = {ANSWERS, answer_of[0], 1};
      make_fragment_file_name(line, 1);
      foresee_folder_lock(line, r.problems);
      where = {TEMPLATE_NAME, 0, 1};
      look_at_template(line, r.problems, findings);
    }
  }
  ForeseenCopy fragment_file(int32_t k) {
    where = {TEMPLATE_NAME, 0, k};
    return ForeseenCopy{line, system.atoms, table, k, answer_of[static_cast<std::size_t>(k - 1)],
                        where};
  }
};

void replay(CheckResult& r, WholeSystem& system, const AtomRules& rules, Where& where,
            TemplateFindings& findings, StructureFormat& format) {
  Problems& problems = r.problems;
  if (!file_exists(TEMPLATE_NAME)) {
    Problem p = make_problem(ProblemKind::template_missing, TEMPLATE_NAME, 0,
                             std::string("there is no ") + TEMPLATE_NAME +
                                 " in this folder: the run stops at once and writes nothing.");
    problems.push_back(std::move(p));
    return;
  }
  Channel& in = console_input();
  Field line = make_field(LINE_BUFFER_LENGTH);
  Field definition = make_field(DEFINITION_BUFFER_LENGTH);
  int32_t NFRAG = 0;
  FragmentTable table;
  ReplayWatch watch{r,     system,          rules, where, findings, line,
                    table, console_input(), {},    0,     false,    format};
  try {
    run_stages(line, definition, system.NTMP, system.atoms, NFRAG, table, watch);
  } catch (const RunStop&) {
    if (watch.reading_system) where.line = file_unit(UNIT_SYSTEM_FILE).records_taken;
    // A definition that stops the run leaves those before it defined.
    if (!r.definitions_complete && watch.asked > 1) {
      list_fragments(r, table, watch.answer_of, watch.asked - 1);
    }
    throw;
  }

  // The final pause, and what it leaves unread.
  where = {ANSWERS, in.records_taken + 1, 0};
  try {
    read_record(in, line);
  } catch (const RunStop&) {
    Problem p =
        make_problem(ProblemKind::missing_final_line, ANSWERS, in.records_taken + 1,
                     "the answers end before the empty line of the final pause: the run ends with "
                     "error 24 after every fragment file was written.");
    problems.push_back(std::move(p));
    throw;
  }
  const int64_t pause_line = in.records_taken;
  if (!is_blank(line)) {
    problems.push_back(make_problem(ProblemKind::extra_answers, ANSWERS, pause_line,
                                    "the final pause takes the line " +
                                        c_quoted(without_blanks(trimmed(line), SPACE)) +
                                        " and ignores it; it may be meant for a fragment."));
  }
  // Lines after the pause are never read. Only a file is read on to its end
  // here: a terminal or a pipe could wait for input that never comes.
  if (in.seekable) {
    int status = 0;
    int64_t first_unread = 0;
    for (;;) {
      read_record(in, line, &status);
      if (status != 0) break;
      if (first_unread == 0 && !is_blank(line)) first_unread = in.records_taken;
    }
    if (first_unread > 0) {
      problems.push_back(
          make_problem(ProblemKind::extra_answers, ANSWERS, first_unread,
                       "this line and those after it come after the final pause and are "
                       "never read."));
    }
  }
}

}  // namespace

CheckResult check_run(double tolerance, const AtomRules& rules, std::string* view) {
  CheckResult r;
  WholeSystem system;
  Where where;
  TemplateFindings findings;
  std::vector<Problem> ending;  // the run error, told last
  StructureFormat format = StructureFormat::gaussian_input;
  try {
    replay(r, system, rules, where, findings, format);
  } catch (const RunStop& stop) {
    const RunInput input = where.file == ANSWERS                     ? RunInput::answers
                           : r.system_read || where.file != r.system ? RunInput::any
                                                                     : RunInput::system_file;
    std::string message =
        "the run would end with error " + std::to_string(stop.number) + ": " + report_line(stop);
    if (input == RunInput::system_file && format != StructureFormat::gaussian_input) {
      // The program reads Gaussian inputs only; the file is of another
      // format that the companions read.
      message += "; the file is " + std::string(format_name(format)) +
                 ", and quindrelax reads Gaussian inputs only: 'quindrelax-plan convert " +
                 c_name(where.file) + " -o NAME.gjf' writes one, for answers that name it";
    } else if (const std::string_view remedy =
                   remedy_for(stop.number, report_unit(report_line(stop)), input);
               !remedy.empty()) {
      message += "; ";
      message += remedy;
    }
    Problem p = make_problem(ProblemKind::run_error, where.file, where.line, std::move(message));
    p.fragment = where.fragment;
    p.error = stop.number;
    p.report = report_line(stop);
    ending.push_back(std::move(p));
  }
  if (r.system_read) {
    const std::vector<Bond> bonds = system_bonds(system, tolerance, r.problems);
    set_formulas(r, system);
    if (r.definitions_complete) {
      if (view != nullptr) {
        std::vector<std::vector<int32_t>> lists;
        for (const CheckedFragment& f : r.fragments) lists.push_back(f.atoms);
        std::string why;
        *view =
            fragments_pdb(system, lists, bonds_between(lists, system.atoms.atom_count, bonds), why);
      }
      plan_problems(r, system, bonds);
      template_problems(r, findings, system);
    }
  }
  folder_problems(r);
  for (Problem& p : ending) r.problems.push_back(std::move(p));
  return r;
}

}  // namespace quindrelax
