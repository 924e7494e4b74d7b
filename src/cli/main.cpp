// toolaxis: the machines' angles and the tool axis, both ways, and the check
// of whole programs, on the command line. Each subcommand's options and run
// are in a file of their own; this is where the arguments meet them.
#include <string>
#include <vector>

#include "base/exit_status.h"
#include "base/platform.h"
#include "cli/command.h"

#ifndef TOOLAXIS_VERSION
#define TOOLAXIS_VERSION "0.0.0"
#endif

int main(int argc, char **argv)
{
    std::vector<std::string> args = utf8_arguments(argc, argv);
    std::vector<char *> arg_pointers;
    for (std::string &a : args)
        arg_pointers.push_back(a.data());

    CLI::App app{"Angles of five-axis machines and the tool axis they give, both ways."};
    app.set_version_flag("--version", "toolaxis " TOOLAXIS_VERSION);
    app.require_subcommand(1);
    app.allow_windows_style_options(false); // "/tmp/x" is a path, on Windows too
    machines_command machines;
    command forward, inverse;
    check_command check;
    verify_command verify;
    post_command post;
    CLI::App *machines_sub = add_machines_command(app, machines);
    add_rows_command(app, "forward", "Angles to tool axis (i, j, k)", forward, false);
    CLI::App *inverse_sub =
        add_rows_command(app, "inverse", "Tool axis (i, j, k) to the machine's angles", inverse, true);
    CLI::App *check_sub = add_check_command(app, check);
    CLI::App *verify_sub = add_verify_command(app, verify);
    CLI::App *post_sub = add_post_command(app, post);
    // CLI11 would only say that a subcommand is required.
    const int count = static_cast<int>(arg_pointers.size());
    const auto named = [&](CLI::App *sub) { return count > 1 && sub->check_name(arg_pointers[1]); };
    if (count > 1 && arg_pointers[1][0] != '-' && app.get_subcommands(named).empty())
        return usage(std::string("unknown subcommand '") + arg_pointers[1] +
                     "' (machines, forward, inverse, check, verify, post)");
    try {
        app.parse(count, arg_pointers.data());
    } catch (const CLI::ParseError &e) {
        return app.exit(e) == 0 ? EXIT_FINE : EXIT_USAGE;
    }
    if (machines_sub->parsed())
        return run_machines_command(machines);
    if (check_sub->parsed())
        return run_check_command(check);
    if (verify_sub->parsed())
        return run_verify_command(verify);
    if (post_sub->parsed())
        return run_post_command(post);
    return inverse_sub->parsed() ? run_rows_command(inverse, true) : run_rows_command(forward, false);
}
