// The forces of a Gaussian log: the last table of the last step, made
// texts and the real logs of tests/data; the routes that compute
// derivatives.
#include "mbe/folder/log_forces.h"
#include "mbe/folder/route_energy.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

using namespace quindrelax;

namespace {

const std::filesystem::path LOGS =
    std::filesystem::path(QUINDRELAX_SOURCE_DIR) / "tests/data/gaussian-logs";

std::string table(const std::vector<std::string>& rows) {
  std::string t =
      " -------------------------------------------------------------------\n"
      " Center     Atomic                   Forces (Hartrees/Bohr)\n"
      " Number     Number              X              Y              Z\n"
      " -------------------------------------------------------------------\n";
  for (const std::string& r : rows) t += r + "\n";
  return t + " -------------------------------------------------------------------\n";
}

constexpr double GOPT_FIRST = -0.000020958;

const std::string END = " Normal termination of Gaussian 16 at Mon Jan  4 02:00:00 2027.\n";

TEST(LogForces, TheLastTableOfTheLastStep) {
  const std::string text = " SCF Done\n" + table({"      1        8           1.0 2.0 3.0"}) +
                           table({"      1        8           0.5 -0.25 1D-3",
                                  "      2        0           4.0 5.0 6.0"}) +
                           END;
  const LogForces f = read_log_forces(text);
  ASSERT_TRUE(f.found) << f.fault;
  EXPECT_EQ(f.fault, "");
  EXPECT_EQ(f.atomic_numbers, (std::vector<int32_t>{8, 0}));
  EXPECT_EQ(f.forces, (std::vector<double>{0.5, -0.25, 1e-3, 4, 5, 6}));
  EXPECT_EQ(f.line, 9);  // the title line
}

TEST(LogForces, NoneWhenOnlyAnEarlierStepHasOne) {
  const std::string text = table({"      1        8           1.0 2.0 3.0"}) + END +
                           " Link1:  Proceeding to internal job step number  2.\n SCF Done\n" + END;
  EXPECT_FALSE(read_log_forces(text).found);
  // CR LF lines, and the table in the second step.
  std::string crlf = END + " second step\r\n" + table({"      1        1    0.1 0.2 0.3"}) + END;
  EXPECT_TRUE(read_log_forces(crlf).found);
}

TEST(LogForces, ATableCutOrOfRowsThatAreNoneIsAFault) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {table({"      1        8           1.0 2.0"}),
       "the forces table of line 2: line 5 is no row of it: \"      1        8           1.0 "
       "2.0\""},
      {table({"      2        8           1.0 2.0 3.0"}),
       "the forces table of line 2: line 5 is no row of it: \"      2        8           1.0 "
       "2.0 3.0\""},
      {table({"      1        8           1.0 ****** 3.0"}),
       "the forces table of line 2: line 5 is no row of it: \"      1        8           1.0 "
       "****** 3.0\""},
      {table({"      1        8    1.0 2.0 3.0"}).substr(0, 294),
       "the forces table of line 2: the log ends inside it"},
  };
  for (const auto& [text, fault] : cases) EXPECT_EQ(read_log_forces(text).fault, fault) << text;
}

TEST(LogForces, TheRealLogsOfAnOptimisationAndOfFrequencies) {
  // The g16 optimisation of divinylbenzene: five tables, the last of its
  // 20 atoms at line 2812; the frequencies: one table, at line 2143.
  for (const auto& [name, line, first] : std::vector<std::tuple<std::string, int64_t, double>>{
           {"cclib_g16_dvb_gopt.out", 2812, GOPT_FIRST},
           {"cclib_g16_dvb_ir.out", 2143, -0.000020974}}) {
    LogForces f;
    std::string why;
    ASSERT_TRUE(read_log_forces_file((LOGS / name).string(), f, why)) << why;
    ASSERT_TRUE(f.found) << name << f.fault;
    EXPECT_EQ(f.atomic_numbers.size(), 20u) << name;
    EXPECT_EQ(f.atomic_numbers.front(), 6) << name;
    EXPECT_EQ(f.line, line) << name;
    EXPECT_EQ(f.forces.front(), first) << name;
  }
}

TEST(LogForces, RoutesThatComputeDerivatives) {
  const std::vector<std::tuple<std::string, bool, bool>> cases = {
      {"#p hf/sto-3g force", true, false},
      {"#P HF/STO-3G Force=NoStep", true, false},
      {"# b3lyp/6-31g(d) opt=(calcfc,tight)", true, false},
      {"#p mp2/cc-pvdz freq=hpmodes geom=allcheck", true, true},
      {"#p mp2/cc-pvdz Frequency", true, true},
      {"#p hf/sto-3g scf=tight", false, false},
      {"#p hf/sto-3g pop=full forceconstants", false, false},
      {"#p hf/sto-3g", false, false},
  };
  for (const auto& [route, gradient, hessian] : cases) {
    EXPECT_EQ(route_computes_gradient(route), gradient) << route;
    EXPECT_EQ(route_computes_hessian(route), hessian) << route;
  }
  for (const auto& [route, moves] : std::vector<std::pair<std::string, bool>>{
           {"#p hf/sto-3g opt", true},
           {"#p b3lyp/6-31g(d) Opt=(CalcFC,Tight) freq", true},
           {"#p hf/sto-3g irc=(calcfc)", true},
           {"#p hf/sto-3g scan", true},
           {"#p hf/sto-3g force", false},
           {"#p hf/sto-3g freq=noraman", false},
           {"#p hf/sto-3g optcyc", false},
           {"#opt hf/sto-3g", true},
           {"#p hf/sto-3g opt freq", true},
           {"#p hf/sto-3g FOpt", true},
           {"#p hf/sto-3g POpt", true},
           {"#p hf/sto-3g ircmax=(calcfc)", true},
           {"#p hf/sto-3g admp", true},
           {"#p hf/sto-3g BOMD(MaxPoints=10)", true},
           {"#p hf/sto-3g sp", false},
           {"#p hf/sto-3g polar=optrot", false},
           {"#p hf/sto-3g nmr", false},
           {"#p hf/sto-3g stable=opt", false}})
    EXPECT_EQ(route_moves_atoms(route), moves) << route;
}

}  // namespace
