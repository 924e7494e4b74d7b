// toolaxis verify: whether an NC program moves the tool along a CL file's path.
#include "base/exit_status.h"
#include "cli/command.h"
#include "path/check.h"
#include "verify/verify.h"

CLI::App *add_verify_command(CLI::App &app, verify_command &v)
{
    command &c = v.c;
    CLI::App *sub =
        app.add_subcommand("verify", "Whether an NC program moves the tool along a CL file's path, on a machine");
    add_machine_options(sub, c);
    add_geometry_options(sub, c, "the CL file's");
    sub->add_option("--tolerance", v.tolerance, "How far the tip may lie from the path (default 0.01 mm, 0.0004 inch)");
    sub->add_option("--angle-tolerance", v.angle_tolerance,
                    "Degrees the tool axis may lie from the path's (default 0.01)");
    sub->add_option("--dialect", v.dialect, "The program's dialect, iso or heidenhain (default: from the file)")
        ->check(CLI::IsMember({"iso", "heidenhain"}));
    sub->add_flag("--tcp", v.tcp, "The whole program runs with TCPM: X Y Z are the tip");
    add_circle_option(sub, v.circle);
    add_threads_option(sub, c);
    sub->add_option("files", c.arguments, "CLFILE... NCFILE: the CL files in order, then the program (one may be -)")
        ->expected(2, 1 << 20)
        ->required();
    return c.sub = sub;
}

int run_verify_command(const verify_command &v)
{
    const command &c = v.c;
    settled s;
    if (const int status = settle(c, s))
        return status;
    if (!std::isnan(v.tolerance) && !(v.tolerance > 0 && std::isfinite(v.tolerance)))
        return usage("--tolerance: expected a length above 0");
    if (!(v.angle_tolerance > 0 && std::isfinite(v.angle_tolerance)))
        return usage("--angle-tolerance: expected degrees above 0");
    verify_options options{&s.target};
    options.tool_length = c.tool_length;
    options.origin_given = s.origin_given != nullptr, options.origin = s.origin;
    options.tolerance = v.tolerance, options.angle_tolerance = v.angle_tolerance;
    options.dialect = v.dialect.empty() ? DIALECT_FROM_FILE : v.dialect == "iso" ? DIALECT_ISO : DIALECT_HEIDENHAIN;
    options.tcp = v.tcp;
    options.circle = circle_of(v.circle);
    options.threads = s.threads;
    options.batch_lines = s.batch_size;
    std::vector<const char *> cl_files = pointers(c.arguments);
    const char *program = cl_files.back();
    cl_files.pop_back();
    return run_verify(options, cl_files, program, stdout, stderr);
}
