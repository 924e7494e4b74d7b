// Any bytes as an NC program, ISO or Heidenhain: toolaxis check with its
// CSV and plot, and toolaxis verify against a short CL path. No crash, no
// leak, and an exit status of the three there are.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

#include "path/check.h"
#include "verify/verify.h"

namespace {

struct scratch {
    std::string dir, input, cl, csv, plot;
    scratch()
    {
        char pattern[] = "/tmp/toolaxis-nc-fuzz-XXXXXX";
        if (!mkdtemp(pattern))
            std::abort();
        dir = pattern;
        input = dir + "/program.nc", cl = dir + "/path.cls", csv = dir + "/blocks.csv", plot = dir + "/plot.svg";
        std::FILE *f = std::fopen(cl.c_str(), "wb");
        std::fputs("RAPID\nGOTO/0,0,50,0,0,1\nGOTO/0,0,0\nGOTO/10,0,0,0,0.6,0.8\nCIRCLE/10,10,0,0,0,1,10\n"
                   "GOTO/20,10,0\nGOTO/20,10,0,0,0,1\n",
                   f);
        std::fclose(f);
    }
    ~scratch()
    {
        for (const std::string &f : {input, cl, csv, plot})
            std::remove(f.c_str());
        rmdir(dir.c_str());
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    static const scratch files;
    static std::FILE *null_out = std::fopen("/dev/null", "w");
    if (size == 0)
        return 0;
    static const std::vector<machine_record> machines = [] {
        std::vector<machine_record> all;
        for (const machine &m : machine_table) {
            machine_record r = builtin_record(m);
            machine_geometry &g = r.geometry;
            g.given = true;
            g.origin = {10, -20, 30};
            g.point[0] = {5, 0, 100}, g.point[1] = {0, 7, -3};
            g.linear[0] = {true, -200, 200}, g.linear[1] = {true, -150, 150}, g.linear[2] = {true, -50, 400};
            g.speed[0] = g.speed[1] = 20000, g.speed[2] = 8000; // timed; the second rotary has none
            r.axes[0].speed = 3600;
            all.push_back(r);
        }
        return all;
    }();
    // The first byte picks the machine, the dialect and the options.
    const machine_record &m = machines[data[0] % machines.size()];
    const int choice = data[0] / static_cast<int>(machines.size());
    std::FILE *in = std::fopen(files.input.c_str(), "wb");
    std::fwrite(data + 1, 1, size - 1, in);
    std::fclose(in);

    check_options options{&m, {0, 0}, true, 5, -1, files.csv.c_str(), files.plot.c_str(), false, false};
    options.input = INPUT_NC;
    options.dialect = choice % 3 == 0 ? DIALECT_FROM_FILE : choice % 3 == 1 ? DIALECT_ISO : DIALECT_HEIDENHAIN;
    options.tool_length = 25;
    options.tcp = choice % 4 == 3;
    int status = run_check(options, {files.input.c_str()}, null_out, null_out);
    if (status < 0 || status > 2)
        std::abort();

    verify_options verify{&m};
    verify.tool_length = 25;
    verify.dialect = options.dialect;
    verify.tolerance = choice % 2 ? 1e3 : NAN; // a wide one matches much
    // A quarter of the time on three threads, the program's lines in
    // batches of two.
    if (choice % 4 == 1)
        verify.threads = 3, verify.batch_lines = 2;
    status = run_verify(verify, {files.cl.c_str()}, files.input.c_str(), null_out, null_out);
    if (status < 0 || status > 2)
        std::abort();
    return 0;
}
