// Test support: the two open modes as a value, so that one table of cases
// can hold opens of both.
#pragma once

#include <string>

#include "textio/records.h"

namespace quindrelax {

enum class Mode { existing, replace };

inline void open_in(Mode mode, int unit, const std::string& name) {
  if (mode == Mode::existing) {
    open_existing(unit, name);
  } else {
    open_replace(unit, name);
  }
}

}  // namespace quindrelax
