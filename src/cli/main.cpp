// toolaxis: the machines' angles and the tool axis, both ways, on the
// command line. Sits on the geometry only.
#include <CLI/CLI.hpp>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "cli/batch.h"
#include "cli/check.h"
#include "cli/rows.h"

#ifndef TOOLAXIS_VERSION
#define TOOLAXIS_VERSION "0.0.0"
#endif

namespace {

const char *place_name(axis_place place)
{
    switch (place) {
    case IN_HEAD: return "head";
    case IN_TABLE: return "table";
    case INCLINED_HEAD: return "head, 45 deg";
    case INCLINED_TABLE: return "table, 45 deg";
    case NO_PLACE: break;
    }
    return "-";
}

std::string known_ids()
{
    std::string ids;
    for (const machine &m : machine_table) {
        ids += ids.empty() ? "" : ", ";
        ids += m.id;
        // The aliases are space-separated: list them comma-separated too.
        for (const char *a = m.aliases; *a; ++a)
            ids += a == m.aliases ? std::string(", ") + *a : *a == ' ' ? std::string(", ") : std::string(1, *a);
    }
    return ids;
}

void print_machines()
{
    std::printf("%-5s  %-15s  %-25s  %-26s  %s\n", "entry", "id", "machine", "first axis", "second axis");
    for (const machine &m : machine_table) {
        const axis_scheme &s = scheme_of(m);
        char axis[2][64];
        for (int field = 0; field < 2; ++field) {
            const axis_limit *limit = s.limits[field];
            if (limit)
                std::snprintf(axis[field], sizeof axis[field], "%s %g..%g (%s)", s.axes[field], limit->lower,
                              limit->upper, place_name(s.places[field]));
            else
                std::snprintf(axis[field], sizeof axis[field], "%s (no limits)", s.axes[field]);
        }
        std::printf("%-5d  %-15s  %-25s  %-26s  %s\n", m.entry, m.id, m.name, axis[0], axis[1]);
    }
    for (const machine &m : machine_table)
        if (*m.aliases)
            std::printf("%s is also: %s\n", m.id, m.aliases);
}

struct command {
    std::string machine_text;
    std::string from_text;
    int digits = -1;
    std::string format = "csv";
    std::vector<std::string> arguments;
};

// "FIRST,SECOND" in degrees.
bool read_pose(const std::string &text, angle_pair &pose)
{
    row_fault fault;
    const std::size_t comma = text.find(',');
    return comma != std::string::npos && read_number(std::string_view(text).substr(0, comma), pose.first, fault) &&
           read_number(std::string_view(text).substr(comma + 1), pose.second, fault);
}

int bad_from(const std::string &text)
{
    std::fprintf(stderr, "--from: expected FIRST,SECOND in degrees, got '%s'\nRun with --help for more information.\n",
                 text.c_str());
    return EXIT_USAGE;
}

CLI::Validator machine_check()
{
    return CLI::Validator(
        [](std::string &text) {
            return find_machine(text.c_str()) ? std::string()
                                              : "unknown machine '" + text + "'; use 1-9 or one of: " + known_ids();
        },
        "MACHINE");
}

CLI::App *add_rows_command(CLI::App &app, const char *name, const char *description, command &c, bool inverse)
{
    CLI::App *sub = app.add_subcommand(name, description);
    sub->add_option("-m,--machine", c.machine_text, "Menu entry 1-9 or machine id (see: toolaxis machines)")
        ->required()
        ->check(machine_check());
    if (inverse)
        sub->add_option("--from", c.from_text, "The pose before the first row, FIRST,SECOND (default 0,0)");
    sub->add_option("--digits", c.digits, "Write N decimals instead of the shortest exact text")
        ->check(CLI::Range(0, 30));
    sub->add_option("--format", c.format, "Output: csv or jsonl")->check(CLI::IsMember({"csv", "jsonl"}));
    sub->add_option("values", c.arguments,
                    inverse ? "I J K of one query, or files of rows (- is standard input)"
                            : "FIRST SECOND of one query, or files of rows (- is standard input)");
    return sub;
}

} // namespace

