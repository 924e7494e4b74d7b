// toolaxis check over a generated ten-million-move CL file, against a plain
// reader that only reads the file and parses every motion record's numbers
// with std::from_chars.
#include <benchmark/benchmark.h>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "base/pipeline.h"
#include "geometry/pose.h"
#include "machines/machine_file.h"
#include "path/check.h"
#include "post/post.h"
#include "verify/verify.h"

namespace {

constexpr long MOVES = 10000000;

struct cl_file {
    std::string path;
    long long bytes = 0;
    cl_file()
    {
        char dir[] = "/tmp/toolaxis-check-bench-XXXXXX";
        if (!mkdtemp(dir))
            std::abort();
        path = std::string(dir) + "/path.cls";
        std::FILE *f = std::fopen(path.c_str(), "w");
        char line[160];
        for (long m = 0; m < MOVES; ++m) {
            if (m % 1000000 == 0)
                std::fprintf(f, "TOOL PATH/OPERATION_%ld,TOOL,BALL_MILL\nFEDRAT/MMPM,2500.0000\n", m / 1000000);
            if (m % 1000 == 0)
                std::fputs("RAPID\n", f);
            // A tilt sweeping 0..40 degrees while the axis turns round.
            const double tilt = (20 + 20 * std::sin(m * 1e-4)) * 3.141592653589793 / 180, turn = m * 2e-4;
            const double x = std::fmod(m * 0.01, 200.0) - 100, y = std::fmod(m * 0.003, 80.0),
                         z = 5 * std::sin(m * 1e-3);
            if (m % 10 == 9)
                std::snprintf(line, sizeof line, "GOTO/%.4f,%.4f,%.4f\n", x, y, z);
            else
                std::snprintf(line, sizeof line, "GOTO/%.4f,%.4f,%.4f,%.7f,%.7f,%.7f\n", x, y, z,
                              std::sin(tilt) * std::cos(turn), std::sin(tilt) * std::sin(turn), std::cos(tilt));
            std::fputs(line, f);
        }
        std::fputs("END-OF-PATH\n", f);
        std::fclose(f);
        struct stat s;
        stat(path.c_str(), &s);
        bytes = s.st_size;
    }
    ~cl_file()
    {
        std::remove(path.c_str());
        rmdir(path.substr(0, path.rfind('/')).c_str());
    }
};

// The threads a case runs on: its argument, 0 for every core.
int threads_of(const benchmark::State &state)
{
    return state.range(0) > 0 ? static_cast<int>(state.range(0)) : default_threads();
}

const cl_file &file()
{
    static const cl_file f;
    return f;
}

void figures(benchmark::State &state)
{
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * MOVES);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * file().bytes);
}

// The DMU-125PA built in, or read from the file it writes of itself.
machine_record dmu_125pa(bool from_file)
{
    machine_record m = builtin_record(machine_table[2]);
    if (!from_file)
        return m;
    const std::string path = file().path + ".toml";
    std::FILE *f = std::fopen(path.c_str(), "w");
    std::fputs(machine_file_text(m).c_str(), f);
    std::fclose(f);
    if (!read_machine_file(path, m, stderr))
        std::abort();
    std::remove(path.c_str());
    return m;
}

void toolaxis_check(benchmark::State &state, bool from_file, bool plan)
{
    std::FILE *out = std::fopen("/dev/null", "w");
    const machine_record m = dmu_125pa(from_file);
    check_options options{&m, {0, 0}, false, 5, -1, nullptr, nullptr, false, plan};
    options.threads = threads_of(state);
    const std::vector<const char *> files = {file().path.c_str()}; // made before the clock runs
    for (auto _ : state)
        benchmark::DoNotOptimize(run_check(options, files, out, out));
    std::fclose(out);
    figures(state);
}
// Each on 1, 2 and 4 threads and on every core (0).
BENCHMARK_CAPTURE(toolaxis_check, built_in, false, false)
    ->Arg(1)
    ->Arg(2)
    ->Arg(4)
    ->Arg(0)
    ->Unit(benchmark::kMillisecond);

// The placed machine of the tip's cases.
machine_record placed_dmu_125pa()
{
    machine_record m = dmu_125pa(false);
    machine_geometry &g = m.geometry;
    g.given = true;
    g.origin = {30, -20, 150};
    g.point[0] = {0, 0, 200}, g.point[1] = {40, 25, 0};
    g.linear[0] = {true, -400, 400}, g.linear[1] = {true, -300, 300}, g.linear[2] = {true, 0, 600};
    return m;
}

// The same machine placed: its axes off the zero, the part's zero on a
// fixture, slides with travel; the tip followed with a tool of 150, its
// deviation measured on every feed move. units: given, or read from the
// file (which names none: the whole file is read for it first).
void toolaxis_check_tip(benchmark::State &state, bool units_given, bool plan)
{
    std::FILE *out = std::fopen("/dev/null", "w");
    const machine_record m = placed_dmu_125pa();
    check_options options{&m, {0, 0}, false, 5, -1, nullptr, nullptr, false, plan};
    options.positions = true;
    options.tool_length = 150;
    options.threads = threads_of(state);
    options.units = units_given ? UNITS_MM : UNITS_FROM_FILE;
    const std::vector<const char *> files = {file().path.c_str()};
    for (auto _ : state)
        benchmark::DoNotOptimize(run_check(options, files, out, out));
    std::fclose(out);
    figures(state);
}
BENCHMARK_CAPTURE(toolaxis_check_tip, units_given, true, false)
    ->Arg(1)
    ->Arg(2)
    ->Arg(4)
    ->Arg(0)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(toolaxis_check_tip, units_from_the_file, false, false)->Arg(0)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(toolaxis_check_tip, plan, true, true)->Arg(0)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(toolaxis_check, machine_file, true, false)->Arg(0)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(toolaxis_check, plan, false, true)->Arg(1)->Arg(2)->Arg(4)->Arg(0)->Unit(benchmark::kMillisecond);

