// The table and the JSON document of collect.
#include "mbe/collect/collect_report.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>

#include "mbe/collect/failure_groups.h"
#include "tool/json.h"
#include "tool/ranges.h"

namespace quindrelax {

namespace {

constexpr int HARTREE_DECIMALS = 10;
constexpr int MOLAR_DECIMALS = 6;
constexpr int GRADIENT_DECIMALS = 10;
constexpr int JSON_DIGITS = 17;
constexpr size_t COLUMNS = 6;
constexpr std::array<const char*, COLUMNS> HEADER = {"order",
                                                     "total_hartree",
                                                     "increment_hartree",
                                                     "interaction_hartree",
                                                     "interaction_kj_per_mol",
                                                     "interaction_kcal_per_mol"};

std::string json_number(double value) {
  // JSON has no infinities or NaN; the sums refuse them before this, and
  // a document stays JSON whatever comes.
  if (!std::isfinite(value)) return "null";
  char buffer[64];
  auto [end, ec] =
      std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, JSON_DIGITS);
  (void)ec;  // 64 characters hold every double at 17 digits
  return std::string(buffer, end);
}

// [[a, b, c], [d, e, f], ...]: values in rows of width.
std::string json_rows(const std::vector<double>& values, std::size_t width) {
  std::string out = "[";
  for (std::size_t i = 0; i < values.size(); ++i) {
    if (i % width == 0)
      out += i == 0 ? "[" : "],\n    [";
    else
      out += ", ";
    out += json_number(values[i]);
  }
  out += values.empty() ? "]" : "]]";
  return out;
}

}  // namespace

std::string atoms_of_no_monomer(const std::vector<OrderEnergy>& orders, int32_t system_atoms) {
  for (const OrderEnergy& e : orders) {
    if (e.atoms.empty()) continue;
    std::vector<bool> has_row(static_cast<std::size_t>(std::max(system_atoms, 0)) + 1, false);
    for (int32_t a : e.atoms)
      if (a >= 1 && a <= system_atoms) has_row[static_cast<std::size_t>(a)] = true;
    std::vector<int32_t> missing;
    for (int32_t a = 1; a <= system_atoms; ++a)
      if (!has_row[static_cast<std::size_t>(a)]) missing.push_back(a);
    return atom_ranges(missing);
  }
  return {};
}

std::string format_gradients(const std::vector<OrderEnergy>& orders,
                             const std::vector<std::string>& labels, int32_t system_atoms) {
  std::string out;
  const std::string missing = atoms_of_no_monomer(orders, system_atoms);
  for (const OrderEnergy& e : orders) {
    if (e.gradient.empty()) continue;
    if (out.empty() && !missing.empty())
      out += "# no row for atoms " + missing + " of the system file's " +
             std::to_string(system_atoms) +
             ": they are in no monomer, and the expansion gives them no derivative\n";
    std::vector<std::array<std::string, 5>> rows = {{"atom", "label", "gx", "gy", "gz"}};
    for (std::size_t a = 0; 3 * a + 2 < e.gradient.size(); ++a)
      rows.push_back({std::to_string(a < e.atoms.size() ? e.atoms[a] : static_cast<int32_t>(a + 1)),
                      a < labels.size() ? labels[a] : std::string("?"),
                      fixed_text(e.gradient[3 * a], GRADIENT_DECIMALS),
                      fixed_text(e.gradient[3 * a + 1], GRADIENT_DECIMALS),
                      fixed_text(e.gradient[3 * a + 2], GRADIENT_DECIMALS)});
    std::array<std::size_t, 5> width{};
    for (const auto& row : rows)
      for (std::size_t c = 0; c < 5; ++c) width[c] = std::max(width[c], row[c].size());
    out += "# gradient of the total through order " + std::to_string(e.order) + ", hartree/bohr\n";
    for (const auto& row : rows) {
      for (std::size_t c = 0; c < 5; ++c) {
        if (c > 0) out += "  ";
        // The label on the left, the numbers on the right.
        if (c == 1) {
          out += row[c];
          out.append(width[c] - row[c].size(), ' ');
        } else {
          out.append(width[c] - row[c].size(), ' ');
          out += row[c];
        }
      }
      while (!out.empty() && out.back() == ' ') out.pop_back();
      out += '\n';
    }
  }
  return out;
}

std::string fixed_text(double value, int decimals) {
  char buffer[400];  // the largest double has 309 digits before the point
  auto [end, ec] =
      std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
  if (ec != std::errc()) return "nan";
  return std::string(buffer, end);
}

