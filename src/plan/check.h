// check: the whole run replayed from the answers on standard input, without
// writing anything, and the problems of the plan it holds.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "plan/problems.h"

struct CheckedFragment {
  int32_t number = 0;
  std::vector<int32_t> atoms;  // as the run writes them, repeats included
  int64_t answer_line = 0;     // the answer that defined it
  std::string formula;         // Hill order; see check_report.cpp
};

struct CheckResult {
  std::string system;          // the path as typed, without its blanks
  bool system_read = false;
  int32_t atom_count = 0;
  int32_t NFRAG = 0;
  bool definitions_complete = false;
  std::vector<CheckedFragment> fragments;
  Problems problems;
};

// Replays the run in the current folder with the answers of the console
// input, as `quindrelax < answers` would make it there.
CheckResult check_run(double tolerance);

// 0 no problem, 1 problems but the run would succeed, 2 the run would fail.
int check_status(const CheckResult& result);

// The report as text lines, and as one JSON document.
std::string check_text(const CheckResult& result);
std::string check_json(const CheckResult& result);
