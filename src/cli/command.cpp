#include "cli/command.h"

#include <cstdio>
#include <cstdlib>

#include "base/exit_status.h"
#include "base/pipeline.h"
#include "base/platform.h"
#include "base/rows.h"
#include "machines/machine_list.h"
#include "programs/cl_reader.h"

const char *const MACHINE_HELP = "Menu entry 1-9, machine id, or machine file (see: toolaxis machines)";
const char *const FOLDER_HELP = "Read the machine files of this folder too (may be repeated)";

void add_machine_options(CLI::App *sub, command &c)
{
    sub->add_option("-m,--machine", c.machine_text, MACHINE_HELP)->required();
    sub->add_option("--machines", c.folders, FOLDER_HELP)->allow_extra_args(false);
}

void add_threads_option(CLI::App *sub, command &c)
{
    sub->add_option("--threads", c.threads, "Threads at work, at least 1 (default: the cores the process may use)")
        ->check(CLI::Range(1, 4096));
}

void add_geometry_options(CLI::App *sub, command &c, const char *unit)
{
    sub->add_option("--tool-length", c.tool_length,
                    std::string("From the gauge point to the tool tip, in ") + unit + " unit (default 0)");
    sub->add_option("--origin", c.origin_text,
                    "Where the part's zero lies in machine coordinates, X,Y,Z (default: the machine's)");
}

void add_circle_option(CLI::App *sub, std::string &circle)
{
    sub->add_option("--circle", circle,
                    "How CIRCLE records turn about their axis, cw or ccw (default: cw in the host's CL files, "
                    "those with a TOOL PATH record, else ccw)")
        ->check(CLI::IsMember({"cw", "ccw"}));
}

int circle_of(const std::string &circle)
{
    return circle.empty() ? CIRCLE_FROM_FILE : circle == "cw" ? CIRCLE_CW : CIRCLE_CCW;
}

int usage(const std::string &what)
{
    std::fprintf(stderr, "toolaxis: %s\nRun with --help for more information.\n", what.c_str());
    return EXIT_USAGE;
}

bool read_list(const std::string &text, double *values, int count)
{
    row_fault fault;
    std::size_t at = 0;
    for (int n = 0; n < count; ++n) {
        const std::size_t comma = text.find(',', at);
        if ((comma == std::string::npos) != (n == count - 1))
            return false;
        const std::string_view field =
            std::string_view(text).substr(at, comma == std::string::npos ? comma : comma - at);
        if (!read_number(field, values[n], fault))
            return false;
        at = comma + 1;
    }
    return true;
}

std::vector<const char *> pointers(const std::vector<std::string> &texts)
{
    std::vector<const char *> out;
    for (const std::string &t : texts)
        out.push_back(t.c_str());
    return out;
}

int settle(const command &c, settled &s)
{
    std::vector<machine_record> known;
    if (!load_machines(c.folders, known, stderr))
        return EXIT_USAGE;
    if (!pick_machine(known, c.machine_text, s.target, stderr))
        return EXIT_USAGE;
    double given[3];
    if (!c.from_text.empty() && !read_list(c.from_text, given, 2))
        return usage("--from: expected FIRST,SECOND in degrees, got '" + c.from_text + "'");
    if (!c.from_text.empty())
        s.from = {given[0], given[1]};
    if (!c.origin_text.empty() && !read_list(c.origin_text, given, 3))
        return usage("--origin: expected X,Y,Z, got '" + c.origin_text + "'");
    if (!c.origin_text.empty())
        s.origin = {given[0], given[1], given[2]};
    if (!std::isfinite(c.tool_length))
        return usage("--tool-length: expected a finite length");
    s.origin_given = c.origin_text.empty() ? nullptr : &s.origin;
    s.threads = c.threads > 0 ? c.threads : default_threads();
    // Batches made small, for the tests that cut records across them.
    std::string batch_text;
    s.batch_size =
        environment("TOOLAXIS_BATCH_SIZE", batch_text) ? static_cast<std::size_t>(std::atol(batch_text.c_str())) : 0;
    return 0;
}
