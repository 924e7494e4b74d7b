// One value-dialog pass of the library next to the same work written
// plainly, and each scheme's formula alone.
#include <benchmark/benchmark.h>

#include <charconv>
#include <cmath>

#include "bench/null_host.h"
#include "dialog/dialog.h"
#include "host/calls/host_calls.h"

namespace {

constexpr int PASSES = 1000;

void per_pass(benchmark::State &state)
{
    state.counters["per_pass"] = benchmark::Counter(
        static_cast<double>(PASSES), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void library_pass(benchmark::State &state)
{
    for (auto _ : state) {
        null_host_passes = PASSES;
        run_scheme_screen(scheme_table[2]);
    }
    per_pass(state);
}
BENCHMARK(library_pass);

void write_fixed(const char *prefix, std::size_t prefix_length, double value, int precision)
{
    char line[256];
    for (std::size_t n = 0; n < prefix_length; ++n)
        line[n] = prefix[n];
    char *end = std::to_chars(line + prefix_length, line + 254, value, std::chars_format::fixed, precision).ptr;
    end[0] = ' ';
    end[1] = '\0';
    UF_UI_write_listing_window(line);
}

// The same dialog call, checks, conversions and writes, with nothing around them.
void plain_pass(benchmark::State &state)
{
    char labels[2][LABEL_SLOT] = {"angle A=", "angle C="};
    double values[2] = {0, 0};
    int flags[2] = {0, 0};
    for (auto _ : state) {
        null_host_passes = PASSES;
        while (uc1609("prompt", labels, 2, values, flags) == UC_OK_EDITED) {
            UF_UI_open_listing_window();
            if (!(values[0] >= -120 && values[0] <= 10))
                UF_UI_write_listing_window("warning");
            if (!(values[1] >= -360 && values[1] <= 360))
                UF_UI_write_listing_window("warning");
            UF_UI_write_listing_window("\n angles");
            write_fixed("\n A= ", 5, values[0], 3);
            write_fixed("\n C= ", 5, values[1], 3);
            UF_UI_write_listing_window("\n cosines");
            const double a = values[0] * 3.1415926 / 180, c = values[1] * 3.1415926 / 180;
            const double sa = std::sin(a), ca = std::cos(a), sc = std::sin(c), cc = std::cos(c);
            write_fixed("\n i=", 4, sc * sa, 5);
            write_fixed("\n j=", 4, cc * -sa, 5);
            write_fixed("\n k=", 4, ca, 5);
            UF_UI_write_listing_window("\n ");
        }
    }
    per_pass(state);
}
BENCHMARK(plain_pass);

void formula(benchmark::State &state)
{
    const axis_scheme &scheme = scheme_table[state.range(0) - 1];
    double first = -30.5, second = 90.25;
    for (auto _ : state) {
        benchmark::DoNotOptimize(first);
        benchmark::DoNotOptimize(second);
        benchmark::DoNotOptimize(scheme.formula(first, second));
    }
}
BENCHMARK(formula)->DenseRange(1, 8)->ArgName("scheme");

} // namespace

BENCHMARK_MAIN();
