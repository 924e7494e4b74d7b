// toolaxis check: every move of CL files or NC programs against the machine.
#include "base/exit_status.h"
#include "base/platform.h"
#include "cli/command.h"
#include "path/check.h"
#include "path/timing.h"

CLI::App *add_check_command(CLI::App &app, check_command &k)
{
    command &c = k.c;
    CLI::App *sub =
        app.add_subcommand("check", "Check every move of APT / CL files or NC programs against the machine");
    add_machine_options(sub, c);
    sub->add_option("--from", c.from_text, "The pose before the first move, FIRST,SECOND (default 0,0)");
    sub->add_option("--max-step", k.max_step, "Degrees a rotary axis may turn in one feed move (default 5)");
    sub->add_flag("--plan", k.plan, "Choose the angles over the whole path, not move by move");
    sub->add_option("--csv", k.csv_path, "Write one row per motion record to this file");
    sub->add_option("--plot", k.plot_path, "Draw both angles against the move number into this SVG file");
    sub->add_option("--digits", c.digits, "CSV numbers with N decimals instead of the shortest exact text")
        ->check(CLI::Range(0, 30));
    add_geometry_options(sub, c, "the CL file's");
    sub->add_option("--units", k.units, "The CL file's unit, mm or inch (default: from the file, else the machine's)")
        ->check(CLI::IsMember({"mm", "inch"}));
    sub->add_option("--tolerance", k.tolerance,
                    "How far the tip may leave the line between points (default 0.01 mm, 0.0004 inch)");
    sub->add_flag("--tcp", k.tcp, "The control keeps the tip on the line (TCPM): no deviation is measured");
    add_circle_option(sub, k.circle);
    sub->add_option("--linearize", k.linearize_path,
                    "Write the CL input with moves split where the tip leaves the line");
    sub->add_option("--input", k.input, "What the files are, cl or nc (default: from their content)")
        ->check(CLI::IsMember({"cl", "nc"}));
    sub->add_option("--dialect", k.dialect, "NC programs' dialect, iso or heidenhain (default: from the file)")
        ->check(CLI::IsMember({"iso", "heidenhain"}));
    add_threads_option(sub, c);
    sub->add_option("files", c.arguments, "CL files or NC programs (- is standard input; none: standard input)");
    return c.sub = sub;
}

int run_check_command(const check_command &k)
{
    const command &c = k.c;
    settled s;
    if (const int status = settle(c, s))
        return status;
    if (!(k.max_step > 0) || !std::isfinite(k.max_step))
        return usage("--max-step: expected degrees above 0");
    if (!std::isnan(k.tolerance) && !(k.tolerance > 0 && std::isfinite(k.tolerance)))
        return usage("--tolerance: expected a length above 0");
    check_options options{&s.target,
                          s.from,
                          !c.from_text.empty(),
                          k.max_step,
                          c.digits,
                          k.csv_path.empty() ? nullptr : k.csv_path.c_str(),
                          k.plot_path.empty() ? nullptr : k.plot_path.c_str(),
                          is_terminal(stderr),
                          k.plan};
    options.positions = s.target.geometry.given || c.sub->count("--tool-length") > 0 || s.origin_given ||
                        !k.units.empty() || !std::isnan(k.tolerance) || k.tcp || !k.linearize_path.empty() ||
                        gives_speeds(s.target); // the time wants the slides
    options.tool_length = c.tool_length;
    options.origin_given = s.origin_given != nullptr, options.origin = s.origin;
    options.units = k.units.empty() ? UNITS_FROM_FILE : k.units == "inch" ? UNITS_INCH : UNITS_MM;
    options.tolerance = k.tolerance;
    options.tcp = k.tcp;
    options.circle = circle_of(k.circle);
    options.linearize_path = k.linearize_path.empty() ? nullptr : k.linearize_path.c_str();
    options.input = k.input.empty() ? INPUT_FROM_CONTENT : k.input == "nc" ? INPUT_NC : INPUT_CL;
    options.dialect = k.dialect.empty() ? DIALECT_FROM_FILE : k.dialect == "iso" ? DIALECT_ISO : DIALECT_HEIDENHAIN;
    options.threads = s.threads;
    options.batch_size = s.batch_size;
    return run_check(options, pointers(c.arguments), stdout, stderr);
}
