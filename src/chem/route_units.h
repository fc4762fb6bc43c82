// The units of a Gaussian input's coordinates, from its route section:
// Units=Bohr or Units=AU (any case; also Units(Bohr), Units=(Bohr,Rad))
// give the coordinates in bohr, anything else in angstrom.
#pragma once

#include <string_view>

namespace quindrelax {

// The bohr in angstrom (CODATA 2018).
inline constexpr double BOHR_IN_ANGSTROM = 0.529177210903;

// True when the text of a route section asks for coordinates in bohr.
bool route_in_bohr(std::string_view route);

}  // namespace quindrelax
