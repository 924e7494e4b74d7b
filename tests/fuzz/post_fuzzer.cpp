// toolaxis post over any bytes as a CL file, in both dialects, with TCPM
// and without, on machines with their axes off the zero, an origin and
// slides: no crash, no leak, nothing left behind where it fails, and
// where it writes a program, verify of it against the bytes passes.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

#include "post/post.h"
#include "verify/verify.h"

namespace {

struct scratch {
    std::string dir, input, program;
    scratch()
    {
        char pattern[] = "/tmp/toolaxis-post-fuzz-XXXXXX";
        if (!mkdtemp(pattern))
            std::abort();
        dir = pattern;
        input = dir + "/path.cls", program = dir + "/program.nc";
    }
    ~scratch()
    {
        std::remove(input.c_str());
        std::remove(program.c_str());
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

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    static const scratch files;
    static std::FILE *null_out = std::fopen("/dev/null", "w");
    if (size == 0 || size > 4096)
        return 0;
    static const std::vector<machine_record> machines = [] {
        std::vector<machine_record> all;
        for (const machine &m : machine_table) {
            machine_record r = builtin_record(m);
            if (r.answers_only)
                continue;
            machine_geometry &g = r.geometry;
            g.given = true;
            g.origin = {10, -20, 30};
            g.point[0] = {5, 0, 100}, g.point[1] = {0, 7, -3};
            g.linear[0] = {true, -400, 400}, g.linear[1] = {true, -300, 300}, g.linear[2] = {true, -100, 500};
            r.axes[0].speed = 2000, r.geometry.speed[0] = r.geometry.speed[1] = r.geometry.speed[2] = 8000;
            all.push_back(r);
        }
        return all;
    }();
    const unsigned pick = data[0];
    const machine_record &m = machines[pick % machines.size()];
    std::FILE *in = std::fopen(files.input.c_str(), "wb");
    std::fwrite(data + 1, 1, size - 1, in);
    std::fclose(in);
    std::remove(files.program.c_str());

    post_options o;
    o.target = &m;
    o.tcp = (pick / 8) % 2 == 1;
    o.dialect = (pick / 16) % 2 ? NC_HEIDENHAIN : NC_ISO;
    o.tool_length = 20.0 + pick % 5;
    if ((pick / 32) % 2)
        o.max_step = 30;
    o.output = files.program.c_str();
    const int status = run_post(o, {files.input.c_str()}, null_out, null_out);
    require(status == 0 || status == 1 || status == 2, "a known exit status");
    std::FILE *written = std::fopen(files.program.c_str(), "rb");
    require((status == 0) == (written != nullptr), "a program written exactly when post succeeds");
    if (!written)
        return 0;
    std::fclose(written);
    verify_options v;
    v.target = &m;
    v.tool_length = *o.tool_length;
    v.tcp = *o.tcp;
    const int verified = run_verify(v, {files.input.c_str()}, files.program.c_str(), null_out, null_out);
    if (verified != 0) {
        std::fprintf(stderr, "verify of the program post wrote: status %d\n", verified);
        run_verify(v, {files.input.c_str()}, files.program.c_str(), stderr, stderr);
        std::abort();
    }
    return 0;
}
