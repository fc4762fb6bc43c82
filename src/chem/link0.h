// The Link 0 lines of a Gaussian input that the companions read or replace:
// the checkpoint files. A key is matched in any case ("%Chk=" is "%chk="),
// at the start of a text whose leading blanks the caller has taken away.
#pragma once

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

// True when text begins with key (written in lowercase), in any case.
inline bool starts_with_key(std::string_view text, std::string_view key) {
  return starts_ignoring_case(text, key);
}

}  // namespace quindrelax
