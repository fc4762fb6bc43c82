// The Link 0 lines of a Gaussian input that the companions read or replace:
// the files a job writes and the checkpoint it reads, their keys in any case
// ("%Chk=" is "%chk="). quindrelax-plan check finds a shared checkpoint and
// quindrelax-mbe write makes each job's files its own through the one
// reader of a line below.
#pragma once

#include <string>
#include <string_view>

#include "tool/text.h"

namespace quindrelax {

// The checkpoint file of the job, and one an earlier job wrote.
inline constexpr std::string_view CHECKPOINT_KEY = "%chk=";
inline constexpr std::string_view OLD_CHECKPOINT_KEY = "%oldchk=";
// The other files a job writes: the read-write file, the two-electron
// integrals, the integral derivatives and the saved checkpoint.
inline constexpr std::string_view READ_WRITE_FILE_KEY = "%rwf=";
inline constexpr std::string_view INTEGRAL_FILE_KEY = "%int=";
inline constexpr std::string_view DERIVATIVE_FILE_KEY = "%d2e=";
inline constexpr std::string_view SAVED_CHECKPOINT_KEY = "%schk=";

// The word of a key, between "%" and "=" ("chk"), as a reader that allows
// blanks before the "=" matches it.
constexpr std::string_view key_word(std::string_view key) {
  return key.substr(1, key.size() - 2);
}

// A Link 0 line "%Key=value", the key in any case, blanks before the "%"
// and around the "=" allowed.
struct Link0Line {
  enum Kind { none, written, old_checkpoint } kind = none;
  bool checkpoint = false;  // written: the key is %Chk
  std::string head;         // the line up to and including "="
  std::string value;        // after them, without trailing blanks
};

// The Link 0 line that names a file, or kind none for any other line.
Link0Line read_link0_line(std::string_view text);

}  // namespace quindrelax
