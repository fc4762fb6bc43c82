// Text fields, records, interrupted calls, file names and the two open modes.
#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <pthread.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "support/child.h"
#include "support/fatal_catcher.h"
#include "support/files.h"
#include "support/fixtures.h"
#include "support/open_modes.h"
#include "textio/fields.h"
#include "textio/units.h"
#include "textio/records.h"
#include "textio/errors.h"

using namespace quindrelax;

using namespace std::string_literals;

namespace {

// ---------------------------------------------------------------------------
// Helpers

// Writes all bytes to a descriptor.
bool put(int fd, const std::string& bytes) {
  // A write to a pipe or socket may take fewer bytes than it is given, so the loop goes on from
  // done until the whole text is out. A failed write, one interrupted by a signal included, ends
  // it with false and may leave a part written.
  std::size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

// lstat looks at the name itself and does not follow a symbolic link, so a dangling link counts as
// existing. The tests use this to show that a refused open has created nothing under a name.
bool exists(const std::string& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0;
}

// Makes a text printable in a failure message.
std::string shown(const std::string& text) {
  std::string out;
  // The loop variable is unsigned so that bytes from 128 up compare and print as positive numbers:
  // 0xFF becomes \xFF, where a signed char would be widened to a negative int first.
  for (unsigned char c : text) {
    if (c >= 32 && c < 127) {
      out += static_cast<char>(c);
    } else {
      char code[8];
      std::snprintf(code, sizeof code, "\\x%02X", c);
      out += code;
    }
  }
  // The cut applies to the escaped text, while the number in parentheses counts the bytes of the
  // original. 100 NUL bytes escape to 400 characters, so 300 of them are shown, followed by
  // "...(100)".
  if (out.size() > 300) out = out.substr(0, 300) + "...(" + std::to_string(text.size()) + ")";
  return out;
}

// Collects the findings of a child, which cannot use the test macros.
struct Findings {
  // One line for each expectation that did not hold. Empty text means success, so a finding needs
  // a description of its own to be of use to the parent.
  std::string text;
  void expect(bool ok, const std::string& what) {
    if (!ok) text += what + "\n";
  }
  // Turns the findings into an exit code for the child and sends their text to standard error. The
  // parent tests expect a status of 0 and print the child's error text beside it, so this call has
  // to be the last step of the child's function.
  int finish() const {
    if (text.empty()) return 0;
    put(2, text);
    return 1;
  }
};

// Root ignores file permissions: a child that tests them gives up its
// privileges first (user and group 65534).
bool become_unprivileged() {
  // A process that is not root has nothing to give up and counts as ready.
  if (::geteuid() != 0) return true;
  // The order matters: the supplementary groups and the group id go first, because changing them
  // needs the privilege that the change of user id gives away. Setting the real, effective and
  // saved ids together leaves no root id to return to.
  return ::setgroups(0, nullptr) == 0 && ::setresgid(65534, 65534, 65534) == 0 &&
         ::setresuid(65534, 65534, 65534) == 0;
}

// Each test runs in a fresh folder of its own, which is the current folder.
class InFolder : public InTempFolder {};

// ---------------------------------------------------------------------------
// Text field operations

TEST(TextFields, StoreTextPadsAndCuts) {
  // The s suffix keeps the NUL inside "a\tb\0c", which as a plain literal would end after the b.
  // Its five characters are then followed by five blanks in the field of 10, with tab and NUL
  // stored unchanged.
  struct Case {
    std::size_t length;
    std::string text;
    std::string expected;
  } cases[] = {
      {5, "abc", "abc  "},
      {5, "abcde", "abcde"},
      {5, "abcdefg", "abcde"},
      {5, "", "     "},
      {10, "a\tb\0c"s, "a\tb\0c     "s},
      {0, "abc", ""},
      {200, "abc", padded("abc", 200)},
  };
  for (const Case& c : cases) {
    // The field starts full of '#', so a position that store_text failed to overwrite, in the text
    // or in the blank padding, shows up in the comparison.
    Field field(c.length, '#');
    store_text(field, c.text);
    EXPECT_EQ(field, c.expected) << shown(c.text) << " into " << c.length;
    std::string chars(c.length + 1, '#');  // one guard byte after the field
    store_text(chars.data(), c.length, c.text);
    EXPECT_EQ(chars, c.expected + "#") << shown(c.text) << " into " << c.length;
  }
  EXPECT_EQ(make_field(10), "          ");
  EXPECT_EQ(make_field(2000), std::string(2000, ' '));
}

TEST(TextFields, OnlyCode32IsBlank) {
  // Blank means that there is no character other than code 32, so an empty text is blank while a
  // lone tab, CR, NUL or Ctrl-Z is not. The NUL case needs its s suffix: without it the text would
  // be two blanks and the expected result would be wrong.
  struct Case {
    std::string text;
    bool blank;
  } cases[] = {
      {"", true},
      {" ", true},
      {std::string(2000, ' '), true},
      {"\t", false},
      {"  \0  "s, false},
      {"\r", false},
      {" a", false},
      {padded("\t", 80), false},
      {"\x1A", false},
      {padded(" ", 200), true},
  };
  for (const Case& c : cases) EXPECT_EQ(is_blank(c.text), c.blank) << shown(c.text);
}

TEST(TextFields, FindFirstIsCaseSensitiveAndCountsBlanks) {
  // Positions count from 1 and 0 means not found. In "1,7-12,a 20" the a is the eighth character,
  // hence 8. Padding is searched like other text, so a blank is found at 4 in the padded "1-3",
  // and an empty pattern is found at 1.
  struct Case {
    std::string text;
    std::string pattern;
    int32_t position;
  } cases[] = {
      {"1,7-12,a 20", "a", 8},
      {"A 20", "a", 0},
      {padded("[GEOMETRY]", 80), "[GEOMETRY]", 1},
      {padded("  [GEOMETRY] here", 200), "[GEOMETRY]", 3},
      {padded("[geometry]", 80), "[GEOMETRY]", 0},
      {"xx[GEOMETRY", "[GEOMETRY]", 0},
      {"ab", "abc", 0},
      {"", "a", 0},
      {"aaa", "aa", 1},
      {"abcabc", "cab", 3},
      {"abc", "c", 3},
      {"a  ", "  ", 2},
      {padded("1-3", 2000), " ", 4},
      {"a\tb", "\t", 2},
      {"abc", "", 1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(find_first(c.text, c.pattern), c.position)
        << shown(c.pattern) << " in " << shown(c.text);
  }
}

TEST(TextFields, TrimmedLengthAndTrimmedCopy) {
  // Only blanks at the end are dropped. Leading blanks count, so "  a  " has length 3, and a tab,
  // CR or NUL stops the trimming: "a\t  " keeps 2 characters.
  struct Case {
    std::string text;
    int32_t length;
  } cases[] = {
      {padded("1-3,5", 2000), 5},
      {std::string(2000, ' '), 0},
      {"", 0},
      {"  a  ", 3},
      {"a\t", 2},
      {"a\t  ", 2},
      {"a\0"s, 2},
      {"a\0  "s, 2},
      {"a\r", 2},
      {padded("mol.gjf", 200), 7},
      {std::string(80, 'x'), 80},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(trimmed_length(c.text), c.length) << shown(c.text);
    std::string_view copy = trimmed(c.text);
    // The trimmed copy has to be exactly the first trimmed_length characters of the text, which
    // ties the two functions to one rule.
    EXPECT_EQ(std::string(copy), c.text.substr(0, static_cast<std::size_t>(c.length)))
        << shown(c.text);
  }
}

TEST(TextFields, SubstringIsInclusiveAndEmptyWhenEndBeforeStart) {
  // Both bounds count from 1 and the end is included, so 2:4 of "abcdef" is "bcd". An end before
  // the start gives an empty text, even for 7:6, where the start lies one past the last character.
  struct Case {
    int32_t a;
    int32_t b;
    std::string expected;
  } cases[] = {
      {1, 6, "abcdef"}, {2, 4, "bcd"}, {3, 3, "c"}, {6, 6, "f"}, {1, 0, ""}, {5, 2, ""}, {7, 6, ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(std::string(substring("abcdef", c.a, c.b)), c.expected) << c.a << ":" << c.b;
  }
}

// ---------------------------------------------------------------------------
// Reading records from files

struct ReadCase {
  const char* what;
  std::string bytes;
  // The length applies to reads only; the free-form fetches return the line uncut. The tests pad
  // the texts in reads to this length, so blanks at their end are left out of the table: the line
  // of three blanks is "" in reads but "   " in free_form.
  std::size_t length;
  // Successive reads into a field of the length; nullopt: end of file.
  std::vector<std::optional<std::string>> reads;
  // Successive fetches for free-form reading; nullopt: end of file.
  std::vector<std::optional<std::string>> free_form;
};

// The digits run 0 to 9 over and over, so a record that is cut or joined at the wrong place
// usually differs from the expected one: digits(12) is "012345678901".
std::string digits(std::size_t n) {
  std::string text;
  for (std::size_t i = 0; i < n; ++i) text += static_cast<char>('0' + i % 10);
  return text;
}

// Short name for an end of file in the tables below.
const auto E = std::nullopt;

std::vector<ReadCase> read_cases() {
  const std::string line250 = digits(250);
  // Longer than one 64 KiB read, so the record has to be put together from more than one of them.
  const std::string huge = digits(70000);
  const std::string edge(65535, 'a');  // the LF or CR LF meets the 64 KiB read boundary
  // A read into a field drops one CR before the LF, a free-form fetch drops all of them: "x\r\r\n"
  // gives "x\r" and "x". A line that is then just one Ctrl-Z is an end of file, after which the
  // next line can still be read. So "\x1A\r\r\n" is the text "\x1A\r" for a field but an end of
  // file for free form.
  return {
      {"abc CR LF", "abc\r\n", 200, {"abc", E}, {"abc", E}},
      {"abc LF", "abc\n", 200, {"abc", E}, {"abc", E}},
      {"CR CR LF", "x\r\r\n", 10, {"x\r", E}, {"x", E}},
      {"CR CR LF only", "\r\r\ny\n", 10, {"\r", "y", E}, {"", "y", E}},
      {"CR alone", "one\rtwo\rthree\r", 80, {"one\rtwo\rthree\r", E}, {"one\rtwo\rthree\r", E}},
      {"CR inside", "a\rb\r\n", 80, {"a\rb", E}, {"a\rb", E}},
      {"Ctrl-Z mark",
       "first\n\x1A\nsecond\n",
       80,
       {"first", E, "second", E},
       {"first", E, "second", E}},
      {"Ctrl-Z mark CR LF",
       "first\r\n\x1A\r\nsecond",
       80,
       {"first", E, "second", E},
       {"first", E, "second", E}},
      {"Ctrl-Z CR CR LF", "\x1A\r\r\nz\n", 10, {"\x1A\r", "z", E}, {E, "z", E}},
      {"Ctrl-Z last without LF", "a\n\x1A", 10, {"a", E}, {"a", E}},
      {"two Ctrl-Z", "\x1A\x1A\n", 10, {"\x1A\x1A", E}, {"\x1A\x1A", E}},
      {"Ctrl-Z after text", "a\x1A\n", 10, {"a\x1A", E}, {"a\x1A", E}},
      {"no final LF", "first\nlast", 80, {"first", "last", E}, {"first", "last", E}},
      {"empty file", "", 200, {E}, {E}},
      {"only LF", "\n", 200, {"", E}, {"", E}},
      {"250 into 200",
       line250 + "\nnext\n",
       200,
       {line250.substr(0, 200), "next", E},
       {line250, "next", E}},
      {"tab, blanks, empty",
       "\t\n   \n\nend",
       80,
       {"\t", "", "", "end", E},
       {"\t", "   ", "", "end", E}},
      {"field of 10", "0123456789AB\nxy\n", 10, {"0123456789", "xy", E}, {"0123456789AB", "xy", E}},
      {"field of 80", digits(81) + "\n", 80, {digits(80), E}, {digits(81), E}},
      {"field of 2000",
       digits(1999) + "\n" + digits(2001) + "\n",
       2000,
       {digits(1999), digits(2000), E},
       {digits(1999), digits(2001), E}},
      {"longer than the read buffer",
       huge + "\r\nnext",
       2000,
       {huge.substr(0, 2000), "next", E},
       {huge, "next", E}},
      {"LF at the buffer edge", edge + "\nb\n", 65536, {edge, "b", E}, {edge, "b", E}},
      {"CR LF across the buffer edge", edge + "\r\nb", 65536, {edge, "b", E}, {edge, "b", E}},
      {"other bytes", "a\0b\xff\t\n"s, 10, {"a\0b\xff\t"s, E}, {"a\0b\xff\t"s, E}},
      {"comma and slash kept", "1,2 / 3\n", 10, {"1,2 / 3", E}, {"1,2 / 3", E}},
  };
}

class Records : public InFolder {};

TEST_F(Records, ReadWithStatusFromTableOfInputs) {
  for (const ReadCase& c : read_cases()) {
    SCOPED_TRACE(c.what);
    write_file("case.txt", c.bytes);
    open_existing(UNIT_SYSTEM_FILE, "case.txt");
    Channel& unit = file_unit(UNIT_SYSTEM_FILE);
    // Twice: from the open, then after a rewind at end of file.
    for (int pass = 0; pass < 2; ++pass) {
      for (std::size_t i = 0; i < c.reads.size(); ++i) {
        // Filled with '#' rather than blanks, so that a field left alone at end of file can be
        // told from one that was blanked.
        const Field before(c.length, '#');
        Field field = before;
        // 99 is none of the expected results, so the checks below show that the read has set the
        // status.
        int status = 99;
        read_record(unit, field, &status);
        if (c.reads[i]) {
          EXPECT_EQ(status, 0) << "read " << i;
          EXPECT_EQ(shown(field), shown(padded(*c.reads[i], c.length))) << "read " << i;
        } else {
          EXPECT_EQ(status, -1) << "read " << i;
          EXPECT_EQ(field, before) << "read " << i << ": end of file leaves the field";
        }
      }
      // The end of file stays.
      Field field(c.length, '#');
      int status = 99;
      read_record(unit, field, &status);
      EXPECT_EQ(status, -1) << "read after the end";
      // After the first pass this has to undo the end-of-file state as well as the position, or
      // the second pass would get -1 where it expects the first record.
      rewind_file(unit);
    }
    close_file(unit);
  }
}

TEST_F(Records, ReadWithoutStatusEndsWithError24AtEveryEndOfFile) {
  for (const ReadCase& c : read_cases()) {
    SCOPED_TRACE(c.what);
    write_file("case.txt", c.bytes);
    open_existing(UNIT_SYSTEM_FILE, "case.txt");
    // The same inputs as in the test above, but without a status argument an end of file becomes a
    // fatal stop. A stop number of -1 means that the call returned normally.
    for (std::size_t i = 0; i < c.reads.size(); ++i) {
      Field field = make_field(c.length);
      RunStop stop = fatal_stop_of([&] { read_record(file_unit(UNIT_SYSTEM_FILE), field); });
      if (c.reads[i]) {
        EXPECT_EQ(stop.number, -1) << "read " << i;
        EXPECT_EQ(shown(field), shown(padded(*c.reads[i], c.length))) << "read " << i;
      } else {
        EXPECT_EQ(stop.number, 24) << "read " << i;
        EXPECT_EQ(stop.report, "quindrelax: severe (24): end-of-file during read, unit 10, file " +
                                   absolute("case.txt") + "\n");
        // The fatal stop closed the file; reopen it and skip to where it was.
        open_existing(UNIT_SYSTEM_FILE, "case.txt");
        std::string skipped;
        // The loop fetches i + 1 records because an end-of-file mark takes up a line of its own.
        // In "first\n\x1A\nsecond\n" the stop comes at i = 1; two fetches pass "first" and the
        // mark, and the next read gets "second".
        for (std::size_t k = 0; k <= i; ++k) {
          fetch_record(file_unit(UNIT_SYSTEM_FILE), skipped, false);
        }
      }
    }
  }
}

TEST_F(Records, FetchForFreeFormDropsEveryCarriageReturnBeforeTheLineFeed) {
  for (const ReadCase& c : read_cases()) {
    SCOPED_TRACE(c.what);
    write_file("case.txt", c.bytes);
    open_existing(UNIT_SYSTEM_FILE, "case.txt");
    for (std::size_t i = 0; i < c.free_form.size(); ++i) {
      // The old content shows that a fetch replaces the string and does not append to it, which
      // matters most for empty records.
      std::string record = "stale";
      Fetch got = fetch_record(file_unit(UNIT_SYSTEM_FILE), record, true);
      if (c.free_form[i]) {
        EXPECT_EQ(got, Fetch::record) << "fetch " << i;
        EXPECT_EQ(shown(record), shown(*c.free_form[i])) << "fetch " << i;
      } else {
        EXPECT_EQ(got, Fetch::end_of_file) << "fetch " << i;
      }
    }
    std::string record;
    EXPECT_EQ(fetch_record(file_unit(UNIT_SYSTEM_FILE), record, true), Fetch::end_of_file);
    close_file(file_unit(UNIT_SYSTEM_FILE));
  }
}

// A read keeps no more of a line than it asks for; the rest is skipped and
// counted, and the record ends as the whole line would: the CRs before the
// LF are dropped even where they lie beyond what is kept.
TEST_F(Records, WhatALineHoldsBeyondTheKeptPartIsSkippedAndCounted) {
  const std::string chunk_edge(65535, 'a');  // its CR ends the first 64 KiB read
  struct Keep {
    const char* what;
    std::string bytes;
    std::size_t keep;
    bool free_form;
    std::string record;
    // The length of the whole line after its CRs are dropped, not of the kept part. Ten digits and
    // "\r\r\n" count 11 for a field read, which drops one CR, and 10 for free form, which drops
    // both.
    std::size_t length;
  };
  // A CR is dropped only when an LF follows, so 30 digits and a CR at the end of the file count
  // 31. With a kept part of 10, nine digits and "\r\r\n" give nine digits and a CR for a field,
  // but just the nine digits in free form.
  const Keep cases[] = {
      {"longer than kept", digits(30) + "\nnext\n", 10, false, digits(10), 30},
      {"CR beyond the kept part", digits(10) + "\r\r\nnext\n", 10, false, digits(10), 11},
      {"every CR, free-form", digits(10) + "\r\r\nnext\n", 10, true, digits(10), 10},
      {"kept part ends in a CR", digits(9) + "\r\r\nnext\n", 10, false, digits(9) + "\r", 10},
      {"free-form drops it", digits(9) + "\r\r\nnext\n", 10, true, digits(9), 9},
      {"CRs across two reads", chunk_edge + "\r\r\nnext\n", 10, true, chunk_edge.substr(0, 10),
       65535},
      {"nothing kept", digits(30) + "\nnext\n", 0, false, "", 30},
      {"no LF at the end", digits(30) + "\r", 10, true, digits(10), 31},
      {"the most any read keeps", std::string(RECORD_KEPT + 100, 'k') + "\nnext\n", RECORD_KEPT,
       false, std::string(RECORD_KEPT, 'k'), RECORD_KEPT + 100},
  };
  for (const Keep& c : cases) {
    SCOPED_TRACE(c.what);
    write_file("case.txt", c.bytes);
    open_existing(UNIT_SYSTEM_FILE, "case.txt");
    Channel& unit = file_unit(UNIT_SYSTEM_FILE);
    std::string record = "stale";
    EXPECT_EQ(fetch_record(unit, record, c.free_form, c.keep), Fetch::record);
    EXPECT_EQ(shown(record), shown(c.record));
    EXPECT_EQ(unit.last_record_length, c.length);
    // A line counts as one record however much of it was skipped.
    EXPECT_EQ(unit.records_taken, 1);
    // The word "next" stands only in inputs that have a second line. Fetching it shows that the
    // skipping stopped just behind the LF of the first one; the input without it has to report the
    // end of file instead.
    const bool more = c.bytes.find("next") != std::string::npos;
    EXPECT_EQ(fetch_record(unit, record, c.free_form, c.keep),
              more ? Fetch::record : Fetch::end_of_file);
    if (more) {
      // The limit holds for the second line too: with nothing kept, "next" comes back as an empty
      // record.
      EXPECT_EQ(record, c.keep >= 4 ? "next" : std::string("next").substr(0, c.keep));
    }
    close_file(unit);
  }
  // The end-of-file mark is told even when nothing of the line is kept.
  write_file("case.txt", "\x1A\r\nafter\n");
  open_existing(UNIT_SYSTEM_FILE, "case.txt");
  std::string record;
  EXPECT_EQ(fetch_record(file_unit(UNIT_SYSTEM_FILE), record, false, 0), Fetch::end_of_file);
  close_file(file_unit(UNIT_SYSTEM_FILE));
}

TEST_F(Records, ReadIntoCharactersOfATableEntry) {
  write_file("names.txt", "H1\nCarbon-Long-Label\n");
  open_existing(UNIT_SYSTEM_FILE, "names.txt");
  // Ten characters and the terminating NUL. The reads are given a length of 10 and must leave the
  // eleventh alone, since the comparisons below rely on it to end the string.
  char entry[11] = "##########";
  int status = 99;
  read_record(file_unit(UNIT_SYSTEM_FILE), entry, 10, &status);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(std::string(entry), "H1        ");
  read_record(file_unit(UNIT_SYSTEM_FILE), entry, 10, &status);
  EXPECT_EQ(std::string(entry), "Carbon-Lon");
  // At the end of the file the entry keeps the text of the read before, just as a Field does.
  read_record(file_unit(UNIT_SYSTEM_FILE), entry, 10, &status);
  EXPECT_EQ(status, -1);
  EXPECT_EQ(std::string(entry), "Carbon-Lon");
}

TEST_F(Records, SkipRecordTakesOneRecordWhateverItHolds) {
  write_file("skip.txt", "   \n1 0\r\nthird\n");
  open_existing(UNIT_SYSTEM_FILE, "skip.txt");
  Channel& unit = file_unit(UNIT_SYSTEM_FILE);
  // A blank line is a record like any other: the first skip takes the three blanks and the second
  // takes "1 0", so the read below gets "third". A skip that looked for the next line with text
  // would already have consumed it.
  skip_record(unit);
  skip_record(unit);
  Field field = make_field(10);
  read_record(unit, field);
  EXPECT_EQ(field, padded("third", 10));
  RunStop stop = fatal_stop_of([&] { skip_record(unit); });
  EXPECT_EQ(stop.number, 24);
  EXPECT_EQ(stop.report, "quindrelax: severe (24): end-of-file during read, unit 10, file " +
                             absolute("skip.txt") + "\n");
}

TEST_F(Records, RewindAfterEndOfFileReadsFromTheFirstRecordAgain) {
  write_file("two.txt", "one\ntwo\n");
  open_existing(UNIT_SYSTEM_FILE, "two.txt");
  Channel& unit = file_unit(UNIT_SYSTEM_FILE);
  Field field = make_field(10);
  int status = 0;
  read_record(unit, field, &status);
  read_record(unit, field, &status);
  read_record(unit, field, &status);
  // The four reads give "one", "two" and twice the end of file, so the rewind that follows starts
  // from an end of file that was met more than once.
  read_record(unit, field, &status);
  EXPECT_EQ(status, -1);
  rewind_file(unit);
  read_record(unit, field, &status);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(field, padded("one", 10));
  // A rewind in the middle, with the rest of the file read ahead.
  rewind_file(unit);
  // The rewind has to discard what was read ahead as well as move the file position. If the
  // buffered rest were kept, this read would return "two".
  read_record(unit, field, &status);
  EXPECT_EQ(field, padded("one", 10));
  read_record(unit, field, &status);
  EXPECT_EQ(field, padded("two", 10));
}

TEST_F(Records, ReopeningAUnitStartsAtTheFirstRecordOfTheNewFile) {
  write_file("a.txt", "a1\na2\n");
  write_file("b.txt", "b1\nb2\n");
  Field field = make_field(10);
  open_existing(UNIT_SYSTEM_FILE, "a.txt");
  // Only one of the two records of a.txt is taken, so a buffer that survived the reopening would
  // hand out "a2" instead of "b1" below.
  read_record(file_unit(UNIT_SYSTEM_FILE), field);
  EXPECT_EQ(field, padded("a1", 10));
  open_existing(UNIT_SYSTEM_FILE, "b.txt");  // still open: closed first
  EXPECT_EQ(file_unit(UNIT_SYSTEM_FILE).name, absolute("b.txt"));
  read_record(file_unit(UNIT_SYSTEM_FILE), field);
  EXPECT_EQ(field, padded("b1", 10));
  close_file(file_unit(UNIT_SYSTEM_FILE));
  open_existing(UNIT_SYSTEM_FILE, "a.txt");
  read_record(file_unit(UNIT_SYSTEM_FILE), field);
  EXPECT_EQ(field, padded("a1", 10));
}

TEST_F(Records, AFailedReadIsStatus39OrError39) {
  // The channel is put together by hand because open_existing refuses a folder with error 9, and a
  // descriptor whose reads fail is needed here. The unit number and name are there for the report.
  Channel folder_channel;
  folder_channel.unit = UNIT_SYSTEM_FILE;
  folder_channel.name = "/some/where";
  folder_channel.fd = ::open(".", O_RDONLY | O_DIRECTORY);  // read() on it fails
  folder_channel.is_open = true;
  ASSERT_GE(folder_channel.fd, 0);
  const Field before = padded("kept", 10);
  Field field = before;
  int status = 0;
  read_record(folder_channel, field, &status);
  // A failed read is told apart from an end of file, which gives -1, and it leaves the field alone
  // in the same way.
  EXPECT_EQ(status, 39);
  EXPECT_EQ(field, before);
  RunStop stop = fatal_stop_of([&] { read_record(folder_channel, field); });
  EXPECT_EQ(stop.number, 39);
  EXPECT_EQ(stop.report, "quindrelax: severe (39): error during read, unit 10, file /some/where\n");
  EXPECT_EQ(field, before);
  ::close(folder_channel.fd);
}

// ---------------------------------------------------------------------------
// Writing records

TEST_F(Records, WriteRecordEndsEveryRecordWithCarriageReturnLineFeed) {
  open_replace(UNIT_FRAGMENT_FILE, "out.gjf");
  Channel& unit = file_unit(UNIT_FRAGMENT_FILE);
  write_record(unit, "abc");
  write_record(unit, "");
  write_record(unit, std::string(200, 'x'));
  // Control characters inside the text are written as they are; only the CR LF at the end is
  // added.
  write_record(unit, "tab\tCR\rLF\ninside");
  // Written through at once: the file holds everything before the close.
  EXPECT_EQ(read_file("out.gjf"),
            "abc\r\n\r\n" + std::string(200, 'x') + "\r\ntab\tCR\rLF\ninside\r\n");
  close_file(unit);
  EXPECT_FALSE(unit.is_open);
  // Each record is its text and two bytes: 3 + 2, 0 + 2, 200 + 2 and 16 + 2. The total is the same
  // after the close, so closing adds nothing to the file.
  EXPECT_EQ(read_file("out.gjf").size(), 5u + 2u + 202u + 18u);
}

TEST_F(Records, RecordSizesOnTheWire) {
  // Records are not folded or limited by a line width: 100000 characters stay one record of 100002
  // bytes. Folding belongs to write_free_form_line.
  struct Case {
    std::string text;
    std::size_t bytes;
  } cases[] = {{"", 2},
               {std::string(200, 'x'), 202},
               {std::string(52, 'y'), 54},
               {std::string(100000, 'z'), 100002}};
  for (const Case& c : cases) {
    open_replace(UNIT_FRAGMENT_FILE, "size.gjf");
    write_record(file_unit(UNIT_FRAGMENT_FILE), c.text);
    close_file(file_unit(UNIT_FRAGMENT_FILE));
    std::string bytes = read_file("size.gjf");
    EXPECT_EQ(bytes.size(), c.bytes);
    EXPECT_EQ(bytes, c.text + "\r\n");
  }
}

TEST_F(Records, AFailedWriteIsError38) {
  Channel full;
  full.unit = UNIT_FRAGMENT_FILE;
  full.name = "/dev/full";
  // On Linux this device can be opened for writing, but each write to it fails for lack of space,
  // so the failure comes from the write and not from the open.
  full.fd = ::open("/dev/full", O_WRONLY);
  full.is_open = true;
  ASSERT_GE(full.fd, 0);
  RunStop stop = fatal_stop_of([&] { write_record(full, "line"); });
  EXPECT_EQ(stop.number, 38);
  EXPECT_EQ(stop.report, "quindrelax: severe (38): error during write, unit 11, file /dev/full\n");
  ::close(full.fd);
}

TEST_F(Records, RewindAndCloseFailures) {
  int ends[2];
  ASSERT_EQ(::pipe(ends), 0);
  Channel piped;
  piped.unit = UNIT_SYSTEM_FILE;
  piped.name = absolute("piped");
  piped.fd = ends[0];  // a pipe cannot be repositioned
  piped.is_open = true;
  RunStop stop = fatal_stop_of([&] { rewind_file(piped); });
  EXPECT_EQ(stop.number, 20);
  EXPECT_EQ(stop.report,
            "quindrelax: severe (20): REWIND error, unit 10, file " + absolute("piped") + "\n");
  ::close(ends[0]);
  ::close(ends[1]);

  Channel stale;
  stale.unit = UNIT_FRAGMENT_FILE;
  stale.name = "/gone";
  // The close below fails because the number no longer belongs to an open descriptor. Nothing may
  // open a file or pipe in between: it could be given this very number, and the close would then
  // succeed on it.
  stale.fd = ends[1];  // already closed above
  stale.is_open = true;
  stop = fatal_stop_of([&] { close_file(stale); });
  EXPECT_EQ(stop.number, 28);
  EXPECT_EQ(stop.report, "quindrelax: severe (28): CLOSE error, unit 11, file /gone\n");
  // The channel counts as closed even though the close failed, so it is not closed a second time.
  EXPECT_FALSE(stale.is_open);
}

TEST(FreeFormLines, FoldAfter79CharactersBehindOneBlank) {
  const std::string t79 = digits(79);
  const std::string t80 = digits(80);
  const std::string t158 = digits(158);
  const std::string t159 = digits(159);
  // Each output line is one blank and at most 79 characters of text. 80 characters leave one for a
  // second line, and 158 fill two lines exactly without an empty third. Blanks at the start of the
  // text are kept behind the added one, so two become three.
  struct Case {
    std::string text;
    std::string bytes;
  } cases[] = {
      {"", " \r\n"},
      {"Done!", " Done!\r\n"},
      {t79, " " + t79 + "\r\n"},
      {t80, " " + t80.substr(0, 79) + "\r\n " + t80.substr(79) + "\r\n"},
      {t158, " " + t158.substr(0, 79) + "\r\n " + t158.substr(79) + "\r\n"},
      {t159, " " + t159.substr(0, 79) + "\r\n " + t159.substr(79, 79) + "\r\n " + t159.substr(158) +
                 "\r\n"},
      {"  two blanks", "   two blanks\r\n"},
  };
  for (const Case& c : cases) {
    std::string bytes = written_to(1, [&] { write_free_form_line(c.text); });
    EXPECT_EQ(shown(bytes), shown(c.bytes)) << "text of " << c.text.size();
  }
  EXPECT_EQ(written_to(1, [] { write_free_form_line(); }), " \r\n");
  EXPECT_EQ(written_to(1,
                       [] {
                         // write_record adds neither the leading blank nor the folding, even on
                         // the console.
                         write_record(console_output(), "verbatim");
                         write_record(console_output(), "");
                       }),
            "verbatim\r\n\r\n");
}

// ---------------------------------------------------------------------------
// Console input. The console channel decides once whether standard input can
// seek, so each kind of input is tested in a child process of its own.

TEST(ConsoleInput, ARegularFileIsLeftJustPastTheLineTaken) {
  ChildEnd end = run_in_child([] {
    Findings f;
    // An array and not a pointer to a literal, because mkstemp writes the chosen name over the six
    // X characters.
    char path[] = "/tmp/quindrelax-stdin-XXXXXX";
    // The file takes the place of descriptor 0 before the first call of console_input, which is
    // when the kind of input is decided. It is rewound first, since writing left its offset at the
    // end, and it can lose its name at once because an open file outlives it.
    int fd = ::mkstemp(path);
    const std::string first = "first line\r\n";
    const std::string second = std::string(10000, 'q') + "\n";
    const std::string bytes = first + second + "x\r\r\n" + "\x1A\n" + "tail\n";
    f.expect(fd >= 0 && put(fd, bytes), "temporary input file");
    ::lseek(fd, 0, SEEK_SET);
    ::dup2(fd, 0);
    ::close(fd);
    ::unlink(path);

    Channel& in = console_input();
    f.expect(in.seekable, "a regular file on standard input is seekable");
    f.expect(in.unit == -4 && in.name == "CONIN$", "unit -4, CONIN$");
    Field field = make_field(200);
    int status = 99;
    read_record(in, field, &status);
    f.expect(status == 0 && field == padded("first line", 200), "first record");
    // "first line" and CR LF are 12 bytes. The offset belongs to the open file, so whatever reads
    // descriptor 0 next, inside this program or not, starts at the second line.
    f.expect(::lseek(0, 0, SEEK_CUR) == 12, "offset just past the first LF");
    read_record(in, field, &status);
    f.expect(status == 0 && field == std::string(200, 'q'), "long record cut to 200");
    // The field takes 200 characters, but the record is the whole line: 10000 characters and the
    // LF move the offset by 10001.
    f.expect(::lseek(0, 0, SEEK_CUR) == 12 + 10001, "offset just past the long line");
    std::string record;
    f.expect(fetch_record(in, record, true) == Fetch::record && record == "x",
             "free-form fetch drops both CRs");
    f.expect(::lseek(0, 0, SEEK_CUR) == 12 + 10001 + 4, "offset past x CR CR LF");
    read_record(in, field, &status);
    f.expect(status == -1, "the Ctrl-Z mark is end of file");
    // Read directly from the descriptor, past the channel. This also uses up the file, so the next
    // read meets its real end and not a mark.
    f.expect(read_rest(0) == "tail\n", "the rest is left for others");
    read_record(in, field, &status);
    f.expect(status == -1, "end of console input");
    RunStop stop = fatal_stop_of([&] { read_record(in, field); });
    f.expect(stop.number == 24, "error 24 without status");
    f.expect(
        stop.report == "quindrelax: severe (24): end-of-file during read, unit -4, file CONIN$\n",
        "report: " + stop.report);
    return f.finish();
  });
  EXPECT_EQ(end.status, 0) << end.error;
}

TEST(ConsoleInput, APipeIsNotReadPastTheLineFeed) {
  ChildEnd end = run_in_child([] {
    Findings f;
    int ends[2];
    // A status of 3 without findings means that the setup failed and nothing was tested.
    if (::pipe(ends) != 0) return 3;
    const std::string two_lines = "first\r\nsecond\n";
    f.expect(put(ends[1], two_lines), "write into the pipe");
    ::dup2(ends[0], 0);
    ::close(ends[0]);

    Channel& in = console_input();
    f.expect(!in.seekable, "a pipe is not seekable");
    Field field = make_field(200);
    int status = 99;
    read_record(in, field, &status);
    f.expect(status == 0 && field == padded("first", 200), "first record");
    char rest[64];
    // The writing end is still open, so if the channel had taken the second line as well, this
    // read would wait for data instead of returning a short count.
    ssize_t got = ::read(0, rest, sizeof rest);  // the pipe holds only what is left
    f.expect(got == 7 && std::string(rest, 7) == "second\n",
             "the second line stays in the pipe: " + std::string(rest, got > 0 ? got : 0));

    // Taken apart below in this order: the empty line by a skip, "next" by a direct read, "a" by a
    // free-form fetch, the mark by a plain one, and "last", which ends with the closed pipe
    // instead of an LF.
    const std::string more = "\nnext\na\r\r\n\x1A\r\nlast";
    f.expect(put(ends[1], more), "write into the pipe");
    ::close(ends[1]);
    skip_record(in);  // the empty line
    // Exactly the five bytes of "next" and its LF, so the channel goes on at the "a" line.
    got = ::read(0, rest, 5);
    f.expect(got == 5 && std::string(rest, 5) == "next\n", "skip took exactly one line");
    std::string record;
    f.expect(fetch_record(in, record, true) == Fetch::record && record == "a",
             "free-form fetch drops both CRs");
    f.expect(fetch_record(in, record, false) == Fetch::end_of_file, "Ctrl-Z mark");
    read_record(in, field, &status);
    f.expect(status == 0 && field == padded("last", 200), "last line without LF");
    read_record(in, field, &status);
    f.expect(status == -1 && field == padded("last", 200), "closed pipe is end of file");
    RunStop stop = fatal_stop_of([&] { skip_record(in); });
    f.expect(stop.number == 24 &&
                 stop.report ==
                     "quindrelax: severe (24): end-of-file during read, unit -4, file CONIN$\n",
             "skip at the end: " + stop.report);
    return f.finish();
  });
  EXPECT_EQ(end.status, 0) << end.error;
}

TEST(ConsoleInput, APipeLineLongerThanThePipeHoldsIsTakenWholeAndNoMore) {
  ChildEnd end = run_in_child([] {
    Findings f;
    int ends[2];
    if (::pipe(ends) != 0) return 3;
    ::dup2(ends[0], 0);
    ::close(ends[0]);
    // A line of 300000 bytes arrives in pieces of 7001, the second line
    // together with the line's last piece: every look at the pipe finds part
    // of the line, and the last one the LF with more behind it.
    std::string line;
    for (int i = 0; i < 300000; ++i) line += static_cast<char>('a' + i % 26);
    const std::string bytes = line + "\r\nsecond\n";
    // The writer needs a thread of its own: the line is longer than a pipe holds by default, so
    // writing all of it before the first read would wait forever.
    std::thread writer([&] {
      // 300009 bytes make 42 full pieces and one of 5967. That last piece holds the final 5958
      // letters, the CR LF and the seven bytes of the second line, so the LF arrives together with
      // bytes that must stay behind.
      for (std::size_t at = 0; at < bytes.size(); at += 7001) {
        if (!put(ends[1], bytes.substr(at, 7001))) return;
      }
    });
    Channel& in = console_input();
    std::string record;
    f.expect(fetch_record(in, record, false) == Fetch::record, "the long line is a record");
    f.expect(record == line, "the whole line, without CR: " + std::to_string(record.size()));
    // The writer uses ends[1], so it has to finish before that end is closed. The close in turn
    // lets read_rest see an end of file instead of waiting for more.
    writer.join();
    ::close(ends[1]);
    f.expect(read_rest(0) == "second\n", "the second line stays in the pipe");
    return f.finish();
  });
  EXPECT_EQ(end.status, 0) << end.error;
}

TEST(ConsoleInput, ASocketIsReadByteByByteAndNotPastTheLineFeed) {
  ChildEnd end = run_in_child([] {
    Findings f;
    int ends[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, ends) != 0) return 3;
    // Shutting down the sending side after this lets the last line, which has no LF, end at the
    // end of the data while ends[1] itself stays open.
    f.expect(put(ends[1], "one\r\ntwo\nthree"), "write into the socket");
    ::shutdown(ends[1], SHUT_WR);
    ::dup2(ends[0], 0);
    ::close(ends[0]);
    Channel& in = console_input();
    Field field = make_field(10);
    int status = 99;
    read_record(in, field, &status);
    f.expect(status == 0 && field == padded("one", 10), "first record");
    char rest[16];
    const ssize_t got = ::read(0, rest, 4);
    f.expect(got == 4 && std::string(rest, 4) == "two\n", "the second line is left");
    read_record(in, field, &status);
    f.expect(status == 0 && field == padded("three", 10), "last line without LF");
    read_record(in, field, &status);
    f.expect(status == -1, "end of the socket's data is end of file");
    return f.finish();
  });
  EXPECT_EQ(end.status, 0) << end.error;
}

// ---------------------------------------------------------------------------
// Interrupted calls. A signal whose handler is installed without SA_RESTART
// makes a read or write that waits on a pipe fail with EINTR; the services
// call it again, and the record still arrives whole.

volatile std::sig_atomic_t interruptions = 0;
void count_interruption(int) {
  // The handler does no more than count, and the count is a volatile sig_atomic_t, which a handler
  // may write. The helper thread watches it to learn that a signal has arrived.
  interruptions = interruptions + 1;
}

std::string syscall_file(pid_t tid) {
  return "/proc/self/task/" + std::to_string(tid) + "/syscall";
}

// True when thread tid waits in a system call whose first argument is fd.
// The file reads "running" while the thread runs, otherwise the call number
// and its arguments: "0 0x0 0x7f..." is read(0, ...).
bool waits_on(pid_t tid, int fd) {
  const std::string line = read_file(syscall_file(tid));
  std::size_t blank = line.find(' ');
  // "running" has no blank, so a thread that is not waiting ends here with false.
  if (line == "<missing>" || blank == std::string::npos) return false;
  // Base 16 accepts the 0x prefix, so "0 0x1 ..." gives 1. The call number is not looked at, which
  // lets one test serve for reads, writes and other calls on a descriptor. The prefix check is
  // needed because strtol returns 0 for text that is no number, which would pass for descriptor 0.
  return std::strtol(line.c_str() + blank + 1, nullptr, 16) == fd &&
         line.compare(blank + 1, 2, "0x") == 0;
}

bool wait_until_waiting_on(pid_t tid, int fd) {
  // 5000 looks a millisecond apart make a limit of about five seconds or a little more, after
  // which a step that did not happen is reported instead of hanging the test.
  for (int i = 0; i < 5000; ++i) {
    if (waits_on(tid, fd)) return true;
    ::usleep(1000);
  }
  return false;
}

bool wait_for_interruptions(int n) {
  for (int i = 0; i < 5000 && interruptions < n; ++i) ::usleep(1000);
  return interruptions >= n;
}

// Bytes waiting in a pipe, seen from its reading end.
int waiting_bytes(int fd) {
  int n = -1;
  return ::ioctl(fd, FIONREAD, &n) == 0 ? n : -1;
}

bool wait_until_waiting_bytes(int fd, int n) {
  for (int i = 0; i < 5000 && waiting_bytes(fd) != n; ++i) ::usleep(1000);
  return waiting_bytes(fd) == n;
}

// One read is interrupted while it waits for a line, on a pipe (which is
// looked into before it is read) or on a socket (which is read byte by
// byte); one write, of a record longer than the pipe holds, is interrupted
// twice: once before it moved a byte (EINTR) and once after it moved a
// pipe's worth (a short count). Runs in a child of its own; returns 0 when
// everything arrived whole.
int interrupted_read_and_write(bool socket_input) {
  Findings f;
  struct sigaction action {};
  action.sa_handler = count_interruption;
  sigemptyset(&action.sa_mask);
  action.sa_flags = 0;  // no SA_RESTART: the waiting call fails with EINTR
  if (::sigaction(SIGUSR1, &action, nullptr) != 0) return 3;
  int input[2];
  int output[2];
  if (socket_input ? ::socketpair(AF_UNIX, SOCK_STREAM, 0, input) != 0 : ::pipe(input) != 0) {
    return 3;
  }
  if (::pipe(output) != 0) return 3;
  ::dup2(input[0], 0);
  ::close(input[0]);
  // Standard output is a small pipe filled to the brim, so the next write waits.
  ::fcntl(output[1], F_SETPIPE_SZ, 4096);
  // The kernel may round the requested size up, so the real capacity is read back, and the lengths
  // below are derived from it.
  const int capacity = ::fcntl(output[1], F_GETPIPE_SZ);
  ::fcntl(output[1], F_SETFL, O_NONBLOCK);
  std::string filler;
  // The pipe is nonblocking while it is filled, so the first block that finds no room fails
  // instead of waiting. Writes this small go in whole or not at all; with 4096 bytes the filler is
  // eight blocks. Blocking mode is then restored, because the tested write has to wait.
  const std::string block(512, 'f');
  while (::write(output[1], block.data(), block.size()) > 0) filler += block;
  ::fcntl(output[1], F_SETFL, 0);
  ::dup2(output[1], 1);
  ::close(output[1]);

  // The thread is needed under two names: its kernel id to find it under /proc, and its pthread
  // handle to send it the signal. Both have to be taken here, before the helper starts, as the
  // helper would get its own.
  const pid_t main_tid = static_cast<pid_t>(::gettid());
  const pthread_t main_thread = ::pthread_self();
  std::string record;
  // More than two pipefuls, 8292 bytes for a capacity of 4096. Once the filler is drained, one
  // pipeful goes in and more is left over, so the write has moved a part and still waits.
  for (int i = 0; i < 2 * capacity + 100; ++i) record += static_cast<char>('a' + i % 26);
  const std::string expected_output = filler + record + "\r\n";
  std::string steps_missed;
  // A missed step is noted and the helper carries on, so the main thread still gets its input and
  // has its output drained and does not wait forever.
  auto step = [&](bool done, const char* what) {
    if (!done) steps_missed += std::string(" ") + what + ";";
  };
  std::string drained;
  // The size is the total to have been drained so far, not an amount to add, so the second call
  // goes on where the first one ended.
  auto drain = [&](std::size_t size) {
    char chunk[4096];
    while (drained.size() < size) {
      pollfd ready{output[0], POLLIN, 0};
      if (::poll(&ready, 1, 5000) != 1) break;  // the rest never came
      // Reading no more than is missing keeps the first drain from taking bytes of the record
      // along with the filler. The step after it expects exactly one pipeful of the record to be
      // waiting.
      ssize_t got = ::read(output[0], chunk, std::min(sizeof chunk, size - drained.size()));
      if (got <= 0) break;
      drained.append(chunk, static_cast<std::size_t>(got));
    }
  };
  // The helper plays the other side while the main thread sits in read_record and then
  // write_record. It sends a signal only after it has seen the thread waiting on the descriptor; a
  // signal that came earlier would run the handler without interrupting the call.
  std::thread helper([&] {
    step(wait_until_waiting_on(main_tid, 0), "read waits");
    ::pthread_kill(main_thread, SIGUSR1);
    step(wait_for_interruptions(1), "read interrupted");
    // Waiting on the descriptor again shows that the interrupted call was repeated and not
    // reported as an end of file or an error.
    step(wait_until_waiting_on(main_tid, 0), "read waits again");
    put(input[1], "answer line\r\n");
    step(wait_until_waiting_on(main_tid, 1), "write waits on the full pipe");
    ::pthread_kill(main_thread, SIGUSR1);
    step(wait_for_interruptions(2), "write interrupted before moving a byte");
    step(wait_until_waiting_on(main_tid, 1), "write waits again");
    // Takes the filler and nothing else, which leaves room for one pipeful of the record.
    drain(filler.size());
    step(wait_until_waiting_bytes(output[0], capacity), "write fills the pipe with a part");
    // The pipe is full and the write has not returned, so the next signal makes it return a short
    // count instead of EINTR. The services must then go on behind the part already moved.
    step(waits_on(main_tid, 1), "write waits with the rest");
    ::pthread_kill(main_thread, SIGUSR1);
    step(wait_for_interruptions(3), "write interrupted after moving a part");
    drain(expected_output.size());
  });

  Field field = make_field(200);
  int status = 99;
  read_record(console_input(), field, &status);
  f.expect(status == 0, "read status " + std::to_string(status));
  f.expect(field == padded("answer line", 200), "record read: " + shown(field));
  write_record(console_output(), record);
  // The helper writes steps_missed and drained without a lock, so both may be read only after it
  // has ended.
  helper.join();
  f.expect(steps_missed.empty(), "steps that did not happen:" + steps_missed);
  f.expect(interruptions == 3, "interruptions: " + std::to_string(interruptions));
  // A repeated or lost part would change this text. The record follows the filler directly and is
  // closed by a single CR LF, although it was written in several calls.
  f.expect(drained == expected_output, "output of " + std::to_string(drained.size()) +
                                           " bytes, expected " +
                                           std::to_string(expected_output.size()));
  return f.finish();
}

TEST(InterruptedCalls, AReadAndAWriteAreContinuedAndTheRecordsArriveWhole) {
  // Some kernels do not offer this file, and without it the helper cannot tell when to send its
  // signals. The process id serves as the thread id here because the first thread of a process has
  // the same number.
  if (::access(syscall_file(static_cast<pid_t>(::getpid())).c_str(), R_OK) != 0) {
    GTEST_SKIP() << "no " << syscall_file(::getpid()) << " to see where a thread waits";
  }
  for (const bool socket_input : {false, true}) {
    // A child for each kind of input, because the console channel, the signal handler, the count
    // of interruptions and descriptors 0 and 1 all belong to the process.
    ChildEnd end = run_in_child([=] { return interrupted_read_and_write(socket_input); });
    EXPECT_EQ(end.status, 0) << (socket_input ? "input from a socket: " : "input from a pipe: ")
                             << end.error;
  }
}

// ---------------------------------------------------------------------------
// File names, existence and the open modes

class FileNames : public InFolder {};

TEST_F(FileNames, PreparationCutsTrimsAndResolves) {
  // The folder, one slash and the name make up the path: a folder of 20 characters leaves 239 for
  // the name.
  const std::size_t room = 260 - folder.size() - 1;  // name length of a 260-character path
  const std::string fits(room, 'n');
  const std::string too_long(room + 1, 'n');
  // Blanks at both ends are cut and a NUL ends the name; tabs, quotes and backslashes are part of
  // it, and "." and ".." are not resolved. A name with a question mark, or one whose path would
  // exceed 260 characters, stays as typed apart from the cutting, while one with an asterisk still
  // gets the folder in front.
  struct Case {
    std::string field;
    std::string expected;
  } cases[] = {
      {"mol.gjf", absolute("mol.gjf")},
      {"  mol.gjf  ", absolute("mol.gjf")},
      {padded("mol.gjf", 200), absolute("mol.gjf")},
      {"mol.gjf\0  junk"s, absolute("mol.gjf")},
      {"  my mol.gjf ", absolute("my mol.gjf")},
      {"\tmol.gjf\t", absolute("\tmol.gjf\t")},
      {"\"mol.gjf\"", absolute("\"mol.gjf\"")},
      {"./sub/../mol.gjf", absolute("./sub/../mol.gjf")},
      {"C:\\tebu\\karosi.gjf", absolute("C:\\tebu\\karosi.gjf")},
      {"CON", absolute("CON")},
      {"/etc/hosts", "/etc/hosts"},
      {"  /a//b/./c  ", "/a//b/./c"},
      {"a*b", absolute("a*b")},
      {"a?b", "a?b"},
      {"  dir/a?b  ", "dir/a?b"},
      {"/x/a?b", "/x/a?b"},
      {fits, absolute(fits)},
      {"  " + too_long + "  ", too_long},
      {"", ""},
      {std::string(200, ' '), ""},
      {"\0mol.gjf"s, ""},
      {"   \0mol.gjf"s, ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(prepare_file_name(c.field), c.expected) << shown(c.field);
  }
  // Checks the table itself: the name that just fits really forms a path of 260 characters.
  EXPECT_EQ(absolute(fits).size(), 260u);
}

// The root folder already ends in its slash: a name there gets no second
// one, and the 260-character rule counts the path that is really formed. A
// child process of its own, so that this process keeps its folder.
TEST(FileNamesInTheRootFolder, OneSlashBeforeTheName) {
  ChildEnd end = run_in_child([] {
    Findings f;
    if (::chdir("/") != 0) return 3;
    const std::string fits(259, 'n');      // "/" and 259: 260 characters
    const std::string too_long(260, 'n');  // 261: the name stays as typed
    struct Case {
      std::string field;
      std::string expected;
    } cases[] = {
        {"mol.gjf", "/mol.gjf"},      {"  mol.gjf  ", "/mol.gjf"}, {"sub/x.gjf", "/sub/x.gjf"},
        {"/etc/hosts", "/etc/hosts"}, {fits, "/" + fits},          {too_long, too_long},
    };
    for (const Case& c : cases) {
      const std::string got = prepare_file_name(c.field);
      f.expect(got == c.expected, "prepared " + shown(c.field) + " as " + shown(got));
    }
    // The file is expected to be missing, so the report of the failed open shows the name as it
    // was formed, with a single slash.
    const std::string missing = "quindrelax-no-such-file.gjf";
    RunStop stop = fatal_stop_of([&] { open_existing(UNIT_SYSTEM_FILE, missing); });
    f.expect(
        stop.report == "quindrelax: severe (29): file not found, unit 10, file /" + missing + "\n",
        "report: " + stop.report);
    return f.finish();
  });
  EXPECT_EQ(end.status, 0) << end.error;
}

TEST_F(FileNames, ExistenceTest) {
  write_file("mol.gjf", "x\n");
  write_file("a*b", "x\n");
  write_file("a?b", "x\n");
  ASSERT_EQ(::mkdir("sub", 0755), 0);
  write_file("sub/inner.gjf", "x\n");
  // Only a regular name that leads to a file is found. Folders are not, nor are "a*b" and "a?b",
  // although files of those names lie on the disk: the characters * and ? rule a name out before
  // the disk matters, and "mo*.gjf" is not matched against mol.gjf.
  struct Case {
    std::string field;
    bool found;
  } cases[] = {
      {"mol.gjf", true},
      {"  mol.gjf  ", true},
      {padded("mol.gjf", 200), true},
      {"mol.gjf\0zz"s, true},
      {absolute("mol.gjf"), true},
      {"./mol.gjf", true},
      {"sub/../mol.gjf", true},
      {"sub/inner.gjf", true},
      {"\"mol.gjf\"", false},
      {"\tmol.gjf", false},
      {"sub", false},
      {"sub/", false},
      {absolute("sub"), false},
      {"", false},
      {std::string(200, ' '), false},
      {"a*b", false},
      {"a?b", false},
      {"mo*.gjf", false},
      {"missing.gjf", false},
      {"mol.gjf/x", false},
  };
  for (const Case& c : cases) EXPECT_EQ(file_exists(c.field), c.found) << shown(c.field);
}

// An open that must fail: the mode, the unit and the name field, the error
// number and its message as the report shows it.
struct OpenCase {
  Mode mode;
  int unit;
  std::string field;
  int number;
  // Only the part behind the number; expected_report adds the head and the line end.
  std::string report;
};

std::string expected_report(const OpenCase& c) {
  return "quindrelax: severe (" + std::to_string(c.number) + "): " + c.report + "\n";
}

TEST_F(FileNames, OpenErrorsByCause) {
  write_file("mol.gjf", "x\n");
  write_file("a*b", "x\n");
  ASSERT_EQ(::mkdir("sub", 0755), 0);
  const std::string long_name(300, 'n');
  // 29 covers a missing file, a missing folder and a file used as a folder; 9 is given for a
  // folder itself. 43 depends on the form of the name alone, as "a*b" shows, which exists. The
  // reports give the prepared name, so " a?b " appears without its blanks and without a folder.
  const OpenCase cases[] = {
      {Mode::existing, 10, "missing.gjf", 29,
       "file not found, unit 10, file " + absolute("missing.gjf")},
      {Mode::existing, 10, "  nofolder/x.gjf  ", 29,
       "file not found, unit 10, file " + absolute("nofolder/x.gjf")},
      {Mode::replace, 11, "nofolder/x.gjf", 29,
       "file not found, unit 11, file " + absolute("nofolder/x.gjf")},
      {Mode::existing, 10, "mol.gjf/x", 29,
       "file not found, unit 10, file " + absolute("mol.gjf/x")},
      {Mode::existing, 10, "\"mol.gjf\"", 29,
       "file not found, unit 10, file " + absolute("\"mol.gjf\"")},
      {Mode::existing, 10, "sub", 9,
       "permission to access file denied, unit 10, file " + absolute("sub")},
      {Mode::replace, 11, "sub", 9,
       "permission to access file denied, unit 11, file " + absolute("sub")},
      {Mode::existing, 10, "/", 9, "permission to access file denied, unit 10, file /"},
      {Mode::existing, 11, "a*b", 43,
       "file name specification error, unit 11, file " + absolute("a*b")},
      {Mode::replace, 11, "frag*.gjf", 43,
       "file name specification error, unit 11, file " + absolute("frag*.gjf")},
      {Mode::existing, 10, " a?b ", 43, "file name specification error, unit 10, file a?b"},
      {Mode::existing, 10, long_name, 43,
       "file name specification error, unit 10, file " + long_name},
      {Mode::replace, 11, long_name, 43,
       "file name specification error, unit 11, file " + long_name},
  };
  for (const OpenCase& c : cases) {
    SCOPED_TRACE(shown(c.field));
    RunStop stop = fatal_stop_of([&] { open_in(c.mode, c.unit, c.field); });
    EXPECT_EQ(stop.number, c.number);
    EXPECT_EQ(stop.report, expected_report(c));
    // A failed open must not leave the unit marked as open, in either mode.
    EXPECT_FALSE(file_unit(c.unit).is_open);
  }
  EXPECT_FALSE(exists("missing.gjf")) << "existing-file mode creates nothing";
  EXPECT_FALSE(exists("frag*.gjf")) << "a malformed name creates nothing";
  EXPECT_FALSE(exists(long_name));
}

TEST_F(FileNames, ReplaceModeLeavesOnlyTheNewRecords) {
  write_file("frag_0001.gjf", "old 1\r\nold 2\r\nold 3 is longer\r\n");
  open_replace(UNIT_FRAGMENT_FILE, "frag_0001.gjf");
  EXPECT_TRUE(file_unit(UNIT_FRAGMENT_FILE).may_write);
  write_record(file_unit(UNIT_FRAGMENT_FILE), "new");
  close_file(file_unit(UNIT_FRAGMENT_FILE));
  // The old file was longer than the new record, so leftovers of it would show here.
  EXPECT_EQ(read_file("frag_0001.gjf"), "new\r\n");

  open_replace(UNIT_FRAGMENT_FILE, "  frag_0002.gjf ");  // created
  EXPECT_EQ(file_unit(UNIT_FRAGMENT_FILE).name, absolute("frag_0002.gjf"));
  close_file(file_unit(UNIT_FRAGMENT_FILE));
  EXPECT_EQ(read_file("frag_0002.gjf"), "");
}

// A fragment file is never written through a symbolic link, nor when it is
// a file the run has read under another name; both are refused before
// anything is emptied. A file read that has gone from its name is no input.
TEST_F(FileNames, ReplaceModeRefusesLinksAndTheFilesRead) {
  write_file("mol.gjf", "atoms\r\n");
  write_file("template.gjf", "[GEOMETRY]\r\n");
  ASSERT_EQ(::mkdir("sub", 0755), 0);
  ASSERT_EQ(::symlink("template.gjf", "to_template.gjf"), 0);
  ASSERT_EQ(::symlink("nowhere.gjf", "dangling.gjf"), 0);
  ASSERT_EQ(::symlink("sub", "to_folder.gjf"), 0);
  // Hard links are further names of the same file, so an input can be recognised only by the file
  // itself and not by comparing names.
  ASSERT_EQ(::link("mol.gjf", "same_as_mol.gjf"), 0);
  ASSERT_EQ(::link("template.gjf", "same_as_template.gjf"), 0);
  // Opened and closed again: a file that was read stays protected after its unit is closed, as the
  // refusals of mol.gjf and same_as_mol.gjf below show.
  open_existing(UNIT_SYSTEM_FILE, "mol.gjf");
  close_file(file_unit(UNIT_SYSTEM_FILE));
  open_existing(UNIT_SYSTEM_FILE, "template.gjf");  // still open, as while writing
  // The first three are refused as symbolic links, wherever they lead, and the others as inputs of
  // the run, under their own name or another one.
  for (const char* name : {"to_template.gjf", "dangling.gjf", "to_folder.gjf", "same_as_mol.gjf",
                           "same_as_template.gjf", "mol.gjf"}) {
    SCOPED_TRACE(name);
    RunStop stop = fatal_stop_of([&] { open_replace(UNIT_FRAGMENT_FILE, name); });
    EXPECT_EQ(stop.number, 30);
    EXPECT_EQ(stop.report, report_line(30, {11, absolute(name)}) + "\n");
    open_existing(UNIT_SYSTEM_FILE, "template.gjf");  // the stop closed it
  }
  close_all_files();
  // The refusal has to come before the file is emptied; a check made after a truncating open would
  // still give error 30 but lose the content.
  EXPECT_EQ(read_file("mol.gjf"), "atoms\r\n");
  EXPECT_EQ(read_file("template.gjf"), "[GEOMETRY]\r\n");
  EXPECT_FALSE(exists("nowhere.gjf"));
  // The data lives on under the hard link, but the name that was read is gone. The same open that
  // was refused above now succeeds and empties the file.
  ASSERT_EQ(::unlink("mol.gjf"), 0);
  open_replace(UNIT_FRAGMENT_FILE, "same_as_mol.gjf");
  close_file(file_unit(UNIT_FRAGMENT_FILE));
  EXPECT_EQ(read_file("same_as_mol.gjf"), "");
}

TEST_F(FileNames, OpenedFilesCloseAndStayOnDisk) {
  write_file("mol.gjf", "x\n");
  open_existing(UNIT_SYSTEM_FILE, "mol.gjf");
  open_replace(UNIT_FRAGMENT_FILE, "frag.gjf");
  EXPECT_TRUE(file_unit(UNIT_SYSTEM_FILE).is_open);
  EXPECT_TRUE(file_unit(UNIT_FRAGMENT_FILE).is_open);
  EXPECT_EQ(file_unit(UNIT_SYSTEM_FILE).unit, 10);
  EXPECT_EQ(file_unit(UNIT_FRAGMENT_FILE).unit, 11);
  close_all_files();
  EXPECT_FALSE(file_unit(UNIT_SYSTEM_FILE).is_open);
  EXPECT_FALSE(file_unit(UNIT_FRAGMENT_FILE).is_open);
  EXPECT_TRUE(exists("mol.gjf"));
  EXPECT_TRUE(exists("frag.gjf"));
  close_file(file_unit(UNIT_SYSTEM_FILE));  // closing a closed unit does nothing
  EXPECT_FALSE(file_unit(UNIT_SYSTEM_FILE).is_open);
}

// Permission failures, tested by an unprivileged child so that they hold
// when the tests run as root.
TEST_F(FileNames, PermissionFailuresOfAnUnprivilegedUser) {
  write_file("ro.gjf", "keep\r\n");
  ASSERT_EQ(::chmod("ro.gjf", 0444), 0);
  write_file("secret.gjf", "hidden\n");
  ASSERT_EQ(::chmod("secret.gjf", 0000), 0);
  ASSERT_EQ(::mkdir("locked", 0755), 0);
  write_file("locked/inside.gjf", "in\n");
  // Locked only after inside.gjf has been written. Mode 0555 still lets names in the folder be
  // looked up and files be read, but no new file can be created there.
  ASSERT_EQ(::chmod("locked", 0555), 0);
  const std::string dir = folder;

  ChildEnd end = run_in_child([&] {
    Findings f;
    if (!become_unprivileged()) {
      f.expect(false, "cannot drop privileges: " + std::string(std::strerror(errno)));
      return f.finish();
    }
    auto absolute_name = [&](const std::string& name) { return dir + "/" + name; };
    // Replacing a read-only file is reported as a write error, 38, while creating a file in an
    // unwritable folder and reading an unreadable file are refused access, 9.
    const OpenCase cases[] = {
        {Mode::replace, 11, "ro.gjf", 38,
         "error during write, unit 11, file " + absolute_name("ro.gjf")},
        {Mode::replace, 11, "locked/frag_0001.gjf", 9,
         "permission to access file denied, unit 11, file " +
             absolute_name("locked/frag_0001.gjf")},
        {Mode::existing, 10, "secret.gjf", 9,
         "permission to access file denied, unit 10, file " + absolute_name("secret.gjf")},
    };
    for (const OpenCase& c : cases) {
      RunStop stop = fatal_stop_of([&] { open_in(c.mode, c.unit, c.field); });
      f.expect(stop.number == c.number, c.field + ": number " + std::to_string(stop.number));
      f.expect(stop.report == expected_report(c), c.field + ": report " + stop.report);
    }
    // A read-only file opens in existing-file mode for reading only.
    RunStop stop = fatal_stop_of([&] { open_existing(UNIT_SYSTEM_FILE, "ro.gjf"); });
    f.expect(stop.number == -1, "ro.gjf opens: " + stop.report);
    // The unit records that it cannot be written, though the open itself counts as a success.
    f.expect(!file_unit(UNIT_SYSTEM_FILE).may_write, "ro.gjf is read only");
    Field field = make_field(10);
    int status = 99;
    read_record(file_unit(UNIT_SYSTEM_FILE), field, &status);
    f.expect(status == 0 && field == padded("keep", 10), "ro.gjf reads");
    // A file inside an unwritable folder can still be opened and read.
    stop = fatal_stop_of([&] { open_existing(UNIT_SYSTEM_FILE, "locked/inside.gjf"); });
    f.expect(stop.number == -1, "locked/inside.gjf opens: " + stop.report);
    return f.finish();
  });
  EXPECT_EQ(end.status, 0) << end.error;
  // Checked by the parent after the child has ended: the refused replace must not have touched the
  // content.
  EXPECT_EQ(read_file("ro.gjf"), "keep\r\n") << "a read-only file is not emptied";
  EXPECT_FALSE(exists("locked/frag_0001.gjf"));
}

}  // namespace
