// Hints on a typed atom list where the list reader takes something other
// than what a user means: the shortcut written with a capital, a full stop
// typed for a comma, a character beyond ASCII such as an en dash.
#pragma once

#include <string_view>

#include "tool/problems.h"

namespace quindrelax {

// "A 3", "All 3", "A,3", "A3": the shortcut with a capital, which is no
// shortcut, for the shortcut letter is a lowercase "a" (the line holds none).
bool capital_shortcut(std::string_view definition);

// The problems of a definition that is not the shortcut: shortcut_capital,
// decimal_in_list for each number with a full stop, non_ascii_character
// for the first character beyond ASCII. Each is `at` (its file, line and
// fragment) with its kind and sentence.
void list_hints(std::string_view definition, const Problem& at, Problems& out);

}  // namespace quindrelax
