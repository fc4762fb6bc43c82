// The many-body convergence as an SVG picture.
#include "mbe/collect/plot_svg.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "mbe/collect/collect_report.h"

namespace quindrelax {

namespace {

constexpr double WIDTH = 720, HEIGHT = 450;
constexpr double LEFT = 90, RIGHT = 90, TOP = 60, BOTTOM = 70;
constexpr double POINT_RADIUS = 6;

std::string number(double v, int decimals) {
  char text[64];
  const auto [end, ec] =
      std::to_chars(text, text + sizeof text, v, std::chars_format::fixed, decimals);
  return ec == std::errc() ? std::string(text, end) : std::string("0");
}

// The text of a name inside an SVG document.
std::string escaped(std::string_view text) {
  std::string out;
  for (const char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      default:
        // Control characters have no place in XML 1.0.
        out += static_cast<unsigned char>(c) < 32 ? '?' : c;
    }
  }
  return out;
}

// A step of 1, 2 or 5 times a power of ten that gives 4 to 10 ticks.
double tick_step(double span) {
  const double raw = span / 6;
  const double power = std::pow(10.0, std::floor(std::log10(raw)));
  for (const double m : {1.0, 2.0, 5.0, 10.0}) {
    if (m * power >= raw) return m * power;
  }
  return 10 * power;
}

int decimals_of(double step) {
  return step >= 1 ? 0 : static_cast<int>(std::ceil(-std::log10(step) - 1e-9));
}

}  // namespace

