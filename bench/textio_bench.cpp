// Benchmarks of the text services against the bare standard conversions they
// are built on: reading an atom line against three std::from_chars calls,
// and editing a coordinate field against one std::to_chars call and against
// the exact integer path that the fields use.
#include <benchmark/benchmark.h>

#include <array>
#include <charconv>
#include <string>
#include <string_view>
#include <system_error>

#include "textio/fields.h"
#include "textio/freeform.h"
#include "textio/editing.h"
#include "textio/fixed_digits.h"
#include "textio/realconv.h"

using namespace quindrelax;

namespace {

constexpr std::string_view atom_line = "O    -1.23456789  0.12345678  12.00000000";
constexpr std::array<std::string_view, 3> coordinate_texts = {"-1.23456789", "0.12345678",
                                                              "12.00000000"};
constexpr std::array<double, 3> coordinates = {-1.23456789, 0.12345678, 12.0};

// (1) One atom line read free-form into a 10-character label and three reals.
void free_form_atom_line(benchmark::State& state) {
  Field label = make_field(10);
  double x = 0, y = 0, z = 0;
  free_form_read(text_source(atom_line),
                 {text_item(label), real_item(x), real_item(y), real_item(z)});
  if (label != "O         " || x != coordinates[0] || y != coordinates[1] || z != coordinates[2]) {
    state.SkipWithError("the atom line was not read as expected");
    return;
  }
  for (auto _ : state) {
    std::string_view line = atom_line;
    benchmark::DoNotOptimize(line);
    free_form_read(text_source(line), {text_item(label), real_item(x), real_item(y), real_item(z)});
    benchmark::DoNotOptimize(label.data());
    benchmark::DoNotOptimize(x);
    benchmark::DoNotOptimize(y);
    benchmark::DoNotOptimize(z);
  }
}
BENCHMARK(free_form_atom_line);

// (2) The three conversions of that line alone.
void bare_from_chars_three(benchmark::State& state) {
  double values[3] = {};
  for (auto _ : state) {
    for (int i = 0; i < 3; ++i) {
      std::string_view text = coordinate_texts[i];
      benchmark::DoNotOptimize(text);
      std::from_chars(text.data(), text.data() + text.size(), values[i]);
      benchmark::DoNotOptimize(values[i]);
    }
  }
}
BENCHMARK(bare_from_chars_three);

// (2) The same three through the exact path of short decimals that the
// free-form reader takes for them.
void bare_short_decimal_three(benchmark::State& state) {
  double values[3] = {};
  for (auto _ : state) {
    for (int i = 0; i < 3; ++i) {
      std::string_view text = coordinate_texts[i];
      benchmark::DoNotOptimize(text);
      convert_short_decimal(text.data(), text.data() + text.size(), values[i]);
      benchmark::DoNotOptimize(values[i]);
    }
  }
}
BENCHMARK(bare_short_decimal_three);

// (3) The three coordinate fields of the atom line, edited one by one.
void edit_fixed_three(benchmark::State& state) {
  if (edit_fixed(coordinates[0], 14, 8) != "   -1.23456789") {
    state.SkipWithError("the field was not edited as expected");
    return;
  }
  for (auto _ : state) {
    for (double value : coordinates) {
      benchmark::DoNotOptimize(value);
      std::string field = edit_fixed(value, 14, 8);
      benchmark::DoNotOptimize(field.data());
    }
  }
}
BENCHMARK(edit_fixed_three);

// (3) The same fields appended to one reused record buffer.
void append_fixed_three(benchmark::State& state) {
  std::string record;
  record.reserve(64);
  for (auto _ : state) {
    record.clear();
    for (double value : coordinates) {
      benchmark::DoNotOptimize(value);
      append_fixed(record, value, 14, 8);
    }
    benchmark::DoNotOptimize(record.data());
  }
}
BENCHMARK(append_fixed_three);

// (4) The bare conversions of the same values, fixed with 8 decimals. Run the
// comparisons interleaved, as the machine's state shifts between runs:
//   textio_bench --benchmark_repetitions=30 --benchmark_enable_random_interleaving=true
void bare_to_chars_three(benchmark::State& state) {
  char text[64];
  for (auto _ : state) {
    for (double value : coordinates) {
      benchmark::DoNotOptimize(value);
      std::to_chars_result r =
          std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, 8);
      benchmark::DoNotOptimize(r.ptr);
      benchmark::ClobberMemory();
    }
  }
}
BENCHMARK(bare_to_chars_three);

// (5) The same conversions through the exact integer path of the fixed-point
// fields, which writes the same text as (4).
void bare_fixed_chars_three(benchmark::State& state) {
  char text[64];
  for (auto _ : state) {
    for (double value : coordinates) {
      benchmark::DoNotOptimize(value);
      std::to_chars_result r = fixed_chars(text, text + sizeof text, value, 8);
      benchmark::DoNotOptimize(r.ptr);
      benchmark::ClobberMemory();
    }
  }
}
BENCHMARK(bare_fixed_chars_three);

}  // namespace

BENCHMARK_MAIN();
