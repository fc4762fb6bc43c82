// The values quindrelax-mbe slurm writes into #SBATCH lines, checked before
// they are written, and the sizes of memory as Slurm and Gaussian write them.
// sbatch reads an #SBATCH line with rules of its own, not bash's, so a value
// is written only when it holds nothing those rules could take apart.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace quindrelax {

// A partition or account name: letters, digits, '_', '-' and '.'; with
// `list`, several joined by commas ("short,long").
bool slurm_name_ok(std::string_view text, bool list);

// A time limit as sbatch takes it: MM, MM:SS, HH:MM:SS, D-HH, D-HH:MM,
// D-HH:MM:SS (each part digits), or UNLIMITED / INFINITE.
bool slurm_time_ok(std::string_view text);

// The seconds of a time limit slurm_time_ok accepts: MM, MM:SS, HH:MM:SS,
// D-HH, D-HH:MM, D-HH:MM:SS as sbatch reads them; 0 for UNLIMITED and
// INFINITE. Nothing when the text is not one, or too large.
std::optional<int64_t> slurm_time_seconds(std::string_view text);

// The bytes of a Slurm memory size: digits and an optional unit K, M, G or
// T (either case; powers of 1024), M when none is given. Nothing when the
// text is not one, or too large.
std::optional<uint64_t> slurm_mem_bytes(std::string_view text);

// The bytes of a Gaussian %mem value: digits and an optional unit KB, MB,
// GB, TB (bytes) or KW, MW, GW, TW (words of 8 bytes), either case, words
// when none is given; powers of 1024. Nothing when the text is not one.
std::optional<uint64_t> gaussian_mem_bytes(std::string_view text);

// "16 GiB", "512 MiB", "1536 KiB", "100 B": a size for messages, in the
// largest unit that divides it.
std::string format_size(uint64_t bytes);

}  // namespace quindrelax
