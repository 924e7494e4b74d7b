// The inverse of each scheme alone, and toolaxis forward and inverse over a
// million generated rows, next to the same work written plainly (the same
// parse and format calls) and to a plain C reader (strtod, printf "%.17g").
#include <benchmark/benchmark.h>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

#include "cli/batch.h"

namespace {

constexpr int ROWS = 1000000;

// A million rows of each kind, written once per run.
struct row_files {
    std::string directions, angles;
    row_files()
    {
        char dir[] = "/tmp/toolaxis-bench-XXXXXX";
        if (!mkdtemp(dir))
            std::abort();
        directions = std::string(dir) + "/directions.txt";
        angles = std::string(dir) + "/angles.txt";
        std::FILE *d = std::fopen(directions.c_str(), "w"), *a = std::fopen(angles.c_str(), "w");
        for (int r = 0; r < ROWS; ++r) {
            const double tilt = std::fmod(r * 0.37, 120.0) * 3.141592653589793 / 180, turn = r * 0.011;
            std::fprintf(d, "%.9f %.9f %.9f\n", std::sin(tilt) * std::cos(turn), std::sin(tilt) * std::sin(turn),
                         std::cos(tilt));
            std::fprintf(a, "%.4f %.4f\n", -std::fmod(r * 0.37, 120.0), std::fmod(r * 0.61, 720.0) - 360);
        }
        std::fclose(d);
        std::fclose(a);
    }
    ~row_files()
    {
        std::remove(directions.c_str());
        std::remove(angles.c_str());
        rmdir(directions.substr(0, directions.rfind('/')).c_str());
    }
};

const row_files &files()
{
    static const row_files f;
    return f;
}

const machine_record DMU_125PA = builtin_record(machine_table[2]);

void rows_per_second(benchmark::State &state)
{
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * ROWS);
}

// One inverse after another over 64 directions of the scheme, each from
// the answer before.
template <class M> void inverses(benchmark::State &state, const axis_scheme &s, const M &solver)
{
    direction_cosines d[64];
    for (int n = 0; n < 64; ++n)
        d[n] = s.formula(-n * 1.7 + 20, n * 11.3 - 300);
    angle_pair previous = {0, 0};
    int n = 0;
    for (auto _ : state) {
        const inverse_answer a = inverse(solver, d[n++ & 63], previous);
        previous = a.chosen;
        benchmark::DoNotOptimize(previous);
    }
}

void inverse_of_scheme(benchmark::State &state)
{
    const axis_scheme &s = scheme_table[state.range(0) - 1];
    inverses(state, s, s);
}
BENCHMARK(inverse_of_scheme)->DenseRange(1, SCHEME_COUNT);

// The same directions through the kinematics of each built-in machine.
void inverse_of_machine(benchmark::State &state)
{
    const machine &entry = machine_table[state.range(0) - 1];
    inverses(state, scheme_of(entry), builtin_record(entry));
}
BENCHMARK(inverse_of_machine)->DenseRange(1, MACHINE_COUNT);

void toolaxis_batch(benchmark::State &state, bool is_inverse)
{
    const batch_options options{&DMU_125PA, is_inverse, {0, 0}, -1, CSV, placement_of(DMU_125PA, false, 0, nullptr)};
    const std::vector<const char *> in = {is_inverse ? files().directions.c_str() : files().angles.c_str()};
    std::FILE *out = std::fopen("/dev/null", "w"), *err = std::fopen("/dev/null", "w");
    for (auto _ : state)
        benchmark::DoNotOptimize(run_batch(options, in, out, err));
    std::fclose(out);
    std::fclose(err);
    rows_per_second(state);
}

// The same work written plainly: fgets, the same from_chars and to_chars.
void plain_batch(benchmark::State &state, bool is_inverse)
{
    const machine_record &s = DMU_125PA;
    std::FILE *out = std::fopen("/dev/null", "w");
    static char output[1 << 16];
    for (auto _ : state) {
        std::FILE *in = std::fopen(is_inverse ? files().directions.c_str() : files().angles.c_str(), "r");
        char line[256];
        std::size_t used = 0;
        angle_pair previous = {0, 0};
        while (std::fgets(line, sizeof line, in)) {
            double v[3];
            const char *at = line, *end = line + std::strlen(line);
            int count = 0;
            while (count < 3 && at < end) {
                while (at < end && (*at == ' ' || *at == '\n'))
                    ++at;
                if (at == end)
                    break;
                at = std::from_chars(at, end, v[count++]).ptr;
            }
            double results[3];
            int result_count;
            if (is_inverse) {
                const inverse_answer a = inverse(s, {v[0], v[1], v[2]}, previous);
                previous = a.chosen;
                results[0] = a.chosen.first, results[1] = a.chosen.second, result_count = 2;
            } else {
                const vec3 d = forward(s, {v[0], v[1]});
                results[0] = d.i, results[1] = d.j, results[2] = d.k, result_count = 3;
            }
            if (used > sizeof output - 200) {
                std::fwrite(output, 1, used, out);
                used = 0;
            }
            for (int n = 0; n < count; ++n) {
                used =
                    static_cast<std::size_t>(std::to_chars(output + used, output + sizeof output, v[n]).ptr - output);
                output[used++] = ',';
            }
            for (int n = 0; n < result_count; ++n) {
                used = static_cast<std::size_t>(std::to_chars(output + used, output + sizeof output, results[n]).ptr -
                                                output);
                output[used++] = ',';
            }
            std::memcpy(output + used, "ok\n", 3);
            used += 3;
        }
        std::fwrite(output, 1, used, out);
        std::fclose(in);
    }
    std::fclose(out);
    rows_per_second(state);
}

// A plain C program: strtod in, printf("%.17g") out, one row at a time.
void c_batch(benchmark::State &state, bool is_inverse)
{
    const machine_record &s = DMU_125PA;
    std::FILE *out = std::fopen("/dev/null", "w");
    for (auto _ : state) {
        std::FILE *in = std::fopen(is_inverse ? files().directions.c_str() : files().angles.c_str(), "r");
        char line[256];
        angle_pair previous = {0, 0};
        while (std::fgets(line, sizeof line, in)) {
            char *at = line;
            double v[3];
            for (int n = 0; n < (is_inverse ? 3 : 2); ++n)
                v[n] = std::strtod(at, &at);
            if (is_inverse) {
                const inverse_answer a = inverse(s, {v[0], v[1], v[2]}, previous);
                previous = a.chosen;
                std::fprintf(out, "%.17g,%.17g,%.17g,%.17g,%.17g,%s\n", v[0], v[1], v[2], a.chosen.first,
                             a.chosen.second, "ok");
            } else {
                const vec3 d = forward(s, {v[0], v[1]});
                std::fprintf(out, "%.17g,%.17g,%.17g,%.17g,%.17g,%s\n", v[0], v[1], d.i, d.j, d.k, "ok");
            }
        }
        std::fclose(in);
    }
    std::fclose(out);
    rows_per_second(state);
}

BENCHMARK_CAPTURE(toolaxis_batch, inverse, true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(plain_batch, inverse, true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(c_batch, inverse, true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(toolaxis_batch, forward, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(plain_batch, forward, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(c_batch, forward, false)->Unit(benchmark::kMillisecond);

} // namespace
