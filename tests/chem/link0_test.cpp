// The Link 0 lines that name a file, as check and write both read them: the
// key in any case, blanks before the "%" and around the "=".
#include <gtest/gtest.h>

#include "chem/link0.h"

using namespace quindrelax;

namespace {

// Runs single lines through read_link0_line and compares the kind, the checkpoint flag and the two
// text parts with a table of cases. A line that is recognised splits at its "=", and a line of
// kind none gives no checkpoint and two empty parts.
struct LineCase {
  const char* text;
  Link0Line::Kind kind;
  // True for the %chk cases alone: %OldChk and %SChk also name checkpoint files but leave it
  // false.
  bool checkpoint;
  // Runs through the "=" with leading blanks and the key's case kept: "  %CHK = water.chk  " gives
  // "  %CHK =" here and "water.chk" as the value, without the blanks around it.
  const char* head;
  const char* value;
};

TEST(Link0Lines, TheFilesAJobWritesAndTheCheckpointItReads) {
  const LineCase cases[] = {
      {"%chk=water.chk", Link0Line::written, true, "%chk=", "water.chk"},
      {"%Chk=water.chk", Link0Line::written, true, "%Chk=", "water.chk"},
      {"  %CHK = water.chk  ", Link0Line::written, true, "  %CHK =", "water.chk"},
      {"\t%chk=\twater.chk", Link0Line::written, true, "\t%chk=", "water.chk"},
      {"%chk=", Link0Line::written, true, "%chk=", ""},
      {"%RWF=/scratch/,60GB", Link0Line::written, false, "%RWF=", "/scratch/,60GB"},
      {"%SChk=saved.chk", Link0Line::written, false, "%SChk=", "saved.chk"},
      {"%int=a.int", Link0Line::written, false, "%int=", "a.int"},
      {"%D2E=a.d2e", Link0Line::written, false, "%D2E=", "a.d2e"},
      {"%OldChk=earlier.chk", Link0Line::old_checkpoint, false, "%OldChk=", "earlier.chk"},
      {"%chkx=water.chk", Link0Line::none, false, "", ""},
      {"% chk=water.chk", Link0Line::none, false, "", ""},
      {"%chk", Link0Line::none, false, "", ""},
      {"%mem=8GB", Link0Line::none, false, "", ""},
      {"%nprocshared=4", Link0Line::none, false, "", ""},
      {"#p b3lyp/6-31g(d) %chk=x", Link0Line::none, false, "", ""},
      {"", Link0Line::none, false, "", ""},
  };
  for (const LineCase& c : cases) {
    SCOPED_TRACE(c.text);
    const Link0Line l = read_link0_line(c.text);
    EXPECT_EQ(l.kind, c.kind);
    EXPECT_EQ(l.checkpoint, c.checkpoint);
    EXPECT_EQ(l.head, c.head);
    EXPECT_EQ(l.value, c.value);
  }
}

}  // namespace