int main(int argc, char **argv)
{
    CLI::App app{"Angles of five-axis machines and the tool axis they give, both ways."};
    app.set_version_flag("--version", "toolaxis " TOOLAXIS_VERSION);
    app.require_subcommand(1);
    app.add_subcommand("machines", "List the machines, their axes and travel");
    command forward, inverse;
    add_rows_command(app, "forward", "Angles to tool axis (i, j, k)", forward, false);
    CLI::App *inverse_command = add_rows_command(app, "inverse", "Tool axis (i, j, k) to the machine's angles", inverse, true);
    command check;
    double max_step = 5;
    std::string csv_path, plot_path;
    CLI::App *check_command = app.add_subcommand("check", "Check every move of APT / CL files against the machine");
    check_command->add_option("-m,--machine", check.machine_text, "Menu entry 1-9 or machine id (see: toolaxis machines)")
        ->required()
        ->check(machine_check());
    check_command->add_option("--from", check.from_text, "The pose before the first move, FIRST,SECOND (default 0,0)");
    check_command->add_option("--max-step", max_step, "Degrees a rotary axis may turn in one feed move (default 5)");
    check_command->add_option("--csv", csv_path, "Write one row per motion record to this file");
    check_command->add_option("--plot", plot_path, "Draw both angles against the move number into this SVG file");
    check_command->add_option("--digits", check.digits, "CSV numbers with N decimals instead of the shortest exact text")
        ->check(CLI::Range(0, 30));
    check_command->add_option("files", check.arguments, "CL files (- is standard input; none: standard input)");
    // CLI11 would only say that a subcommand is required.
    const auto named = [&](CLI::App *sub) { return argc > 1 && sub->check_name(argv[1]); };
    if (argc > 1 && argv[1][0] != '-' && app.get_subcommands(named).empty()) {
        std::fprintf(stderr, "toolaxis: unknown subcommand '%s' (machines, forward, inverse, check)\n"
                             "Run with --help for more information.\n", argv[1]);
        return EXIT_USAGE;
    }
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError &e) {
        return app.exit(e) == 0 ? EXIT_FINE : EXIT_USAGE;
    }
    if (app.got_subcommand("machines")) {
        print_machines();
        return std::fflush(stdout) == 0 ? EXIT_FINE : EXIT_USAGE;
    }

    if (check_command->parsed()) {
        check_options options{find_machine(check.machine_text.c_str()), {0, 0}, max_step, check.digits,
                              csv_path.empty() ? nullptr : csv_path.c_str(), plot_path.empty() ? nullptr : plot_path.c_str(),
                              isatty(fileno(stderr)) == 1};
        if (!check.from_text.empty() && !read_pose(check.from_text, options.from))
            return bad_from(check.from_text);
        if (!(max_step > 0) || !std::isfinite(max_step)) {
            std::fprintf(stderr, "--max-step: expected degrees above 0\nRun with --help for more information.\n");
            return EXIT_USAGE;
        }
        std::vector<const char *> files;
        for (const std::string &a : check.arguments)
            files.push_back(a.c_str());
        return run_check(options, files, stdout, stderr);
    }

    const bool is_inverse = inverse_command->parsed();
    command &c = is_inverse ? inverse : forward;
    batch_options options{find_machine(c.machine_text.c_str()), is_inverse, {0, 0}, c.digits,
                          c.format == "jsonl" ? JSONL : CSV};
    if (!c.from_text.empty() && !read_pose(c.from_text, options.from))
        return bad_from(c.from_text);

    // As many arguments as one row holds, none of them a file: a query.
    const std::size_t wanted = is_inverse ? 3 : 2;
    bool query = c.arguments.size() == wanted;
    for (const std::string &a : c.arguments)
        query = query && a != "-" && !std::ifstream(a).good();
    std::vector<const char *> arguments;
    for (const std::string &a : c.arguments)
        arguments.push_back(a.c_str());
    if (query)
        return run_query(options, arguments, stdout, stderr);
    return run_batch(options, arguments, stdout, stderr);
}
