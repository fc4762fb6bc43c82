// The sentences of cause and remedy for run errors: which error each is
// for, and that the tables of README.md and quindrelax(1) carry them.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "plan/remedies.h"

using namespace quindrelax;

namespace {

TEST(Remedies, ByErrorUnitAndInput) {
  struct Case {
    int error;
    int unit;
    RunInput input;
    const char* part;  // empty: no sentence
  };
  const Case cases[] = {
      {24, -4, RunInput::answers, "the answers end"},
      {24, 10, RunInput::system_file, "blank line that must close its atom lines"},
      {24, -5, RunInput::system_file, "Z-matrix, not Cartesian"},
      {24, -5, RunInput::answers, "runs out of values"},
      {59, -4, RunInput::answers, "fragment count is not a number"},
      {64, -4, RunInput::answers, "fragment count is not a number"},
      {59, -5, RunInput::answers, "a word where a number belongs"},
      {59, -5, RunInput::system_file, "a word where a coordinate belongs"},
      {408, 0, RunInput::answers, "beyond the atoms"},
      {30, 11, RunInput::answers, "symbolic link"},
      {30, 11, RunInput::answers, "another run holds the folder"},
      {43, 11, RunInput::answers, "more than 9999 fragments"},
      {38, 11, RunInput::any, "may only be read"},
      {9, 11, RunInput::answers, "may not be written"},
      {9, 10, RunInput::system_file, "may not be read"},
      {24, 10, RunInput::any, ""},  // the template: no sentence
      {39, 10, RunInput::any, ""},
      {43, 10, RunInput::system_file, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.error) + " on unit " + std::to_string(c.unit));
    const std::string_view got = remedy_for(c.error, c.unit, c.input);
    if (*c.part == '\0') {
      EXPECT_TRUE(got.empty()) << got;
    } else {
      EXPECT_NE(got.find(c.part), std::string_view::npos) << got;
    }
  }
}

TEST(Remedies, UnitOfAReport) {
  EXPECT_EQ(report_unit("quindrelax: severe (24): end-of-file during read, unit -4, file CONIN$"),
            -4);
  EXPECT_EQ(report_unit("quindrelax: severe (30): open failure, unit 11, file /a, unit 3.gjf"), 11);
  EXPECT_EQ(report_unit("quindrelax: severe (408): bounds: (2): Subscript #1 of the array ATMNAME"),
            0);
}

// The words of a text, one blank between them, with the escapes of a manual
// page taken out.
std::string words_of(std::string text) {
  for (std::size_t at; (at = text.find("\\-")) != std::string::npos;) text.replace(at, 2, "-");
  std::string out;
  bool blank = false;
  for (char c : text) {
    if (c == ' ' || c == '\n' || c == '\t') {
      blank = true;
      continue;
    }
    if (blank && !out.empty()) out += ' ';
    blank = false;
    out += c;
  }
  return out;
}

std::string read_source(const char* name) {
  std::ifstream in(std::filesystem::path(QUINDRELAX_SOURCE_DIR) / name, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

TEST(Remedies, TheTablesOfErrorsCarryTheSameSentences) {
  const std::string readme = words_of(read_source("README.md"));
  const std::string page = words_of(read_source("man/quindrelax.1"));
  ASSERT_FALSE(readme.empty());
  ASSERT_FALSE(page.empty());
  for (const Remedy& r : remedies()) {
    // The tables begin each sentence with a capital.
    const std::string sentence = words_of(std::string(r.sentence).substr(1));
    SCOPED_TRACE(r.sentence);
    EXPECT_NE(readme.find(sentence), std::string::npos) << "README.md";
    EXPECT_NE(page.find(sentence), std::string::npos) << "man/quindrelax.1";
    EXPECT_NE(readme.find(words_of(r.where)), std::string::npos) << "README.md: " << r.where;
  }
}

}  // namespace
