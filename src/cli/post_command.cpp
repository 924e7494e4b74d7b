// toolaxis post: CL files written as the machine's NC program.
#include "base/exit_status.h"
#include "base/platform.h"
#include "cli/command.h"
#include "machines/machine_file.h"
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
    sub->add_option("--units", p.units, "The program's unit, mm or inch (default: the CL file's)")
        ->check(CLI::IsMember({"mm", "inch"}));
    sub->add_option("--tolerance", p.tolerance,
                    "How far the tip may leave the path between blocks (default 0.01 mm, 0.0004 inch)");
    sub->add_option("--angle-tolerance", p.angle_tolerance,
                    "Degrees the tool axis may leave the path between blocks (default 0.01)");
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
    if (!std::isnan(p.angle_tolerance) && !(p.angle_tolerance > 0 && std::isfinite(p.angle_tolerance)))
        return usage("--angle-tolerance: expected degrees above 0");
    if (!std::isnan(p.retract) && !(p.retract >= 0 && std::isfinite(p.retract)))
        return usage("--retract: expected a length, 0 or more");
    if (c.sub->count("--program") && !sound_program_name(p.program))
        return usage("--program: expected a number or a name of letters, digits, '_', '-' or '.'");
    if (!p.output.empty())
        for (const std::string &f : c.arguments)
            if (same_file(f.c_str(), p.output.c_str()))
                return usage("--output: " + p.output + " is one of the inputs");
    // A machine file's [post] table, read with it again: no part of the record.
    post_table table;
    if (!s.target.file.empty()) {
        const std::string file = s.target.file;
        if (!read_machine_file(file, s.target, stderr, &table))
            return EXIT_USAGE;
    }
    post_options o;
    o.target = &s.target;
    o.table = &table;
    o.from = s.from, o.from_given = !c.from_text.empty();
    o.max_step = p.max_step;
    o.origin_given = s.origin_given != nullptr, o.origin = s.origin;
    o.circle = circle_of(p.circle);
    const auto given = [&](const char *flag) { return c.sub->count(flag) > 0; };
    if (given("--tool-length"))
        o.tool_length = c.tool_length;
    if (given("--tcp"))
        o.tcp = p.tcp;
    if (!p.dialect.empty())
        o.dialect = p.dialect == "heidenhain" ? NC_HEIDENHAIN : NC_ISO;
    if (!p.units.empty())
        o.inch = p.units == "inch";
    if (!std::isnan(p.tolerance))
        o.tolerance = p.tolerance;
    if (!std::isnan(p.angle_tolerance))
        o.angle_tolerance = p.angle_tolerance;
    if (p.decimals >= 0)
        o.decimals = p.decimals;
    if (!p.feed.empty())
        o.feed = p.feed == "inverse-time" ? FEED_INVERSE_TIME : FEED_PER_MINUTE;
    if (!std::isnan(p.retract))
        o.retract = p.retract;
    if (given("--program"))
        o.program = p.program;
    o.output = p.output.empty() ? nullptr : p.output.c_str();
    o.threads = s.threads;
    return run_post(o, pointers(c.arguments), stdout, stderr);
}
