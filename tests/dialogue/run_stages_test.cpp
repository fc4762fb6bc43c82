// The run's one loop as a watcher sees it: the path loop, the whole-system
// file, the count and the definitions and the fragment file stage, every
// call in order with what the buffers and units hold at that moment; and a
// watcher without fragment files, whose run ends after the definitions.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "dialogue/buffers.h"
#include "dialogue/run_stages.h"
#include "support/child.h"
#include "support/files.h"
#include "support/temp_folder.h"
#include "textio/fields.h"
#include "textio/units.h"

using namespace quindrelax;

namespace {

const char* const two_waters =
    "%chk=w.chk\n# hf/sto-3g\n\ntwo waters\n\n0 1\n"
    "O 0.0 0.0 0.0\nH 0.0 0.0 1.0\nH 0.0 1.0 0.0\n"
    "O 3.0 0.0 0.0\nH 3.0 0.0 1.0\nH 3.0 1.0 0.0\n\n";

// Every call of a copy: the file it opens is the name in the line buffer.
struct RecordingCopy {
  std::vector<std::string>& seen;
  const Field& name;  // the line buffer
  void open() { seen.push_back("  open " + std::string(trimmed(name))); }
  void line(const TemplateLine& l) {
    seen.push_back("  line " + std::to_string(l.number) + (l.marker ? " marker" : ""));
  }
  void close() { seen.push_back("  close"); }
};

// Writes down every call of the run; writes nothing to the console.
struct RecordingRun {
  std::vector<std::string>& seen;
  const Field& line;
  void ask_path(int32_t attempt) { seen.push_back("ask_path " + std::to_string(attempt)); }
  void path_not_found(const Field& path) {
    seen.push_back("path_not_found [" + std::string(trimmed(path)) + "]");
  }
  void open_system(const Field& path) {
    seen.push_back("open_system [" + std::string(trimmed(path)) + "] unit 10 " +
                   (file_unit(UNIT_SYSTEM_FILE).is_open ? "open" : "closed"));
  }
  void atoms_read(const Channel& file, const AtomTable& atoms) {
    seen.push_back("atoms_read " + std::to_string(atoms.atom_count) + " atoms, " +
                   std::to_string(file.records_taken) + " records, unit 10 " +
                   (file.is_open ? "open" : "closed"));
  }
  void system_read() {
    seen.push_back(std::string("system_read unit 10 ") +
                   (file_unit(UNIT_SYSTEM_FILE).is_open ? "open" : "closed"));
  }
  void ask(int32_t k) { seen.push_back("ask " + std::to_string(k)); }
  void counted(int32_t NFRAG) { seen.push_back("counted " + std::to_string(NFRAG)); }
  void answer(const Definition& d) {
    seen.push_back("answer " + std::to_string(d.k) + " [" + std::string(trimmed(d.text)) + "]");
  }
};

struct RecordingFiles : RecordingRun {
  void begin_files(int32_t NFRAG) { seen.push_back("begin_files " + std::to_string(NFRAG)); }
  RecordingCopy fragment_file(int32_t k) {
    seen.push_back("fragment_file " + std::to_string(k) + " [" + std::string(trimmed(line)) + "]");
    return RecordingCopy{seen, line};
  }
};

// Runs the loop in a child, in a folder holding the whole system, the
// template and a subfolder, with the answers on standard input; the child
// prints every call, then the atoms of every fragment.
template <class Watch>
ChildEnd run_loop(const std::string& answers) {
  TempFolder folder("quindrelax-run-stages", true);
  write_file("mol.gjf", two_waters);
  write_file("template.gjf", "# hf\n\nfragment\n\n0 1\n[GEOMETRY]\n\n");
  std::filesystem::create_directory("sub");
  return run_in_child([&] {
    std::FILE* input = std::tmpfile();
    std::fputs(answers.c_str(), input);
    std::fflush(input);
    std::rewind(input);
    ::dup2(fileno(input), 0);

    Field line = make_field(LINE_BUFFER_LENGTH);
    Field definition = make_field(DEFINITION_BUFFER_LENGTH);
    int32_t NTMP = 0;
    int32_t NFRAG = -1;
    AtomTable atoms;
    FragmentTable fragments;
    std::vector<std::string> seen;
    Watch watch{{seen, line}};
    run_stages(line, definition, NTMP, atoms, NFRAG, fragments, watch);
    for (const std::string& s : seen) std::printf("%s\n", s.c_str());
    std::printf("NTMP %d\n", NTMP);
    for (int32_t k = 1; k <= NFRAG; ++k) {
      std::printf("fragment %d:", k);
      for (int32_t n : fragment_atoms(fragments, k)) std::printf(" %d", n);
      std::printf("\n");
    }
    std::fflush(stdout);
    return 0;
  });
}

struct FilesWatch : RecordingFiles {};
struct NoFilesWatch : RecordingRun {};

TEST(RunStages, AWatcherSeesEveryStageInOrder) {
  const ChildEnd end = run_loop<FilesWatch>("missing.gjf\nsub\nmol.gjf\n2\n3,1-2\n4-6\n");
  EXPECT_EQ(end.status, 0) << end.error;
  EXPECT_EQ(end.output,
            "ask_path 1\n"
            "path_not_found [missing.gjf]\n"
            "ask_path 2\n"
            "path_not_found [sub]\n"
            "ask_path 3\n"
            "open_system [mol.gjf] unit 10 closed\n"
            "atoms_read 6 atoms, 13 records, unit 10 open\n"
            "system_read unit 10 closed\n"
            "ask 0\n"
            "counted 2\n"
            "ask 1\n"
            "answer 1 [3,1-2]\n"
            "ask 2\n"
            "answer 2 [4-6]\n"
            "begin_files 2\n"
            "fragment_file 1 [frag_0001.gjf]\n"
            "  open frag_0001.gjf\n"
            "  line 1\n  line 2\n  line 3\n  line 4\n  line 5\n  line 6 marker\n  line 7\n"
            "  close\n"
            "fragment_file 2 [frag_0002.gjf]\n"
            "  open frag_0002.gjf\n"
            "  line 1\n  line 2\n  line 3\n  line 4\n  line 5\n  line 6 marker\n  line 7\n"
            "  close\n"
            "NTMP 13\n"
            "fragment 1: 3 1 2\n"
            "fragment 2: 4 5 6\n");
}

TEST(RunStages, AWatcherWithoutFragmentFilesEndsAfterTheDefinitions) {
  // The shortcut at the first prompt defines both fragments; no template
  // is opened and no fragment file is named.
  const ChildEnd end = run_loop<NoFilesWatch>("mol.gjf\n2\na 3\n");
  EXPECT_EQ(end.status, 0) << end.error;
  EXPECT_EQ(end.output,
            "ask_path 1\n"
            "open_system [mol.gjf] unit 10 closed\n"
            "atoms_read 6 atoms, 13 records, unit 10 open\n"
            "system_read unit 10 closed\n"
            "ask 0\n"
            "counted 2\n"
            "ask 1\n"
            "answer 1 [a 3]\n"
            "NTMP 13\n"
            "fragment 1: 1 2 3\n"
            "fragment 2: 4 5 6\n");
}

}  // namespace
