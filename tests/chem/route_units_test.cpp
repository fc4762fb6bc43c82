// The units of a route section: the forms of Units=Bohr that Gaussian reads,
// and words that only look like it.
#include <gtest/gtest.h>

#include "chem/route_units.h"

using namespace quindrelax;

namespace {

struct UnitsCase {
  const char* route;
  bool bohr;
};

class RouteUnits : public ::testing::TestWithParam<UnitsCase> {};

TEST_P(RouteUnits, AreReadAsGaussianReadsThem) {
  EXPECT_EQ(route_in_bohr(GetParam().route), GetParam().bohr) << GetParam().route;
}

INSTANTIATE_TEST_SUITE_P(
    Routes, RouteUnits,
    ::testing::Values(UnitsCase{"#p hf/sto-3g", false}, UnitsCase{"#p hf/sto-3g Units=Bohr", true},
                      UnitsCase{"#P HF UNITS=AU", true}, UnitsCase{"#p hf units(bohr)", true},
                      UnitsCase{"#p hf Units = Bohr", true},
                      UnitsCase{"#p hf Units=(Bohr,Rad)", true},
                      UnitsCase{"#p hf Units=(Rad, AU)", true}, UnitsCase{"#p hf,units=bohr", true},
                      UnitsCase{"#units=au hf", true}, UnitsCase{"#p hf Units=Ang", false},
                      UnitsCase{"#p hf Units=Rad", false},
                      // The last length unit named wins.
                      UnitsCase{"#p hf Units=Bohr Units=Ang", false},
                      // Words that only contain the keyword or the option.
                      UnitsCase{"#p hf myunits=bohr", false}, UnitsCase{"#p hf unitsx=bohr", false},
                      UnitsCase{"#p hf Units=Bohrium", false},
                      UnitsCase{"#p hf scrf=(solvent=water) units", false}));

TEST(RouteUnits, TheBohrIsCodata2018s) {
  // CODATA 2018: a0 = 0.529 177 210 903(80) x 10^-10 m.
  EXPECT_EQ(BOHR_IN_ANGSTROM, 0.529177210903);
}

}  // namespace
