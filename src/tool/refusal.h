// Why a command does nothing, as a value: every step of a command returns a
// refusal or none, and the command ends with the first one it meets. A
// refusal says where (the file and line, the folder or the option it is
// about), what is wrong, and what to do instead; a reason that code must
// tell apart is an enumerator of the step that refuses, never a text
// compared.
#pragma once

#include <optional>
#include <string>

namespace quindrelax {

struct Refusal {
  // The place, as the message begins with it ("template.gjf:5", "mbe",
  // "--cutoff 3"); empty when none, or when `what` names its own (the
  // readers of a file name the line in their sentence).
  std::string where;
  std::string what;   // what is wrong
  std::string to_do;  // what to write or do instead; empty when `what` says it
};

// A step that goes on returns none.
using Refused = std::optional<Refusal>;

// "WHERE: WHAT: TO DO", the parts that are set.
std::string refusal_text(const Refusal& refusal);

// The refusal on standard error ("PROGRAM: WHERE: WHAT: TO DO"); returns
// the status of a command that did nothing, 2.
int refuse(const Refusal& refusal);

}  // namespace quindrelax
