// The format of a structure file from its bytes, its name deciding only
// where they do not.
#include <gtest/gtest.h>

#include <string>

#include "chem/structure.h"

using namespace quindrelax;

namespace {

TEST(DetectFormat, ByContentFirst) {
  struct {
    const char* name;
    const char* text;
    StructureFormat format;
  } cases[] = {
      {"a.gjf", "3\nwater\nO 0 0 0\n", StructureFormat::xyz},
      {"a", "  12\n\n", StructureFormat::xyz},
      {"a.txt", "HEADER    PROTEIN\nATOM      1  N   ALA A   1\n", StructureFormat::pdb},
      {"a.gjf", "ATOM      1  N   ALA A   1       1.000   2.000   3.000\n", StructureFormat::pdb},
      {"a", "REMARK   1 made by hand\n", StructureFormat::pdb},
      {"a", "CRYST1   25.000\n", StructureFormat::pdb},
      {"a.xyz", " Entering Gaussian System, Link 0=g16\n", StructureFormat::gaussian_log},
      {"a", "queue banner\n Copyright (c) 1988-2019, Gaussian, Inc.  All Rights Reserved.\n",
       StructureFormat::gaussian_log},
      {"a.xyz", "%chk=a.chk\n#p hf\n\nt\n\n0 1\nH 0 0 0\n\n", StructureFormat::gaussian_input},
      {"a.pdb", "#p hf\n\nt\n\n0 1\nH 0 0 0\n\n", StructureFormat::gaussian_input},
      // A title that names the program is a title still.
      {"a.log", "#p hf\n\nfrom Gaussian, Inc.\n\n0 1\nH 0 0 0\n\n",
       StructureFormat::gaussian_input},
      // The bytes do not tell: the name does.
      {"a.xyz", "water\n", StructureFormat::xyz},
      {"a.PDB", "water\n", StructureFormat::pdb},
      {"a.ent", "", StructureFormat::pdb},
      {"a.log", "cut short\n", StructureFormat::gaussian_log},
      {"a.out", "", StructureFormat::gaussian_log},
      {"a.com", "title first\n", StructureFormat::gaussian_input},
      {"a", "", StructureFormat::gaussian_input},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.name) + ": " + c.text);
    EXPECT_EQ(detect_format(c.name, c.text), c.format);
  }
}

}  // namespace
