// toolaxis post: CL files written as the machine's NC program.
#include "base/exit_status.h"
#include "base/platform.h"
#include "cli/command.h"
#include "path/check.h"
#include "post/post.h"
#include "programs/nc_writer.h"

CLI::App *add_post_command(CLI::App &app, post_command &p)
{
    command &c = p.c;
    CLI::App *sub = app.add_subcommand("post", "Write CL files as the NC program of the machine");
    add_machine_options(sub, c);
    sub->add_option("-o,--output", p.output, "Write the program to this file (default: standard output)");
    sub->add_option("--dialect", p.dialect, "The program's dialect, iso or heidenhain (default iso)")
        ->check(CLI::IsMember({"iso", "heidenhain"}));
    sub->add_flag("--tcp", p.tcp, "Write for TCPM: X Y Z the tip in part coordinates");
    add_geometry_options(sub, c, "the CL file's");
    sub->add_option("--tolerance", p.tolerance,
                    "How far the tip may leave the path between blocks (default 0.01 mm, 0.0004 inch)");
    sub->add_option("--decimals", p.decimals, "Decimals of the numbers written (default 3 in mm, 4 in inch)")
        ->check(CLI::Range(0, 9));
    sub->add_option("--feed", p.feed,
                    "per-minute or inverse-time (default: inverse-time in ISO without TCPM, else per-minute)")
        ->check(CLI::IsMember({"per-minute", "inverse-time"}));
    sub->add_option("--retract", p.retract, "How far the tool retracts to turn (default 50 mm, 2 inch)");
    sub->add_option("--from", c.from_text, "The pose before the first move, FIRST,SECOND (default: the plan's)");
    sub->add_option("--max-step", p.max_step,
                    "Degrees a rotary axis may turn on a feed move before the tool retracts to turn (default 5)");
    sub->add_option("--program", p.program, "The program's number or name (default 1)");
    add_circle_option(sub, p.circle);
    add_threads_option(sub, c);
    sub->add_option("files", c.arguments, "CL files, one program of them in order")->required();
    return c.sub = sub;
}

int run_post_command(const post_command &p)
{
    const command &c = p.c;
    settled s;
    if (const int status = settle(c, s))
        return status;
    if (!(p.max_step > 0) || !std::isfinite(p.max_step))
        return usage("--max-step: expected degrees above 0");
    if (!std::isnan(p.tolerance) && !(p.tolerance > 0 && std::isfinite(p.tolerance)))
        return usage("--tolerance: expected a length above 0");
    if (!std::isnan(p.retract) && !(p.retract >= 0 && std::isfinite(p.retract)))
        return usage("--retract: expected a length, 0 or more");
    if (p.program.empty() || p.program.find_first_of(" \t\r\n()%;") != std::string::npos)
        return usage("--program: expected a number or a name without spaces");
    if (!p.output.empty())
        for (const std::string &f : c.arguments)
            if (same_file(f.c_str(), p.output.c_str()))
                return usage("--output: " + p.output + " is one of the inputs");
    post_options o;
    o.target = &s.target;
    o.from = s.from, o.from_given = !c.from_text.empty();
    o.max_step = p.max_step;
    o.tool_length = c.tool_length;
    o.origin_given = s.origin_given != nullptr, o.origin = s.origin;
    o.circle = circle_of(p.circle);
    o.tcp = p.tcp;
    o.dialect = p.dialect == "heidenhain" ? NC_HEIDENHAIN : NC_ISO;
    o.tolerance = p.tolerance;
    o.decimals = p.decimals;
    o.feed = p.feed.empty() ? -1 : p.feed == "inverse-time" ? FEED_INVERSE_TIME : FEED_PER_MINUTE;
    o.retract = p.retract;
    o.program = p.program;
    o.output = p.output.empty() ? nullptr : p.output.c_str();
    o.threads = s.threads;
    return run_post(o, pointers(c.arguments), stderr);
}
