// Test support: a command line for an option parser, argv[0] the command
// word, the words kept alive (and writable, as getopt may permute them)
// while the parser reads them.
#pragma once

#include <initializer_list>
#include <string>
#include <vector>

class OptionWords {
 public:
  OptionWords(std::initializer_list<std::string> words) : words_(words) {
    for (std::string& word : words_) pointers_.push_back(word.data());
    pointers_.push_back(nullptr);
  }
  explicit OptionWords(const std::vector<std::string>& words) : words_(words) {
    for (std::string& word : words_) pointers_.push_back(word.data());
    pointers_.push_back(nullptr);
  }
  OptionWords(const OptionWords&) = delete;
  OptionWords& operator=(const OptionWords&) = delete;

  int argc() const { return static_cast<int>(words_.size()); }
  char** argv() { return pointers_.data(); }

 private:
  std::vector<std::string> words_;
  std::vector<char*> pointers_;
};
