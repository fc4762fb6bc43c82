// The energy a job's route asks for: the kind of energy collect reads from
// the log when --energy is not given, decided from the method of the route
// of the job file's last step, or refused when the route does not decide
// it (a route of several methods, ONIOM, a composite method, excited
// states).
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace quindrelax {

struct RouteEnergy {
  std::string method;  // the method as the route spells it ("MP2", "B3LYP"), or empty
  std::string kind;    // the --energy word ("scf", "mp2", "MP3", ...), empty when refused
  std::string why;     // when refused: why the route does not decide it
};

// The kind of energy of the route section text (its lines joined by
// blanks, "#p MP2/6-31G(d) opt"):
//   HF and DFT (hybrids, GGAs, meta-GGAs, range-separated), semi-empirical
//     AM1, PM3, PM6, PM7, and a route of no method (Gaussian's default, HF)
//                                       -> scf (SCF Done)
//   MP2                                 -> mp2 (EUMP2)
//   MP3                                 -> mp3 (EUMP3)
//   MP4(DQ), MP4(SDQ), MP4 and MP4(SDTQ) -> mp4(dq), mp4(sdq), mp4(sdtq) (UMP4(...)=)
//   MP5, CCD, CCSD, QCISD, QCISD(T), BD, BD(T)  -> the archive entries MP5, CCD, CCSD, QCISD,
//                                          QCISD(T), BD, BD(T)
//   CCSD(T)                             -> ccsd(t) (CCSD(T)=)
//   double hybrids (B2PLYP and kin)     -> double-hybrid (E(B2PLYP) = of the E2( line)
// R, U and RO before a method are its reference. Refused: ONIOM, composite
// methods (G1 to G4, CBS-, W1), excited states (CIS, TD, EOM, ZINDO, SAC-CI),
// CASSCF, GVB, molecular mechanics, a method the table does not know, and
// two methods in one route.
RouteEnergy route_energy(std::string_view route);

// The route section of the last job step of a Gaussian input, its lines
// joined by blanks; empty when the text has none.
std::string last_route(std::string_view input);

// The route section of every job step of a Gaussian input, in order, each
// as last_route gives it.
std::vector<std::string> step_routes(std::string_view input);

// Whether a route section moves the atoms: a job type that changes the
// geometry (Opt and its forms FOpt and POpt, IRC, IRCMax, Scan, and the
// dynamics ADMP and BOMD), a keyword of that name in any case, options
// after it. Its last energy (and forces) are of another geometry than the
// job file's, and a many-body sum needs every job at the system's.
bool route_moves_atoms(std::string_view route);

// The first route of input's job steps that moves the atoms, or empty.
std::string route_moving_atoms(std::string_view input);

// Why such a route is not a job of an expansion, after "the route 'R'",
// and what to write instead.
inline constexpr std::string_view MOVES_ATOMS =
    " moves the atoms (Opt, IRC, Scan, ADMP or BOMD): the job's last energy and forces would "
    "be of another geometry than the system's, and the expansion sums every job at the "
    "system's own atoms";
inline constexpr std::string_view INSTEAD_OF_MOVING =
    "write a single point (no job type) for energies, Force for gradients, Freq for Hessians; "
    "optimise the whole system with the expansion's gradient instead";

}  // namespace quindrelax
