// The energy a route asks for: a table of routes as templates write them,
// the kinds they give, and the routes that are refused with why.
#include "mbe/folder/route_energy.h"

#include <gtest/gtest.h>

#include <string>

using namespace quindrelax;

namespace {

struct Case {
  const char* route;
  const char* kind;  // empty: refused
  const char* why_part = "";
};

TEST(RouteEnergy, TheKindOfEachRoute) {
  const Case cases[] = {
      // SCF: HF, DFT of every family, semi-empirical, no method at all.
      {"#p hf/sto-3g", "scf"},
      {"#P RHF/6-31G(d) SCF=Tight", "scf"},
      {"# UHF/cc-pVDZ opt freq", "scf"},
      {"#p b3lyp/6-31g(d) empiricaldispersion=gd3bj", "scf"},
      {"#p gfinput iop(6/7=3) iop(3/33=1) #B3LYP/Gen pseudo=read #SP", "scf"},
      {"#p b3lyp/sto-3g guess=read geom=allcheck pop=full gfinput iop(3/33=1,3 3/36=-1)", "scf"},
      {"#p M062X/def2TZVP int=ultrafine", "scf"},
      {"#p wB97XD/aug-cc-pVTZ", "scf"},
      {"#p CAM-B3LYP/6-311+G(d,p) scrf=(pcm,solvent=water)", "scf"},
      {"#p UB3LYP/6-31G(d)", "scf"},
      {"#p ROB3LYP/6-31G(d)", "scf"},
      {"#p BLYP/6-31G", "scf"},
      {"#p PBEPBE/def2SVP", "scf"},
      {"#p BP86/6-31G", "scf"},
      {"#p PBE1PBE/6-31G(d)", "scf"},
      {"#p pm6", "scf"},
      {"#p opt freq 6-31g(d)", "scf"},
      {"#p b3lyp 6-31g(d) opt", "scf"},
      // Correlated methods: the log's lines, or the archive's entries.
      {"#P MP2/STO-3G Density Pop=(Full,NaturalOrbitals)", "mp2"},
      {"#p UMP2(Full)/aug-cc-pVDZ", "mp2"},
      {"#p mp2 cc-pvdz", "mp2"},
      {"#P MP3/STO-3G", "mp3"},
      {"#P MP4(DQ)/STO-3G", "mp4(dq)"},
      {"#P MP4(SDQ)/STO-3G Density", "mp4(sdq)"},
      {"#P MP4/STO-3G Pop=Full", "mp4(sdtq)"},
      {"#P MP4(SDTQ,Full)/STO-3G", "mp4(sdtq)"},
      {"#P MP5/STO-3G", "MP5"},
      {"#P CCD/STO-3G", "CCD"},
      {"#P CCSD/STO-3G", "CCSD"},
      {"#P CCSD(T)/STO-3G", "ccsd(t)"},
      {"#p CCSD(T,MaxCyc=100)/cc-pVTZ", "ccsd(t)"},
      {"#p ccsd(t)/cc-pvtz//mp2/cc-pvtz", "ccsd(t)"},
      {"#p QCISD(T)/6-31G(d)", "QCISD(T)"},
      {"#p QCISD/6-31G(d)", "QCISD"},
      {"#p B2PLYPD3/def2TZVP", "double-hybrid"},
      {"#p mPW2PLYP/cc-pVTZ", "double-hybrid"},
      // Refused: the route does not decide one energy.
      {"#p oniom(b3lyp/6-31g(d):pm6)", "", "ONIOM"},
      {"#p G4", "", "composite"},
      {"#p CBS-QB3", "", "composite"},
      {"#p W1BD", "", "composite"},
      {"#P CIS(50-50,NStates=5)/STO-3G Density", "", "excited states"},
      {"#p td=(nstates=6) b3lyp/6-31g(d)", "", "excited states"},
      {"#p EOM-CCSD/6-31G", "", "not in collect's table"},
      {"#p CASSCF(6,6)/6-31G", "", "not one value"},
      {"#p amber", "", "molecular mechanics"},
      {"#p mp2/6-31g ccsd", "", "two methods"},
      {"#p b3lyp/6-31g m062x", "", "two methods"},
      {"#p XYZFUNC/6-31g", "", "not in collect's table"},
  };
  for (const Case& c : cases) {
    const RouteEnergy e = route_energy(c.route);
    EXPECT_EQ(e.kind, c.kind) << c.route << " (" << e.why << ")";
    if (std::string(c.kind).empty()) {
      EXPECT_NE(e.why.find(c.why_part), std::string::npos) << c.route << ": " << e.why;
    } else {
      EXPECT_EQ(e.why, "") << c.route;
    }
  }
}

TEST(RouteEnergy, TheRouteOfTheLastStep) {
  const std::string input =
      "%chk=job_0001.chk\n#p hf/sto-3g\n\nfirst\n\n0 1\nO 0 0 0\n\n--Link1--\n"
      "%chk=job_0001.chk\n#p MP2/cc-pVDZ\n guess=read geom=allcheck\n\n";
  EXPECT_EQ(last_route(input), "#p MP2/cc-pVDZ  guess=read geom=allcheck");
  EXPECT_EQ(route_energy(last_route(input)).kind, "mp2");
  EXPECT_EQ(last_route("#p b3lyp/sto-3g\r\n\r\nt\r\n\r\n0 1\r\nH 0 0 0\r\n\r\n"),
            "#p b3lyp/sto-3g");
  EXPECT_EQ(last_route("no route\n"), "");
}

TEST(StepRoutes, EveryStepsRouteAndTheFirstThatMovesTheAtoms) {
  const std::string input =
      "%chk=a.chk\n#p hf/sto-3g\n force\n\nfirst\n\n0 1\nO 0 0 0\n\n--Link1--\n"
      "#p hf/sto-3g opt geom=check\n\nsecond\n\n0 1\n\n";
  EXPECT_EQ(step_routes(input),
            (std::vector<std::string>{"#p hf/sto-3g  force", "#p hf/sto-3g opt geom=check"}));
  EXPECT_EQ(route_moving_atoms(input), "#p hf/sto-3g opt geom=check");
  EXPECT_EQ(route_moving_atoms("#p hf/sto-3g force\n\nt\n\n0 1\nO 0 0 0\n\n"), "");
}

}  // namespace