std::string energy_plot_svg(const std::vector<OrderEnergy>& orders, std::string_view folder,
                            std::string_view bsse) {
  // The values in kJ/mol, and the range of the axis: zero always in it.
  double low = 0, high = 0;
  for (const OrderEnergy& e : orders) {
    const double interaction = e.interaction * KJ_PER_MOL_PER_HARTREE;
    low = std::min(low, interaction);
    high = std::max(high, interaction);
    if (e.order >= 2) {
      const double increment = e.increment * KJ_PER_MOL_PER_HARTREE;
      low = std::min(low, increment);
      high = std::max(high, increment);
    }
  }
  if (high - low < 1e-6) {
    low -= 1;
    high += 1;
  }
  const double step = tick_step(high - low);
  low = std::floor(low / step) * step;
  high = std::ceil(high / step) * step;
  const double plot_w = WIDTH - LEFT - RIGHT, plot_h = HEIGHT - TOP - BOTTOM;
  const auto n = static_cast<double>(std::max<std::size_t>(orders.size(), 1));
  auto x_of = [&](int32_t order) { return LEFT + (order - 0.5) * plot_w / n; };
  auto y_of = [&](double kj) { return TOP + (high - kj) / (high - low) * plot_h; };

  std::string svg =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" +
      number(WIDTH, 0) + "\" height=\"" + number(HEIGHT, 0) + "\" viewBox=\"0 0 " +
      number(WIDTH, 0) + " " + number(HEIGHT, 0) +
      "\" font-family=\"sans-serif\" font-size=\"13\">\n"
      "<rect x=\"0\" y=\"0\" width=\"" +
      number(WIDTH, 0) + "\" height=\"" + number(HEIGHT, 0) + "\" fill=\"#ffffff\"/>\n";
  svg += "<title>" + escaped(folder) + "</title>\n";
  svg += "<text x=\"" + number(WIDTH / 2, 0) +
         "\" y=\"28\" text-anchor=\"middle\" "
         "font-size=\"16\">Many-body expansion of " +
         escaped(folder) + " (" + escaped(bsse) + ")</text>\n";
  // The axes and the ticks: kJ/mol left, the same lines in kcal/mol right.
  svg += "<g id=\"axes\" stroke=\"#000000\" stroke-width=\"1\" fill=\"none\">\n";
  svg += "<rect x=\"" + number(LEFT, 1) + "\" y=\"" + number(TOP, 1) + "\" width=\"" +
         number(plot_w, 1) + "\" height=\"" + number(plot_h, 1) + "\"/>\n</g>\n";
  const int decimals = decimals_of(step);
  svg += "<g id=\"ticks\">\n";
  for (double v = low; v <= high + step / 2; v += step) {
    const double y = y_of(v);
    const std::string ys = number(y, 2);
    svg += "<line x1=\"" + number(LEFT - 5, 1) + "\" y1=\"" + ys + "\" x2=\"" + number(LEFT, 1) +
           "\" y2=\"" + ys + "\" stroke=\"#000000\"/>\n";
    svg += "<line x1=\"" + number(LEFT, 1) + "\" y1=\"" + ys + "\" x2=\"" +
           number(WIDTH - RIGHT, 1) + "\" y2=\"" + ys + "\" stroke=\"#dddddd\"/>\n";
    svg += "<text class=\"kj-tick\" x=\"" + number(LEFT - 8, 1) + "\" y=\"" + number(y + 4, 2) +
           "\" text-anchor=\"end\" data-value=\"" +
           number(std::fabs(v) < step / 1e6 ? 0 : v, decimals) + "\" data-y=\"" + ys + "\">" +
           number(std::fabs(v) < step / 1e6 ? 0 : v, decimals) + "</text>\n";
    svg += "<text class=\"kcal-tick\" x=\"" + number(WIDTH - RIGHT + 8, 1) + "\" y=\"" +
           number(y + 4, 2) + "\">" +
           number(v * KCAL_PER_MOL_PER_HARTREE / KJ_PER_MOL_PER_HARTREE, decimals + 1) +
           "</text>\n";
  }
  for (const OrderEnergy& e : orders) {
    svg += "<text x=\"" + number(x_of(e.order), 2) + "\" y=\"" + number(HEIGHT - BOTTOM + 20, 1) +
           "\" text-anchor=\"middle\">" + std::to_string(e.order) + "</text>\n";
  }
  svg += "</g>\n";
  svg += "<text x=\"" + number(LEFT + plot_w / 2, 1) + "\" y=\"" + number(HEIGHT - 22, 1) +
         "\" text-anchor=\"middle\">order of the expansion</text>\n";
  svg += "<text transform=\"translate(24," + number(TOP + plot_h / 2, 1) +
         ") rotate(-90)\" text-anchor=\"middle\">energy (kJ/mol)</text>\n";
  svg += "<text transform=\"translate(" + number(WIDTH - 20, 1) + "," +
         number(TOP + plot_h / 2, 1) +
         ") rotate(90)\" text-anchor=\"middle\">energy "
         "(kcal/mol)</text>\n";
  // The zero line, the series and their legend.
  svg += "<line x1=\"" + number(LEFT, 1) + "\" y1=\"" + number(y_of(0), 2) + "\" x2=\"" +
         number(WIDTH - RIGHT, 1) + "\" y2=\"" + number(y_of(0), 2) +
         "\" stroke=\"#888888\" stroke-dasharray=\"4 3\"/>\n";
  std::string path;
  for (const OrderEnergy& e : orders) {
    path += (path.empty() ? "M" : " L") + number(x_of(e.order), 2) + " " +
            number(y_of(e.interaction * KJ_PER_MOL_PER_HARTREE), 2);
  }
  svg += "<path d=\"" + path + "\" fill=\"none\" stroke=\"" + std::string(INTERACTION_COLOUR) +
         "\" stroke-width=\"2\"/>\n";
  svg += "<g id=\"interaction\" fill=\"" + std::string(INTERACTION_COLOUR) + "\">\n";
  for (const OrderEnergy& e : orders) {
    svg += "<circle cx=\"" + number(x_of(e.order), 2) + "\" cy=\"" +
           number(y_of(e.interaction * KJ_PER_MOL_PER_HARTREE), 2) + "\" r=\"" +
           number(POINT_RADIUS, 0) + "\"/>\n";
  }
  svg += "</g>\n<g id=\"increment\" fill=\"" + std::string(INCREMENT_COLOUR) + "\">\n";
  for (const OrderEnergy& e : orders) {
    if (e.order < 2) continue;
    // A square beside the order's point, so that both show where they meet.
    const double x = x_of(e.order) + 3 * POINT_RADIUS;
    const double y = y_of(e.increment * KJ_PER_MOL_PER_HARTREE);
    svg += "<rect x=\"" + number(x - POINT_RADIUS, 2) + "\" y=\"" + number(y - POINT_RADIUS, 2) +
           "\" width=\"" + number(2 * POINT_RADIUS, 0) + "\" height=\"" +
           number(2 * POINT_RADIUS, 0) + "\"/>\n";
  }
  svg += "</g>\n";
  const double legend_y = TOP - 14;
  svg += "<circle cx=\"" + number(LEFT + 10, 1) + "\" cy=\"" + number(legend_y, 1) +
         "\" r=\"5\" fill=\"" + std::string(INTERACTION_COLOUR) + "\"/>\n";
  svg += "<text x=\"" + number(LEFT + 20, 1) + "\" y=\"" + number(legend_y + 4, 1) +
         "\">interaction energy E(n) - E(1)</text>\n";
  svg += "<rect x=\"" + number(LEFT + 290, 1) + "\" y=\"" + number(legend_y - 5, 1) +
         "\" width=\"10\" height=\"10\" fill=\"" + std::string(INCREMENT_COLOUR) + "\"/>\n";
  svg += "<text x=\"" + number(LEFT + 305, 1) + "\" y=\"" + number(legend_y + 4, 1) +
         "\">increment E(n) - E(n-1)</text>\n";
  svg += "</svg>\n";
  return svg;
}

}  // namespace quindrelax
