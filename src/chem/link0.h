// The Link 0 lines of a Gaussian input that the companions read or replace:
// the checkpoint files. A key is matched in any case ("%Chk=" is "%chk="),
// at the start of a text whose leading blanks the caller has taken away.
#pragma once

#include <cctype>
#include <string_view>

namespace quindrelax {

// The checkpoint file of the job, and one an earlier job wrote.
inline constexpr std::string_view CHECKPOINT_KEY = "%chk=";
inline constexpr std::string_view OLD_CHECKPOINT_KEY = "%oldchk=";

// True when text begins with key (written in lowercase), in any case.
inline bool starts_with_key(std::string_view text, std::string_view key) {
  if (text.size() < key.size()) return false;
  for (std::size_t i = 0; i < key.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(text[i])) != key[i]) return false;
  }
  return true;
}

}  // namespace quindrelax
