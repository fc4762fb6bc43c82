// suggest: the answers of a run that makes one fragment per molecule.
#pragma once

#include <string>
#include <string_view>

// Reads the whole-system file at `path` as the program does and returns the
// exit status: 0 answers written and nothing to report, 1 answers written
// with problems reported, 2 the run would fail or the file cannot be read
// (answers written only when a partition was found). `answers` receives the
// answers, `messages` the lines for standard error.
int suggest(std::string_view path, double tolerance, std::string& answers,
            std::string& messages);
