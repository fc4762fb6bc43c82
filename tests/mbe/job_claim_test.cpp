// Who holds the claim of a job: claim folders made by the test, their
// holders' notes, flocks held and released by the test itself.
#include "mbe/folder/job_claim.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <ctime>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "support/files.h"
#include "support/temp_folder.h"

using namespace quindrelax;

namespace {

namespace fs = std::filesystem;

const std::string NOTE = "slurm_job=123\narray_task=120_4\nhost=node7\nlock=none\nuntil=0\n";
const std::string HOLDER = "Slurm job 123 (task 120_4) on node7";

void holder(const TempFolder& folder, const std::string& name, const std::string& note) {
  fs::create_directories(folder.file("job_0001.claim/" + name));
  write_file(folder.file("job_0001.claim/" + name + "/note"), note);
}

TEST(JobClaim, NoClaimNoHolder) {
  TempFolder folder("quindrelax-job-claim");
  EXPECT_EQ(job_claim_holder(folder.path(), "job_0001"), std::nullopt);
  // A claim that is a file, not a folder, is none.
  write_file(folder.file("job_0001.claim"), NOTE);
  EXPECT_EQ(job_claim_holder(folder.path(), "job_0001"), std::nullopt);
}

TEST(JobClaim, AnEmptyClaimOrAHolderWithoutANote) {
  TempFolder folder("quindrelax-job-claim");
  fs::create_directory(folder.file("job_0001.claim"));
  EXPECT_EQ(job_claim_holder(folder.path(), "job_0001"), std::nullopt);
  fs::create_directory(folder.file("job_0001.claim/holder.1"));
  EXPECT_EQ(job_claim_holder(folder.path(), "job_0001"), std::nullopt);
}

// The holder of the highest number with a note holds the claim; names that
// are no holder's, and notes that are no regular file, are passed over.
TEST(JobClaim, TheHighestHolderWithANote) {
  struct Holder {
    std::string name, job;
  };
  const std::pair<std::vector<Holder>, std::optional<std::string>> cases[] = {
      {{{"holder.1", "1"}}, "Slurm job 1 (task 120_4) on node7"},
      {{{"holder.1", "1"}, {"holder.2", "2"}}, "Slurm job 2 (task 120_4) on node7"},
      {{{"holder.9", "9"}, {"holder.10", "10"}}, "Slurm job 10 (task 120_4) on node7"},
      {{{"holder.2", "2"}, {"holder.3", ""}}, "Slurm job 2 (task 120_4) on node7"},
      {{{"holder.2", "2"}, {"holder.3x", "3"}, {"holder.x", "4"}, {"holder.-5", "5"}},
       "Slurm job 2 (task 120_4) on node7"},
      {{{"other.7", "7"}}, std::nullopt},
      {{{"holder.0", "0"}}, std::nullopt},
  };
  for (const auto& [holders, expected] : cases) {
    TempFolder folder("quindrelax-job-claim");
    fs::create_directory(folder.file("job_0001.claim"));
    for (const Holder& h : holders) {
      if (h.job.empty()) {
        fs::create_directory(folder.file("job_0001.claim/" + h.name));
      } else {
        holder(folder, h.name,
               "slurm_job=" + h.job + "\narray_task=120_4\nhost=node7\nlock=none\nuntil=0\n");
      }
    }
    EXPECT_EQ(job_claim_holder(folder.path(), "job_0001"), expected) << holders.back().name;
  }
}

TEST(JobClaim, ANoteThatIsALinkOrAFifoIsPassedOver) {
  TempFolder folder("quindrelax-job-claim");
  holder(folder, "holder.1", "slurm_job=1\nlock=none\n");
  write_file(folder.file("elsewhere"), "slurm_job=2\nlock=none\n");
  fs::create_directory(folder.file("job_0001.claim/holder.2"));
  fs::create_symlink(folder.file("elsewhere"), folder.file("job_0001.claim/holder.2/note"));
  fs::create_directory(folder.file("job_0001.claim/holder.3"));
  ASSERT_EQ(mkfifo(folder.file("job_0001.claim/holder.3/note").c_str(), 0600), 0);
  EXPECT_EQ(job_claim_holder(folder.path(), "job_0001"), "Slurm job 1");
}

// What the note says of its holder, and whether its time has passed.
TEST(JobClaim, TheNoteRead) {
  const std::string now = std::to_string(std::time(nullptr));
  const std::string later = std::to_string(std::time(nullptr) + 3600);
  const std::string earlier = std::to_string(std::time(nullptr) - 10);
  const std::pair<std::string, std::optional<std::string>> cases[] = {
      {NOTE, HOLDER},
      {"until=" + later + "\nslurm_job=123\nhost=node7\n", "Slurm job 123 on node7"},
      {"slurm_job=123\nuntil=" + earlier + "\n", std::nullopt},
      {"slurm_job=123\nuntil=" + now + "\n", "Slurm job 123"},
      {"array_task=4_2\n", "Slurm job ? (task 4_2)"},
      {"", "Slurm job ?"},
      {"no equals here\nslurm_job=8\n", "Slurm job 8"},
      // A host named with a control character is shown with its escape.
      {"slurm_job=8\nhost=n\033[2J\n", "\"Slurm job 8 on n\\033[2J\""},
      // An until that is no number is no limit.
      {"slurm_job=8\nuntil=soon\n", "Slurm job 8"},
  };
  for (const auto& [note, expected] : cases) {
    TempFolder folder("quindrelax-job-claim");
    holder(folder, "holder.1", note);
    EXPECT_EQ(job_claim_holder(folder.path(), "job_0001"), expected) << note;
  }
}

// lock=flock: the claim is held while some process keeps its flock on the
// note, and gone once it is let go.
TEST(JobClaim, AFlockHeldAndLetGo) {
  TempFolder folder("quindrelax-job-claim");
  holder(folder, "holder.1", "slurm_job=123\narray_task=120_4\nhost=node7\nlock=flock\n");
  const std::string note = folder.file("job_0001.claim/holder.1/note");
  EXPECT_EQ(job_claim_holder(folder.path(), "job_0001"), std::nullopt);
  const int fd = ::open(note.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0);
  EXPECT_EQ(job_claim_holder(folder.path(), "job_0001"), HOLDER);
  // A reader takes no lock that outlives it: the holder still has its own.
  EXPECT_EQ(job_claim_holder(folder.path(), "job_0001"), HOLDER);
  ::close(fd);
  EXPECT_EQ(job_claim_holder(folder.path(), "job_0001"), std::nullopt);
}

TEST(JobClaim, TheFolderEmptyIsTheCurrentOne) {
  TempFolder folder("quindrelax-job-claim", true);
  holder(folder, "holder.1", NOTE);
  EXPECT_EQ(job_claim_holder("", "job_0001"), HOLDER);
  EXPECT_EQ(job_claim_holder("", "job_0002"), std::nullopt);
}

}  // namespace
