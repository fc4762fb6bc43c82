// The new folder of write: made when the name is free, refused when it is
// taken (by a folder, a file or a link that leads nowhere) or cannot be made,
// and taken away again with the files written into it.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "mbe/write/output_folder.h"
#include "support/temp_folder.h"

using namespace quindrelax;

namespace {

namespace fs = std::filesystem;

TEST(OutputFolder, MadeWhenTheNameIsFreeAndTakenAwayAgain) {
  TempFolder temp("output-folder");
  const std::string path = (fs::path(temp.path()) / "mbe").string();
  OutputFolder folder;
  const Refused refused = make_output_folder(path, folder);
  ASSERT_FALSE(refused) << refusal_text(*refused);
  EXPECT_TRUE(folder.made);
  EXPECT_TRUE(fs::is_directory(path));
  std::ofstream(output_file(folder, "job_0001.gjf")) << "x\n";
  remove_output(folder);
  EXPECT_FALSE(fs::exists(path));
}

// A file another process put in the new folder, under a name this process
// then failed to make, is not taken away, and the folder stays with it.
TEST(OutputFolder, AnotherProcesssFileStaysWithTheFolder) {
  TempFolder temp("output-folder");
  const std::string path = (fs::path(temp.path()) / "mbe").string();
  OutputFolder folder;
  ASSERT_FALSE(make_output_folder(path, folder));
  std::ofstream(output_file(folder, "job_0001.gjf")) << "x\n";
  std::ofstream(output_file(folder, "job_0002.gjf")) << "theirs\n";
  forget_last_file(folder);
  EXPECT_FALSE(remove_output(folder));
  EXPECT_FALSE(fs::exists(fs::path(path) / "job_0001.gjf"));
  EXPECT_TRUE(fs::exists(fs::path(path) / "job_0002.gjf"));
  // Nothing of its own left: the folder is gone.
  OutputFolder other;
  const std::string second = (fs::path(temp.path()) / "other").string();
  ASSERT_FALSE(make_output_folder(second, other));
  std::ofstream(output_file(other, "job_0001.gjf")) << "x\n";
  EXPECT_TRUE(remove_output(other));
  EXPECT_FALSE(fs::exists(second));
}

TEST(OutputFolder, ANameTakenIsRefusedAndLeftAsItIs) {
  TempFolder temp("output-folder");
  const fs::path base = temp.path();
  const fs::path taken[] = {base / "a_folder", base / "a_file", base / "a_dangling_link"};
  fs::create_directory(taken[0]);
  std::ofstream(taken[1]) << "logs\n";
  fs::create_symlink(base / "nowhere", taken[2]);
  for (const fs::path& p : taken) {
    SCOPED_TRACE(p.string());
    OutputFolder folder;
    const Refused refused = make_output_folder(p.string(), folder);
    ASSERT_TRUE(refused);
    EXPECT_EQ(refusal_text(*refused),
              p.string() +
                  ": exists; it may hold the logs of jobs already run, so it is not touched: "
                  "remove it, or give another folder with --output");
    EXPECT_FALSE(folder.made);
    remove_output(folder);
    EXPECT_TRUE(fs::symlink_status(p).type() != fs::file_type::not_found);
  }
  EXPECT_EQ(refusal_text(folder_taken("mbe")),
            "mbe: exists; it may hold the logs of jobs already run, so it is not touched: "
            "remove it, or give another folder with --output");
}

TEST(OutputFolder, AFolderInAFolderThatIsNotThereCannotBeMade) {
  TempFolder temp("output-folder");
  const std::string path = (fs::path(temp.path()) / "missing" / "mbe").string();
  OutputFolder folder;
  const Refused refused = make_output_folder(path, folder);
  ASSERT_TRUE(refused);
  EXPECT_EQ(refused->where, path);
  EXPECT_EQ(refused->what.rfind("cannot be made: ", 0), 0u) << refused->what;
  EXPECT_EQ(refused->to_do,
            "give --output a new folder in a folder that exists and can be written");
  EXPECT_FALSE(folder.made);
}

}  // namespace
