// toolaxis check over any bytes as a CL file, with its CSV and plot: no
// crash, no leak, and every motion record gets its CSV row. Every other
// run follows the tip on a machine with geometry (positions, slide
// travel, arcs, deviation) and writes the linearized copy; some are read
// in tiny pieces, some on three threads, some of those without any rows.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

#include "path/check.h"

namespace {

struct scratch {
    std::string dir, input, csv, plot, linearized;
    scratch()
    {
        char pattern[] = "/tmp/toolaxis-check-fuzz-XXXXXX";
        if (!mkdtemp(pattern))
            std::abort();
        dir = pattern;
        input = dir + "/path.cls", csv = dir + "/moves.csv", plot = dir + "/plot.svg";
        linearized = dir + "/linear.cls";
    }
    ~scratch()
    {
        for (const std::string &f : {input, csv, plot, linearized})
            std::remove(f.c_str());
        rmdir(dir.c_str());
    }
};

void require(bool ok, const char *what)
{
    if (!ok) {
        std::fprintf(stderr, "broken: %s\n", what);
        std::abort();
    }
}

long count_lines(const std::string &path)
{
    std::FILE *f = std::fopen(path.c_str(), "rb");
    long lines = 0;
    for (int c; f && (c = std::fgetc(f)) != EOF;)
        lines += c == '\n';
    if (f)
        std::fclose(f);
    return lines;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    static const scratch files;
    static std::FILE *null_out = std::fopen("/dev/null", "w");
    if (size == 0)
        return 0;
    // The first byte picks the machine and the jump step.
    static const std::vector<machine_record> machines = [] {
        std::vector<machine_record> all;
        for (const machine &m : machine_table)
            all.push_back(builtin_record(m));
        return all;
    }();
    // The same machines with their axes off the zero, an origin and slides.
    static const std::vector<machine_record> placed = [] {
        std::vector<machine_record> all = machines;
        for (machine_record &m : all) {
            machine_geometry &g = m.geometry;
            g.given = true;
            g.origin = {10, -20, 30};
            g.point[0] = {5, 0, 100}, g.point[1] = {0, 7, -3};
            g.linear[0] = {true, -200, 200}, g.linear[1] = {true, -150, 150}, g.linear[2] = {true, -50, 400};
            g.speed[0] = g.speed[1] = 20000, g.speed[2] = 8000; // timed; the second rotary has none
            m.axes[0].speed = 3600;
        }
        return all;
    }();
    const bool tip = (data[0] / MACHINE_COUNT / 4) % 2 == 1;
    const machine_record &m = (tip ? placed : machines)[data[0] % MACHINE_COUNT];
    std::FILE *in = std::fopen(files.input.c_str(), "wb");
    std::fwrite(data + 1, 1, size - 1, in);
    std::fclose(in);

    // Every other input is planned over the whole path, half of those from --from.
    const bool plan = (data[0] / MACHINE_COUNT) % 2 == 1, from = (data[0] / MACHINE_COUNT) % 4 == 3;
    check_options options{&m, {0, 0}, from, 1.0 + data[0] / 16, -1, files.csv.c_str(), files.plot.c_str(), false, plan};
    options.input = INPUT_CL; // NC programs have a fuzzer of their own
    if (tip) {
        options.positions = true;
        options.tool_length = 25.0 + data[0] % 7;
        options.tcp = data[0] % 5 == 0;
        options.tolerance = data[0] % 3 == 0 ? 1e-4 : NAN;
        options.linearize_path = files.linearized.c_str();
    }
    // A third of the inputs read in pieces of a few bytes, so that a piece's
    // end falls everywhere; a quarter on three threads, the tips of every
    // pose put ahead of the choice.
    options.batch_size = size % 3 == 0 ? 1 + data[size - 1] % 9 : 0;
    options.threads = size % 4 == 1 ? 3 : 1;
    // Half of those without rows, a plot or a copy: the tip followed after
    // the choice, and a plan followed from the poses worked out ahead.
    const bool rows = !(options.threads == 3 && size % 8 == 5);
    if (!rows)
        options.csv_path = options.plot_path = options.linearize_path = nullptr;
    const int status = run_check(options, {files.input.c_str()}, null_out, null_out);

    // One CSV row per motion record: count GOTO and FROM records by hand.
    long motions = 0;
    std::string record;
    bool continued = false;
    const auto finish = [&](std::string text) {
        std::size_t start = text.find_first_not_of(" \t");
        if (start == std::string::npos)
            return;
        text = text.substr(start);
        const std::string major = text.substr(0, text.find('/'));
        std::string word;
        for (char c : major)
            word += static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c);
        while (!word.empty() && (word.back() == ' ' || word.back() == '\t'))
            word.pop_back();
        motions += word == "GOTO" || word == "FROM";
    };
    std::string line;
    const auto end_line = [&] {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        const std::size_t comment = line.find("$$");
        std::string text = comment == std::string::npos ? line : line.substr(0, comment);
        while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
            text.pop_back();
        const bool goes_on = !text.empty() && text.back() == '$';
        if (goes_on)
            text.pop_back();
        if (!continued && !goes_on) {
            finish(text);
        } else {
            if (!continued)
                record.clear();
            record += text;
            continued = goes_on;
            if (!goes_on)
                finish(record);
        }
        line.clear();
    };
    for (std::size_t n = 1; n < size; ++n) {
        if (data[n] == '\n')
            end_line();
        else
            line += static_cast<char>(data[n]);
    }
    if (!line.empty())
        end_line();
    if (continued)
        finish(record);
    // A file without any CL record is refused; one with a motion record is not.
    require(status == 0 || status == 1 || (status == 2 && motions == 0), "a readable file gets a verdict");
    if (status != 2 && rows)
        require(count_lines(files.csv) == motions + 1, "a CSV row for every motion record");
    return 0;
}
