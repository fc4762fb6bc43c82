// Fuzz target: the reader of Gaussian's formatted checkpoints on a whole
// text. Whatever the bytes, the reading ends, with a fault named at a line
// of the text, or with arrays of the lengths the atom count gives them and
// finite values.
#include <cmath>
#include <string>

#include "fuzz_support.h"
#include "mbe/folder/formatted_checkpoint.h"

using namespace quindrelax;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  fuzz_setup();
  const ExactBytes text(data, size);
  FormattedCheckpoint fchk;
  std::string error;
  if (!read_formatted_checkpoint(text.view(), "f.fchk", fchk, error)) {
    FUZZ_CHECK(error.rfind("f.fchk:", 0) == 0);
    return 0;
  }
  FUZZ_CHECK(error.empty());
  const auto atoms = static_cast<std::size_t>(fchk.atoms.value_or(0));
  FUZZ_CHECK(fchk.atomic_numbers.empty() || fchk.atomic_numbers.size() == atoms);
  FUZZ_CHECK(fchk.coordinates.empty() || fchk.coordinates.size() == 3 * atoms);
  FUZZ_CHECK(fchk.gradient.empty() || fchk.gradient.size() == 3 * atoms);
  FUZZ_CHECK(fchk.force_constants.empty() ||
             fchk.force_constants.size() == 3 * atoms * (3 * atoms + 1) / 2);
  for (const double x : fchk.gradient) FUZZ_CHECK(std::isfinite(x));
  for (const CheckpointEnergy& e : fchk.energies) FUZZ_CHECK(std::isfinite(e.value));
  return 0;
}
