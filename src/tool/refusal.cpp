// A refusal as the user reads it.
#include "tool/refusal.h"

#include "tool/cli.h"

namespace quindrelax {

std::string refusal_text(const Refusal& r) {
  std::string text;
  if (!r.where.empty()) text = r.where + ": ";
  text += r.what;
  if (!r.to_do.empty()) text += ": " + r.to_do;
  return text;
}

int refuse(const Refusal& r) {
  say_error(refusal_text(r));
  return 2;
}

}  // namespace quindrelax
