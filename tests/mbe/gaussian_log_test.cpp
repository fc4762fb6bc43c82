// The reading of Gaussian output: steps, terminations, energies and echoes,
// on small texts laid out as Gaussian lays them out.
#include "mbe/folder/gaussian_log.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>

#include "../support/temp_folder.h"
#include "mbe/folder/bounded_read.h"

using namespace quindrelax;

namespace {

const char* const NORMAL = " Normal termination of Gaussian 16 at Wed Apr  4 10:16:45 2018.\n";

TEST(GaussianNumber, ReadsFortranAndPlainNotation) {
  struct Case {
    const char* text;
    bool ok;
    double value;
  };
  const Case cases[] = {
      {"-0.75002282127453D+02", true, -75.002282127453},
      {"-0.75002282127453d+02", true, -75.002282127453},
      {"-0.3795333610D-01", true, -0.03795333610},
      {"-74.9643287914", true, -74.9643287914},
      {"+1.5E+00", true, 1.5},
      {"1.0e-3", true, 0.001},
      {"**********", false, 0},
      {"-75.0\\RMSD", false, 0},
      {"", false, 0},
      {"1D+999", false, 0},
      // A decimal number with at most one sign, one point, digits on a side
      // of it, and an exponent with digits.
      {"+-76", false, 0},
      {"-+76", false, 0},
      {"--76", false, 0},
      {"++76", false, 0},
      {"1..2", false, 0},
      {"1.2.3", false, 0},
      {"76D", false, 0},
      {"76E+", false, 0},
      {"D+02", false, 0},
      {".", false, 0},
      {"-", false, 0},
      {"inf", false, 0},
      {"-infinity", false, 0},
      {"nan", false, 0},
      {"0x1p3", false, 0},
      {"1,5", false, 0},
      {" -76", false, 0},
      {"-76.", true, -76},
      {"-.5", true, -0.5},
      {"+76", true, 76},
      {"1.7e308", true, 1.7e308},
      {"1e-400", true, 0},  // too small for a double: its zero
      // One sign at most, and no infinity.
      {"+-1.5", false, 0},
      {"++1.5", false, 0},
      {"+", false, 0},
      {"+Infinity", false, 0},
      {"+.5D0", true, 0.5},
  };
  for (const Case& c : cases) {
    std::optional<double> v = gaussian_number(c.text);
    EXPECT_EQ(v.has_value(), c.ok) << c.text;
    if (c.ok && v) {
      EXPECT_EQ(*v, c.value) << c.text;  // exact: the same rounding as the literal
    }
  }
}

TEST(GaussianNumber, BeyondTheRangeOfADoubleIsToldApart) {
  struct Case {
    const char* text;
    NumberText kind;
    double value;
  };
  const Case cases[] = {
      {"-0.17976931D+310", NumberText::beyond_range, -HUGE_VAL},
      {"-0.17976931D+309", NumberText::number, -0.17976931e309},  // within, near the largest
      {"1e999", NumberText::beyond_range, HUGE_VAL},
      {"-1e-999", NumberText::number, -0.0},
      {"-76.5", NumberText::number, -76.5},
      {"+-76", NumberText::not_a_number, 0},
      {"********", NumberText::not_a_number, 0},
  };
  for (const Case& c : cases) {
    double value = 0;
    EXPECT_EQ(read_gaussian_number(c.text, value), c.kind) << c.text;
    if (c.kind != NumberText::not_a_number) {
      EXPECT_EQ(value, c.value) << c.text;
    }
  }
}

// The last value printed is the value, for every kind: asterisks after a
// number leave no value (Gaussian could not print the last one).
TEST(GaussianLog, AsterisksAfterAValueLeaveNone) {
  struct Case {
    const char* name;
    std::string lines;
    const char* kind;
  };
  const Case cases[] = {
      {"scf",
       " SCF Done:  E(RHF) =  -74.9643287914     A.U. after    7 cycles\n"
       " SCF Done:  E(RHF) = ****************     A.U. after  129 cycles\n",
       "scf"},
      {"mp2",
       " E2 =    -0.3795333610D-01 EUMP2 =    -0.75002282127453D+02\n"
       " E2 =    -0.3795333610D-01 EUMP2 = ************************\n",
       "mp2"},
      {"ccsd_t", " CCSD(T)= -0.75017760422D+02\n CCSD(T)= ******************\n", "ccsd(t)"},
      {"archive",
       " 1\\1\\GINC\\SP\\\\HF=-74.96\\MP2=-75.00\\\\@\n"
       "\n 1\\1\\GINC\\SP\\\\HF=-74.96\\MP2=***********\\\\@\n",
       "MP2"},
  };
  for (const Case& c : cases) {
    GaussianLog log = read_gaussian_log(c.lines + NORMAL);
    ASSERT_EQ(log.steps.size(), 1u) << c.name;
    EXPECT_FALSE(step_energy(log.steps[0], c.kind).has_value()) << c.name;
    // The first line alone has its value.
    const std::string first = c.lines.substr(0, c.lines.find('\n') + 1);
    EXPECT_TRUE(step_energy(read_gaussian_log(first + NORMAL).steps[0], c.kind).has_value())
        << c.name;
  }
}

// Values beyond the range of a double are kept as infinities, so that the
// job is refused with why, not summed.
TEST(GaussianLog, ValuesBeyondTheRangeAreInfinite) {
  GaussianLog log = read_gaussian_log(
      " SCF Done:  E(RHF) =  -0.17976931D+310     A.U. after    7 cycles\n"
      " E2 =    -0.3795333610D-01 EUMP2 =    -0.75002282127453D+999\n" +
      std::string(NORMAL));
  ASSERT_EQ(log.steps.size(), 1u);
  EXPECT_EQ(log.steps[0].scf, -HUGE_VAL);
  EXPECT_EQ(log.steps[0].mp2, -HUGE_VAL);
}

TEST(GaussianLog, ReadsTheEnergiesOfAStep) {
  const std::string text =
      " Charge =  0 Multiplicity = 1\n"
      " NAtoms=      3 NQM=        3 NQMF=       0 NMMI=      0 NMMIF=      0\n"
      " SCF Done:  E(RHF) =  -74.9000000000     A.U. after    5 cycles\n"
      " SCF Done:  E(RHF) =  -74.9643287914     A.U. after    7 cycles\n"
      " E2 =    -0.3795333610D-01 EUMP2 =    -0.75002282127453D+02\n"
      " CCSD(T)= -0.75017760422D+02\n"
      " NAtoms=    4 NActive=    4\n" +
      std::string(NORMAL);
  GaussianLog log = read_gaussian_log(text);
  ASSERT_EQ(log.steps.size(), 1u);
  const LogStep& s = log.steps[0];
  EXPECT_EQ(s.termination, Termination::normal);
  EXPECT_EQ(s.scf, -74.9643287914);  // the last one
  EXPECT_EQ(s.mp2, -75.002282127453);
  EXPECT_EQ(s.ccsd_t, -75.017760422);
  EXPECT_EQ(s.charge, 0);
  EXPECT_EQ(s.multiplicity, 1);
  EXPECT_EQ(s.atoms, 3);  // the first count
  EXPECT_TRUE(log_ends_normally(log));
}

TEST(GaussianLog, ElectronCountsAndPseudopotentials) {
  struct Case {
    std::string text;
    std::optional<long> alpha, beta;
    bool pseudopotentials;
  };
  const Case cases[] = {
      {"     5 alpha electrons        5 beta electrons\n", 5, 5, false},
      {"    35 alpha electrons       34 beta electrons\r\n", 35, 34, false},
      // The last of a step: a fragment guess prints its fragments' first.
      {"  3 alpha electrons  2 beta electrons\n 10 alpha electrons 10 beta electrons\n", 10, 10,
       false},
      {" ==========\n                                       Pseudopotential Parameters\n"
       "    26 alpha electrons       26 beta electrons\n",
       26, 26, true},
      {" alpha electrons and beta electrons\n", std::nullopt, std::nullopt, false},
      {" x 5 alpha electrons 5 beta electrons\n", std::nullopt, std::nullopt, false},
  };
  for (const Case& c : cases) {
    GaussianLog log = read_gaussian_log(c.text + NORMAL);
    ASSERT_EQ(log.steps.size(), 1u) << c.text;
    EXPECT_EQ(log.steps[0].alpha, c.alpha) << c.text;
    EXPECT_EQ(log.steps[0].beta, c.beta) << c.text;
    EXPECT_EQ(log.steps[0].pseudopotentials, c.pseudopotentials) << c.text;
  }
}

TEST(GaussianLog, CorrelatedEnergiesOfTheirLines) {
  const std::string text =
      " E2 =    -0.3795333610D-01 EUMP2 =    -0.75002282127453D+02\n"
      " E3=       -0.10518803D-01        EUMP3=      -0.75012800931D+02\n"
      " E4(DQ)=   -0.31002164D-02        UMP4(DQ)=   -0.75015901147D+02\n"
      " E4(SDQ)=  -0.32127249D-02        UMP4(SDQ)=  -0.75016013656D+02\n"
      " E4(SDTQ)= -0.32671217D-02        UMP4(SDTQ)= -0.75016068053D+02\n"
      " E2(B2PLYPD3) =    -0.1234567890D+00 E(B2PLYPD3) =    -0.76123456789D+02\n" +
      std::string(NORMAL);
  const LogStep s = read_gaussian_log(text).steps.at(0);
  EXPECT_EQ(step_energy(s, "mp2"), -75.002282127453);
  EXPECT_EQ(step_energy(s, "mp3"), -75.012800931);
  EXPECT_EQ(step_energy(s, "mp4(dq)"), -75.015901147);
  EXPECT_EQ(step_energy(s, "mp4(sdq)"), -75.016013656);
  EXPECT_EQ(step_energy(s, "mp4(sdtq)"), -75.016068053);
  EXPECT_EQ(step_energy(s, "double-hybrid"), -76.123456789);
}

// The log's precision: the unit of the last digit printed, of each energy
// line and of the archive's entries.
TEST(GaussianLog, TheUnitOfTheLastDigitPrinted) {
  struct Case {
    const char* text;
    double unit;
  };
  const Case cases[] = {
      {"-74.9643287914", 1e-10},
      {"-382.308266602", 1e-9},
      {"-0.75002282127453D+02", 1e-12},
      {"-0.75012800931D+02", 1e-9},
      {"-0.3795333610D-01", 1e-11},
      {"-75.0177604", 1e-7},
      {"+1.5E+00", 0.1},
      {"-76.", 1},
      {"-76", 1},
      {"76D3", 1000},
      {".5", 0.1},
      {"**********", 0},
      {"", 0},
      {"1D+999", 0},
  };
  for (const Case& c : cases) EXPECT_EQ(last_digit_unit(c.text), c.unit) << c.text;

  const std::string text =
      " SCF Done:  E(RHF) =  -74.9643287914     A.U. after    7 cycles\n"
      " E2 =    -0.3795333610D-01 EUMP2 =    -0.75002282127453D+02\n"
      " E3=       -0.10518803D-01        EUMP3=      -0.75012800931D+02\n"
      " CCSD(T)= -0.75017760422D+02\n"
      " CCSD(T)= ******************\n"
      " 1\\1\\GINC\\SP\\RCCSD(T)-FC\\STO-3G\\H2O1\\U\\D\\0\\\\#P\\\\W\\\\0,1\\O\\\\HF=-74.96432"
      "88\\CCSD=-75.01768\\\\@\n\n" +
      std::string(NORMAL);
  const LogStep s = read_gaussian_log(text).steps.at(0);
  EXPECT_EQ(step_energy_unit(s, "scf"), 1e-10);
  EXPECT_EQ(step_energy_unit(s, "mp2"), 1e-12);
  EXPECT_EQ(step_energy_unit(s, "mp3"), 1e-9);
  EXPECT_EQ(step_energy_unit(s, "ccsd(t)"), 0);  // asterisks after the number leave none
  EXPECT_EQ(step_energy_unit(s, "HF"), 1e-7);
  EXPECT_EQ(step_energy_unit(s, "CCSD"), 1e-5);
  EXPECT_EQ(step_energy_unit(s, "MP4D"), 0);
  EXPECT_EQ(step_energy_unit(s, "mp4(sdq)"), 0);

  // Within half the last digit (and the ulps of the conversions).
  EXPECT_TRUE(agrees_to_printed(-74.96432879135465, -74.9643287914, 1e-10));
  EXPECT_TRUE(agrees_to_printed(-74.96432879144999, -74.9643287914, 1e-10));
  EXPECT_FALSE(agrees_to_printed(-74.96432879145010, -74.9643287914, 1e-10));
  EXPECT_FALSE(agrees_to_printed(-74.96432879134990, -74.9643287914, 1e-10));
  EXPECT_TRUE(agrees_to_printed(-382.3082665785660, -382.308266579, 1e-9));
  EXPECT_FALSE(agrees_to_printed(-382.3082665785660, -382.308266580, 1e-9));
}

TEST(GaussianLog, NegativeChargeAndCrLfLines) {
  GaussianLog log = read_gaussian_log(
      " Charge = -1 Multiplicity = 2\r\n SCF Done:  E(UHF) =  -75.3  A.U.\r\n Normal termination "
      "of Gaussian 09\r\n");
  ASSERT_EQ(log.steps.size(), 1u);
  EXPECT_EQ(log.steps[0].charge, -1);
  EXPECT_EQ(log.steps[0].multiplicity, 2);
  EXPECT_EQ(log.steps[0].scf, -75.3);
  EXPECT_TRUE(log_ends_normally(log));
}

TEST(GaussianLog, ArchiveLinesAreJoinedBeforeTheEntriesAreRead) {
  // An entry split over two lines (MP4SDQ here as "M" / "P4SDQ") is whole
  // only once the lines are joined, each without its first blank.
  const std::string text =
      " 1\\1\\GINC-NODE\\SP\\RCCSD(T)-FC\\STO-3G\\H2O1\\USER\\04-Apr-2018\\0\\\\#P\n"
      "  CCSD(T)/STO-3G\\\\Water\\\\0,1\\O\\H,1,0.99\\H,1,0.99,2,106.\\\\Version=ES64L-\n"
      " G16RevA.03\\State=1-A1\\HF=-74.9643288\\MP2=-75.0022821\\MP3=-75.0128009\\M\n"
      " P4SDQ=-75.0160137\\CCSD=-75.0176836\\CCSD(T)=-75.0177604\\RMSD=2.787e-10\\PG=C02V "
      "[C2(O1),SGV(H2)]\\\\@\n"
      "\n" +
      std::string(NORMAL);
  GaussianLog log = read_gaussian_log(text);
  ASSERT_EQ(log.steps.size(), 1u);
  const LogStep& s = log.steps[0];
  EXPECT_EQ(step_energy(s, "HF"), -74.9643288);
  EXPECT_EQ(step_energy(s, "MP4SDQ"), -75.0160137);
  EXPECT_EQ(step_energy(s, "CCSD"), -75.0176836);
  EXPECT_EQ(step_energy(s, "CCSD(T)"), -75.0177604);
  EXPECT_FALSE(step_energy(s, "MP4D").has_value());
  EXPECT_FALSE(step_energy(s, "Version").has_value());  // not a number
  EXPECT_FALSE(step_energy(s, "ccsd(t)").has_value());  // no "CCSD(T)=" line outside the archive
  EXPECT_TRUE(s.archive.ends_with("\\\\@"));
}

// The archive ends at its "\\@" wherever the line breaks cut it: a line
// after it is no part of it, even before a blank line.
TEST(GaussianLog, ArchiveEndAcrossALineBreak) {
  const std::string archive = " 1\\1\\GINC-NODE\\SP\\RHF\\STO-3G\\H2O1\\HF=-74.9643288\\\\@";
  for (std::size_t cut = 20; cut < archive.size(); ++cut) {
    const std::string text = archive.substr(0, cut) + "\n " + archive.substr(cut) +
                             "\n HF=-1.5\\\n\n" + std::string(NORMAL);
    const GaussianLog log = read_gaussian_log(text);
    ASSERT_EQ(log.steps.size(), 1u) << cut;
    EXPECT_TRUE(log.steps[0].archive.ends_with("\\\\@")) << cut << ": " << log.steps[0].archive;
    EXPECT_EQ(step_energy(log.steps[0], "HF"), -74.9643288) << cut;
  }
}

TEST(GaussianLog, ArchiveEntryOfAScanIsItsLastValue) {
  EXPECT_EQ(archive_entry("1\\1\\X\\\\HF=-1.5,-1.25,-1.125\\RMSD=1\\\\@", "HF"), -1.125);
  EXPECT_FALSE(archive_entry("1\\1\\X\\\\XHF=-1.5\\\\@", "HF").has_value());
}

TEST(GaussianLog, StepsOfALink1Job) {
  const std::string text =
      " Entering Gaussian System, Link 0=g16\n"
      " SCF Done:  E(RHF) =  -1.0  A.U.\n" +
      std::string(NORMAL) +
      " Link1:  Proceeding to internal job step number  2.\n"
      " SCF Done:  E(RHF) =  -2.0  A.U.\n" +
      std::string(NORMAL);
  GaussianLog log = read_gaussian_log(text);
  ASSERT_EQ(log.steps.size(), 2u);
  EXPECT_EQ(log.steps[0].scf, -1.0);
  EXPECT_EQ(log.steps[1].scf, -2.0);
  EXPECT_EQ(step_energy(log.steps.back(), "scf"), -2.0);
  EXPECT_TRUE(log_ends_normally(log));
}

TEST(GaussianLog, SecondStepCutShortIsNoNormalEnd) {
  const std::string text = " SCF Done:  E(RHF) =  -1.0  A.U.\n" + std::string(NORMAL) +
                           " Link1:  Proceeding to internal job step number  2.\n"
                           " SCF Done:  E(RHF) =  -2.0  A.U.\n";
  GaussianLog log = read_gaussian_log(text);
  ASSERT_EQ(log.steps.size(), 2u);
  EXPECT_EQ(log.steps[1].termination, Termination::none);
  EXPECT_FALSE(log_ends_normally(log));
}

TEST(GaussianLog, WhereStepsBeginAndWhetherTheyEndNormally) {
  // Nothing but the next step follows a normal termination: any line not
  // blank after one begins a step, and a step without a termination is no
  // normal end (a log written on after its end is not done).
  struct Case {
    std::string text;
    size_t steps;
    bool normal;
  };
  const std::string n = NORMAL;
  const Case cases[] = {
      {n, 1, true},
      {n + "\n  \n\t\n", 1, true},
      {" x\r\n" + std::string(" Normal termination of Gaussian 16.\r\n") + "\r\n", 1, true},
      {n + " Some later line\n", 2, false},
      {n + n, 2, true},
      {n + " Entering Gaussian System, Link 0=g16\n" + n, 2, true},
      {" Link1:  Proceeding to internal job step number  2.\n" + n, 1, true},
      {" SCF Done:  E(RHF) =  -1.0  A.U.\n Link1:  Proceeding to internal job step number  2.\n" +
           n,
       2, false},
      {" Error termination via Lnk1e in l502.exe.\n Job cpu time: 1\n", 1, false},
      {" Error termination via Lnk1e in l502.exe.\n Entering Gaussian System\n" + n, 2, false},
      {" text Normal termination of Gaussian 16\n", 1, false},
      {"", 1, false},
  };
  for (const Case& c : cases) {
    GaussianLog log = read_gaussian_log(c.text);
    EXPECT_EQ(log.steps.size(), c.steps) << c.text;
    EXPECT_EQ(log_ends_normally(log), c.normal) << c.text;
  }
}

TEST(GaussianLog, ErrorTerminations) {
  struct Case {
    const char* text;
    const char* link;
    const char* message;
  };
  const Case cases[] = {
      {" The combination of multiplicity  1 and  17 electrons is impossible.\n"
       " Error termination via Lnk1e in /opt/g16/l301.exe at Tue Dec 22 10:00:00 2026.\n"
       " Job cpu time:       0 days  0 hours  0 minutes  0.5 seconds.\n",
       "l301", "The combination of multiplicity  1 and  17 electrons is impossible."},
      {" Optimization stopped.\n"
       "    -- Number of steps exceeded,  NStep=  20\n"
       "\n"
       " Error termination request processed by link 9999.\n"
       " Error termination via Lnk1e in /opt/g16/l9999.exe at Tue Dec 22 10:00:00 2026.\n",
       "l9999", "-- Number of steps exceeded,  NStep=  20"},
      {" ntrerr called from FileIO.\n Error termination via Lnk1e at Tue Dec 22 10:00:00 2026.\n",
       "", "ntrerr called from FileIO."},
  };
  for (const Case& c : cases) {
    GaussianLog log = read_gaussian_log(c.text);
    ASSERT_EQ(log.steps.size(), 1u) << c.text;
    EXPECT_EQ(log.steps[0].termination, Termination::error) << c.text;
    EXPECT_EQ(log.steps[0].error_link, c.link) << c.text;
    EXPECT_EQ(log.steps[0].error_message, c.message) << c.text;
    EXPECT_FALSE(log_ends_normally(log));
  }
}

TEST(GaussianLog, NoTerminationAndEmptyText) {
  EXPECT_EQ(read_gaussian_log(" SCF Done:  E(RHF) =  -1.0  A.U.\n").steps.at(0).termination,
            Termination::none);
  GaussianLog empty = read_gaussian_log("");
  ASSERT_EQ(empty.steps.size(), 1u);
  EXPECT_FALSE(log_ends_normally(empty));
  EXPECT_FALSE(step_energy(empty.steps[0], "scf").has_value());
}

// The message of an error termination is the last non-blank line before
// it, wherever the blocks of the file's reading end: the line before the
// end of a block, across it, or followed by blank lines in the next.
TEST(GaussianLog, ErrorMessageOfALineInAnEarlierBlock) {
  TempFolder dir("gaussian-log");
  const std::string message = " Convergence failure -- run terminated.";
  const std::string error = " Error termination via Lnk1e in /opt/g16/l502.exe at Tue Dec 22.\n";
  // The first block is the longest line and a block beside it.
  const std::size_t block = LONGEST_LOG_LINE + READ_BLOCK;
  const long ends[] = {-40, -1, 0, 1, 20};  // where the message ends, from the block's end
  const std::size_t blank_lines[] = {0, 3};
  for (const long end : ends) {
    for (const std::size_t blanks : blank_lines) {
      std::string text = " Entering Gaussian System, Link 0=g16\n";
      const std::size_t filler_end =
          static_cast<std::size_t>(static_cast<long>(block) + end) - message.size() - 1;
      while (text.size() + 60 < filler_end) text += " Iteration   1 EE= -75.0 Delta-E= 0.0\n";
      text += " Filler" + std::string(filler_end - text.size() - 8, '.') + "\n";
      text += message + "\n" + std::string(blanks, '\n') + error;
      // A second block as full as the first, read over the first.
      while (text.size() < 3 * block) text += " Job cpu time:  0 days  0 hours  1 minutes.\n";
      const std::string path = dir.path() + "/job.log";
      std::FILE* f = std::fopen(path.c_str(), "wb");
      ASSERT_NE(f, nullptr);
      std::fwrite(text.data(), 1, text.size(), f);
      std::fclose(f);
      GaussianLog log;
      std::string why;
      ASSERT_TRUE(read_gaussian_log_file(path, log, why)) << why;
      ASSERT_EQ(log.steps.size(), 1u);
      EXPECT_EQ(log.steps[0].termination, Termination::error) << end << " " << blanks;
      EXPECT_EQ(log.steps[0].error_link, "l502") << end << " " << blanks;
      EXPECT_EQ(log.steps[0].error_message, "Convergence failure -- run terminated.")
          << end << " " << blanks;
      EXPECT_EQ(read_gaussian_log(text).steps[0].error_message, log.steps[0].error_message);
    }
  }
}

}  // namespace
