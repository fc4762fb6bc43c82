// Test support: whole files written and read back as bytes, and texts
// padded as a field holds them.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

// Writes the bytes as the whole file (created or emptied first); a file that
// cannot be written is a failure of the test.
inline void write_file(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
  out.close();
  if (!out) ADD_FAILURE() << "cannot write " << path;
}

// The bytes of the file, or "<missing>" when it cannot be opened.
inline std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return "<missing>";
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The text padded with blanks, or cut, to the length.
inline std::string padded(std::string text, std::size_t length) {
  text.resize(length, ' ');
  return text;
}
