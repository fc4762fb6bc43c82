// collect --plot: the many-body convergence as an SVG picture, the
// interaction energy through each order and each order's increment.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "mbe/collect/sums.h"

namespace quindrelax {

// The colours of the two series, as the picture fills their points.
inline constexpr std::string_view INTERACTION_COLOUR = "#1f5fbf";
inline constexpr std::string_view INCREMENT_COLOUR = "#d9480f";

// An SVG document of 720 x 450 pixels: order on the x axis, kJ/mol on the
// left axis (its ticks labelled) and kcal/mol on the right, a point for the
// interaction energy E(n) - E(1) of each order (joined by a line) and one
// for each increment E(n) - E(n-1) of order 2 and up, the title naming the
// folder and the expansion (bsse).
std::string energy_plot_svg(const std::vector<OrderEnergy>& orders, std::string_view folder,
                            std::string_view bsse);

}  // namespace quindrelax
