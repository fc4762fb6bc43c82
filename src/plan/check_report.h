// The reports of a check: text lines for people and for editors that jump
// to FILE:LINE, one JSON document for programs, and the exit status they
// stand for.
#pragma once

#include <string>

#include "plan/check_result.h"

namespace quindrelax {

// 0 no problem, 1 problems but the run would succeed, 2 the run would fail
// or its fragment files would be unusable (or its bonds not searched).
int check_status(const CheckResult& result);

// The report as text lines, and as one JSON document.
std::string check_text(const CheckResult& result);
std::string check_json(const CheckResult& result);

}  // namespace quindrelax
