// The claim of a job that a task of the Slurm array script holds while it
// runs the job: the folder job_NNNN.claim beside the job's input, in it
// holder.N (the N-th claim taken of the job) with a note of key=value
// lines: slurm_job, array_task, host, pid, since and until (seconds since
// the epoch; until 0 when the task has no time limit) and lock (flock when
// the holder keeps an flock on the note while the job runs, none when the
// file system gives no locks).
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace quindrelax {

// Who holds the claim of the job whose input has the stem `stem` in dir,
// as "Slurm job 123 (task 120_4) on node7"; nothing when no task holds it:
// there is no claim, the holder's flock is gone (the task ended), or the
// task's time limit has passed.
std::optional<std::string> job_claim_holder(const std::string& dir, std::string_view stem);

}  // namespace quindrelax