std::string format_table(const std::vector<OrderEnergy>& orders, const std::string& what) {
  std::vector<std::array<std::string, COLUMNS>> rows;
  std::array<std::string, COLUMNS> header;
  for (size_t c = 0; c < COLUMNS; ++c) header[c] = HEADER[c];
  rows.push_back(header);
  for (const OrderEnergy& e : orders) {
    rows.push_back({std::to_string(e.order), fixed_text(e.total, HARTREE_DECIMALS),
                    fixed_text(e.increment, HARTREE_DECIMALS),
                    fixed_text(e.interaction, HARTREE_DECIMALS),
                    fixed_text(e.interaction * KJ_PER_MOL_PER_HARTREE, MOLAR_DECIMALS),
                    fixed_text(e.interaction * KCAL_PER_MOL_PER_HARTREE, MOLAR_DECIMALS)});
  }
  std::array<size_t, COLUMNS> width{};
  for (const auto& row : rows)
    for (size_t c = 0; c < COLUMNS; ++c) width[c] = std::max(width[c], row[c].size());
  std::string out = "# " + what + "\n";
  for (const auto& row : rows) {
    for (size_t c = 0; c < COLUMNS; ++c) {
      if (c > 0) out += "  ";
      out.append(width[c] - row[c].size(), ' ');
      out += row[c];
    }
    out += '\n';
  }
  return out;
}

std::string format_json(const Summed& summed, const std::vector<OrderEnergy>& orders,
                        const std::vector<CollectedJob>& jobs,
                        const std::vector<FailedJob>& failures, const std::string& error,
                        const std::vector<LeftOut>& left_out) {
  std::string out = "{\"folder\": ";
  append_json_string(out, summed.folder);
  out += ", \"bsse\": ";
  append_json_string(out, summed.bsse);
  out += ", \"order\": " + std::to_string(summed.order) + ", \"energy\": ";
  if (summed.energy.empty()) {
    out += "null, \"energies_file\": ";
    append_json_string(out, summed.energies_file);
  } else {
    append_json_string(out, summed.energy);
  }
  if (summed.from_checkpoints > 0)
    out += ", \"from_checkpoints\": " + std::to_string(summed.from_checkpoints);
  if (const std::string missing = atoms_of_no_monomer(orders, summed.system_atoms);
      !missing.empty()) {
    out += ", \"atoms_in_no_monomer\": ";
    append_json_string(out, missing);
  }
  out += ",\n \"orders\": [";
  for (size_t i = 0; i < orders.size(); ++i) {
    const OrderEnergy& e = orders[i];
    out += i ? ",\n  " : "\n  ";
    out += "{\"order\": " + std::to_string(e.order) + ", \"total\": " + json_number(e.total) +
           ", \"increment\": " + json_number(e.increment) +
           ", \"interaction\": {\"hartree\": " + json_number(e.interaction) +
           ", \"kj_per_mol\": " + json_number(e.interaction * KJ_PER_MOL_PER_HARTREE) +
           ", \"kcal_per_mol\": " + json_number(e.interaction * KCAL_PER_MOL_PER_HARTREE) + "}";
    if (!e.atoms.empty()) {
      out += ",\n   \"atoms\": [";
      for (std::size_t a = 0; a < e.atoms.size(); ++a)
        out += (a ? ", " : "") + std::to_string(e.atoms[a]);
      out += "]";
    }
    if (!e.gradient.empty()) out += ",\n   \"gradient\": " + json_rows(e.gradient, 3);
    if (!e.hessian.empty()) {
      std::size_t width = 1;  // 3N of the 3N x 3N
      while (width * width < e.hessian.size()) ++width;
      out += ",\n   \"hessian\": " + json_rows(e.hessian, width);
    }
    out += "}";
  }
  out += orders.empty() ? "],\n \"jobs\": [" : "\n ],\n \"jobs\": [";
  for (size_t i = 0; i < jobs.size(); ++i) {
    out += i ? ",\n  " : "\n  ";
    out += "{\"job\": " + std::to_string(jobs[i].job) +
           ", \"energy\": " + json_number(jobs[i].energy) + ", \"source\": ";
    append_json_string(out, jobs[i].source);
    out += "}";
  }
  out += jobs.empty() ? "],\n \"failures\": [" : "\n ],\n \"failures\": [";
  for (size_t i = 0; i < failures.size(); ++i) {
    out += i ? ",\n  " : "\n  ";
    out += "{\"job\": " + std::to_string(failures[i].job) + ", \"why\": ";
    append_json_string(out, failures[i].why);
    out += "}";
  }
  out += failures.empty() ? "]" : "\n ]";
  if (!left_out.empty()) {
    out += ",\n \"left_out\": [";
    for (std::size_t i = 0; i < left_out.size(); ++i) {
      out += i ? ",\n  " : "\n  ";
      out += "{\"order\": " + std::to_string(left_out[i].order) +
             ", \"count\": " + std::to_string(left_out[i].jobs.size()) + ", \"jobs\": ";
      append_json_string(out, job_ranges(left_out[i].jobs));
      out += "}";
    }
    out += "\n ]";
  }
  if (!error.empty()) {
    out += ",\n \"error\": ";
    append_json_string(out, error);
  }
  out += "}\n";
  return out;
}

}  // namespace quindrelax