// The NC program of the CL file for the placed machine, a tool of 150:
// the angles nearest the block before, four decimals, as a post writes.
struct nc_file {
    std::string path;
    nc_file()
    {
        path = file().path + ".nc";
        const machine_record m = placed_dmu_125pa();
        const placement p = placement_of(m, false, 150, nullptr);
        std::FILE *f = std::fopen(path.c_str(), "w");
        std::fputs("%\nO1000\nN10 G21 G90\n", f);
        angle_pair pose = {0, 0};
        vec3 axis = {0, 0, 1};
        for (long n = 0; n < MOVES; ++n) {
            const double tilt = (20 + 20 * std::sin(n * 1e-4)) * 3.141592653589793 / 180, turn = n * 2e-4;
            const double x = std::fmod(n * 0.01, 200.0) - 100, y = std::fmod(n * 0.003, 80.0),
                         z = 5 * std::sin(n * 1e-3);
            char text[32];
            const auto written = [&](double v, int decimals) { // as the CL file has it
                std::snprintf(text, sizeof text, "%.*f", decimals, v);
                return std::strtod(text, nullptr);
            };
            if (n % 10 != 9)
                axis = {written(std::sin(tilt) * std::cos(turn), 7), written(std::sin(tilt) * std::sin(turn), 7),
                        written(std::cos(tilt), 7)};
            pose = inverse(m, axis, pose).chosen;
            const vec3 at = position_of(m, p, {written(x, 4), written(y, 4), written(z, 4)}, pose);
            std::fprintf(f, "%sX%.4f Y%.4f Z%.4f %s%.4f %s%.4f\n",
                         n % 1000 == 0   ? "G0 "
                         : n % 1000 == 1 ? "G1 "
                                         : "",
                         at.i, at.j, at.k, m.axes[0].letter.c_str(), pose.first, m.axes[1].letter.c_str(), pose.second);
        }
        std::fputs("M30\n%\n", f);
        std::fclose(f);
    }
    ~nc_file() { std::remove(path.c_str()); }
};

// toolaxis verify of that program against the CL file.
void toolaxis_verify(benchmark::State &state)
{
    static const nc_file program;
    std::FILE *out = std::fopen("/dev/null", "w");
    const machine_record m = placed_dmu_125pa();
    verify_options options{&m};
    options.tool_length = 150;
    options.threads = threads_of(state);
    for (auto _ : state)
        if (run_verify(options, {file().path.c_str()}, program.path.c_str(), out, out) != 0)
            state.SkipWithError("the program does not follow its toolpath");
    std::fclose(out);
    figures(state);
}
BENCHMARK(toolaxis_verify)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

// toolaxis post of the CL file for the placed machine, a tool of 150, with
// TCPM and without: beside check --plan with the tip, whose plan it posts.
void toolaxis_post(benchmark::State &state, bool tcp)
{
    std::FILE *out = std::fopen("/dev/null", "w");
    machine_record m = placed_dmu_125pa();
    m.geometry.linear[1].upper = 500; // the path's Y goes past 300: nothing is posted beyond the travel
    post_options o;
    o.target = &m;
    o.tool_length = 150;
    o.tcp = tcp;
    o.threads = threads_of(state);
    const std::string program = file().path + ".posted.nc";
    o.output = program.c_str();
    const std::vector<const char *> files = {file().path.c_str()};
    for (auto _ : state)
        if (run_post(o, files, out, out) != 0)
            state.SkipWithError("post wrote nothing");
    std::remove(program.c_str());
    std::fclose(out);
    figures(state);
}
BENCHMARK_CAPTURE(toolaxis_post, tcp, true)->Arg(0)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(toolaxis_post, no_tcp, false)->Arg(0)->Unit(benchmark::kMillisecond);

// Reads the file in large blocks and parses the numbers of every GOTO.
void plain_reader(benchmark::State &state)
{
    static char block[1 << 20];
    file();
    for (auto _ : state) {
        std::FILE *in = std::fopen(file().path.c_str(), "rb");
        double sum = 0;
        std::size_t kept = 0;
        for (std::size_t got; (got = std::fread(block + kept, 1, sizeof block - kept, in)) > 0 || kept > 0;) {
            const char *at = block, *end = block + kept + got;
            for (const char *feed; (feed = static_cast<const char *>(std::memchr(at, '\n', end - at))); at = feed + 1) {
                if (std::strncmp(at, "GOTO/", 5) != 0)
                    continue;
                for (const char *p = at + 5; p < feed;) {
                    double v;
                    p = std::from_chars(p, feed, v).ptr;
                    sum += v;
                    if (p < feed && *p == ',')
                        ++p;
                    else
                        break;
                }
            }
            kept = static_cast<std::size_t>(end - at);
            std::memmove(block, at, kept);
            if (got == 0)
                break;
        }
        std::fclose(in);
        benchmark::DoNotOptimize(sum);
    }
    figures(state);
}
BENCHMARK(plain_reader)->Unit(benchmark::kMillisecond);

} // namespace
