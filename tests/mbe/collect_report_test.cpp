// What collect prints: the table of the orders, laid out and rounded, and
// the JSON document, its numbers with 17 significant digits.
#include "mbe/collect/collect_report.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

using namespace quindrelax;

namespace {

OrderEnergy energy(int32_t order, double total, double increment, double interaction) {
  OrderEnergy e;
  e.order = order;
  e.total = total;
  e.increment = increment;
  e.interaction = interaction;
  return e;
}

// Correctly rounded: the decimal expansion of the double decides, so a
// tie is only a tie when the double is exactly half-way.
TEST(CollectReport, FixedText) {
  struct Case {
    double value;
    int decimals;
    const char* text;
  };
  const Case cases[] = {
      {0, 10, "0.0000000000"},
      {-76.40603741234567, 10, "-76.4060374123"},
      {-76.40603741235, 10, "-76.4060374124"},  // ...234999999 or ...235000001: above the tie
      {0.125, 2, "0.12"},                       // exactly half-way: to even
      {0.375, 2, "0.38"},
      {2.675, 2, "2.67"},  // 2.67499999999999982236431605997495353221893310546875
      {1.005, 2, "1.00"},  // 1.00499999999999989341858963598497211933135986328125
      {-0.0000004, 6, "-0.000000"},
      {26.254996394799, 6, "26.254996"},
      {1e21, 1, "1000000000000000000000.0"},
      {5, 0, "5"},
  };
  for (const Case& c : cases) EXPECT_EQ(fixed_text(c.value, c.decimals), c.text) << c.text;
  // The largest double has 309 digits before the point, all of them written.
  const std::string largest = fixed_text(std::numeric_limits<double>::max(), 10);
  EXPECT_EQ(largest.size(), 309U + 11U);
  EXPECT_TRUE(largest.starts_with("179769313486231570"));
  EXPECT_TRUE(largest.ends_with(".0000000000"));
}

// E(1) = -152, E(2) = -152.01, E(3) = -152.0125 hartree: the kJ/mol and
// kcal/mol worked out by hand from the CODATA factors (0.01 hartree is
// 26.254996394799 kJ/mol and 6.275094740631 kcal/mol; 0.0125 hartree
// 32.818745493499 and 7.843868425789), each column right-aligned to its
// widest text, two blanks between columns.
TEST(CollectReport, TheTable) {
  const std::vector<OrderEnergy> orders = {
      energy(1, -152.0, -152.0, 0.0),
      energy(2, -152.01, -0.01, -0.01),
      energy(3, -152.0125, -0.0025, -0.0125),
  };
  EXPECT_EQ(format_table(orders, "mbe, nocp, scf energies"),
            "# mbe, nocp, scf energies\n"
            "order    total_hartree  increment_hartree  interaction_hartree  "
            "interaction_kj_per_mol  interaction_kcal_per_mol\n"
            "    1  -152.0000000000    -152.0000000000         0.0000000000                "
            "0.000000                  0.000000\n"
            "    2  -152.0100000000      -0.0100000000        -0.0100000000              "
            "-26.254996                 -6.275095\n"
            "    3  -152.0125000000      -0.0025000000        -0.0125000000              "
            "-32.818745                 -7.843868\n");
  // A column wider than its header widens the header's column.
  EXPECT_EQ(format_table({energy(12, -12345678901.5, 0, 0)}, "x"),
            "# x\n"
            "order            total_hartree  increment_hartree  interaction_hartree  "
            "interaction_kj_per_mol  interaction_kcal_per_mol\n"
            "   12  -12345678901.5000000000       0.0000000000         0.0000000000                "
            "0.000000                  0.000000\n");
  EXPECT_EQ(format_table({}, "none"),
            "# none\norder  total_hartree  increment_hartree  interaction_hartree  "
            "interaction_kj_per_mol  interaction_kcal_per_mol\n");
}

// The document: one interaction of -1 and one of 0.5 hartree, so that the
// kJ/mol and kcal/mol are the factors themselves (and their halves) as
// 17 digits write them.
TEST(CollectReport, TheDocument) {
  Summed summed{"runs/m\"1", "vmfc", 2, "mp2", ""};
  const std::vector<OrderEnergy> orders = {energy(1, -152.01, -152.01, 0),
                                           energy(2, -153.01, -1, -1)};
  const std::vector<CollectedJob> jobs = {{1, -76.40603741234567, "runs/m\"1/job_0001.log"},
                                          {2, -75.5, "e.txt:3"}};
  const std::vector<FailedJob> failures = {{3, "runs/m/job_0003.log: no log\033", "no log"}};
  EXPECT_EQ(format_json(summed, orders, jobs, failures),
            "{\"folder\": \"runs/m\\\"1\", \"bsse\": \"vmfc\", \"order\": 2, \"energy\": \"mp2\",\n"
            " \"orders\": [\n"
            "  {\"order\": 1, \"total\": -152.00999999999999, \"increment\": -152.00999999999999, "
            "\"interaction\": {\"hartree\": 0, \"kj_per_mol\": 0, \"kcal_per_mol\": 0}},\n"
            "  {\"order\": 2, \"total\": -153.00999999999999, \"increment\": -1, "
            "\"interaction\": {\"hartree\": -1, \"kj_per_mol\": -2625.4996394799, "
            "\"kcal_per_mol\": -627.50947406310001}}\n"
            " ],\n"
            " \"jobs\": [\n"
            "  {\"job\": 1, \"energy\": -76.406037412345668, \"source\": "
            "\"runs/m\\\"1/job_0001.log\"},\n"
            "  {\"job\": 2, \"energy\": -75.5, \"source\": \"e.txt:3\"}\n"
            " ],\n"
            " \"failures\": [\n"
            "  {\"job\": 3, \"why\": \"runs/m/job_0003.log: no log\\u001b\"}\n"
            " ]}\n");

  // From a file: no kind, the file named; the orders refused, with the
  // jobs left out by --partial.
  Summed from_file{"m", "nocp", 3, "", "e.txt"};
  EXPECT_EQ(format_json(from_file, {energy(1, -1, -1, 0), energy(2, -2, -1, 0.5)}, {}, {}, "",
                        {{3, {7, 8, 9, 11}}}),
            "{\"folder\": \"m\", \"bsse\": \"nocp\", \"order\": 3, \"energy\": null, "
            "\"energies_file\": \"e.txt\",\n"
            " \"orders\": [\n"
            "  {\"order\": 1, \"total\": -1, \"increment\": -1, \"interaction\": {\"hartree\": 0, "
            "\"kj_per_mol\": 0, \"kcal_per_mol\": 0}},\n"
            "  {\"order\": 2, \"total\": -2, \"increment\": -1, \"interaction\": {\"hartree\": "
            "0.5, \"kj_per_mol\": 1312.74981973995, \"kcal_per_mol\": 313.75473703155001}}\n"
            " ],\n"
            " \"jobs\": [],\n"
            " \"failures\": [],\n"
            " \"left_out\": [\n"
            "  {\"order\": 3, \"count\": 4, \"jobs\": \"7-9,11\"}\n"
            " ]}\n");
  EXPECT_EQ(
      format_json(from_file, {}, {}, {{1, "m/job_0001.log: no log", "no log"}}, "the sums refused"),
      "{\"folder\": \"m\", \"bsse\": \"nocp\", \"order\": 3, \"energy\": null, "
      "\"energies_file\": \"e.txt\",\n"
      " \"orders\": [],\n"
      " \"jobs\": [],\n"
      " \"failures\": [\n"
      "  {\"job\": 1, \"why\": \"m/job_0001.log: no log\"}\n"
      " ],\n"
      " \"error\": \"the sums refused\"}\n");
}

// JSON has no infinity or NaN: a number that is none is null, and the
// document stays JSON.
TEST(CollectReport, NoNumberIsNull) {
  const double inf = std::numeric_limits<double>::infinity();
  const std::string doc = format_json({"m", "nocp", 1, "scf", ""}, {energy(1, inf, inf, 0)},
                                      {{1, std::nan(""), "m/job_0001.log"}}, {});
  EXPECT_NE(doc.find("\"total\": null, \"increment\": null"), std::string::npos) << doc;
  EXPECT_NE(doc.find("{\"job\": 1, \"energy\": null, "), std::string::npos) << doc;
  EXPECT_EQ(doc.find("inf"), std::string::npos);
  EXPECT_EQ(doc.find("nan"), std::string::npos);
}

// The gradient of each order that has one: the label on the left, the
// numbers on the right, trailing blanks dropped; an order without one is
// passed over, an atom without a label shown as "?".
TEST(CollectReport, TheGradients) {
  OrderEnergy first = energy(1, -1, -1, 0);
  OrderEnergy second = energy(2, -2, -1, -0.5);
  second.gradient = {0.0123456789012, -1.5, 0.0, -2.5e-6, 12.25, 3.0};
  EXPECT_EQ(format_gradients({first, second}, {"O", "H1"}),
            "# gradient of the total through order 2, hartree/bohr\n"
            "atom  label             gx             gy            gz\n"
            "   1  O       0.0123456789  -1.5000000000  0.0000000000\n"
            "   2  H1     -0.0000025000  12.2500000000  3.0000000000\n");
  EXPECT_EQ(format_gradients({first}, {"O"}), "");
  OrderEnergy unlabelled = energy(1, -1, -1, 0);
  unlabelled.gradient = {1, 2, 3};
  EXPECT_EQ(format_gradients({unlabelled}, {}),
            "# gradient of the total through order 1, hartree/bohr\n"
            "atom  label            gx            gy            gz\n"
            "   1  ?      1.0000000000  2.0000000000  3.0000000000\n");
}

// In the document: the gradient as rows of x, y, z per atom, the Hessian as
// its 3N rows, and the energies read from formatted checkpoints counted.
TEST(CollectReport, DerivativesAndCheckpointsInTheDocument) {
  OrderEnergy e = energy(1, -1, -1, 0);
  e.gradient = {0.5, -2.5e-6, 0};
  e.hessian = {1, 2, 3, 4, 5, 6, 7, 8, 9};
  Summed summed{"m", "nocp", 1, "scf", ""};
  summed.from_checkpoints = 2;
  EXPECT_EQ(format_json(summed, {e}, {}, {}),
            "{\"folder\": \"m\", \"bsse\": \"nocp\", \"order\": 1, \"energy\": \"scf\", "
            "\"from_checkpoints\": 2,\n"
            " \"orders\": [\n"
            "  {\"order\": 1, \"total\": -1, \"increment\": -1, \"interaction\": {\"hartree\": 0, "
            "\"kj_per_mol\": 0, \"kcal_per_mol\": 0},\n"
            "   \"gradient\": [[0.5, -2.5000000000000002e-06, 0]],\n"
            "   \"hessian\": [[1, 2, 3],\n"
            "    [4, 5, 6],\n"
            "    [7, 8, 9]]}\n"
            " ],\n"
            " \"jobs\": [],\n"
            " \"failures\": []}\n");
}

}  // namespace
