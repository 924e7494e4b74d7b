// toolaxis: the machines' angles and the tool axis, both ways, on the
// command line, for the built-in machines and any machine file. Sits on
// the geometry only.
#include <CLI/CLI.hpp>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "cli/batch.h"
#include "cli/pipeline.h"
#include "nc/verify.h"
#include "path/check.h"
#include "cli/machine_file.h"
#include "cli/machine_list.h"
#include "cli/platform.h"
#include "cli/rows.h"

#ifndef TOOLAXIS_VERSION
#define TOOLAXIS_VERSION "0.0.0"
#endif

namespace {

// Pads to a width in characters, not bytes: names may be UTF-8.
std::string padded(const std::string &text, std::size_t width)
{
    std::size_t shown = 0;
    for (unsigned char c : text)
        shown += (c & 0xC0) != 0x80;
    return shown < width ? text + std::string(width - shown, ' ') : text;
}

std::string axis_text(const machine_record &m, int f)
{
    const rotary_axis &a = m.axes[f];
    if (m.answers_only)
        return a.letter + " (no limits)";
    char travel[64];
    if (a.endless)
        std::snprintf(travel, sizeof travel, " endless");
    else
        std::snprintf(travel, sizeof travel, " %g..%g", a.travel.lower, a.travel.upper);
    return a.letter + travel + (a.side == ON_HEAD ? " (head)" : " (table)");
}

void print_machines(const std::vector<machine_record> &known)
{
    std::printf("entry  %s  %s  %s  %s  from\n", padded("id", 15).c_str(), padded("machine", 25).c_str(),
                padded("first axis", 26).c_str(), padded("second axis", 26).c_str());
    for (const machine_record &m : known) {
        const std::string entry = m.entry ? std::to_string(m.entry) : "-";
        std::printf("%s  %s  %s  %s  %s  %s\n", padded(entry, 5).c_str(), padded(m.id, 15).c_str(),
                    padded(m.name, 25).c_str(), padded(axis_text(m, 0), 26).c_str(),
                    padded(axis_text(m, 1), 26).c_str(), m.file.empty() ? "built in" : m.file.c_str());
    }
    for (const machine &m : machine_table)
        if (*m.aliases)
            std::printf("%s is also: %s\n", m.id, m.aliases);
}

int usage(const std::string &what)
{
    std::fprintf(stderr, "toolaxis: %s\nRun with --help for more information.\n", what.c_str());
    return EXIT_USAGE;
}

// Exactly `count` numbers separated by commas, as "FIRST,SECOND" or "X,Y,Z".
bool read_list(const std::string &text, double *values, int count)
{
    row_fault fault;
    std::size_t at = 0;
    for (int n = 0; n < count; ++n) {
        const std::size_t comma = text.find(',', at);
        if ((comma == std::string::npos) != (n == count - 1))
            return false;
        const std::string_view field = std::string_view(text).substr(at, comma == std::string::npos ? comma : comma - at);
        if (!read_number(field, values[n], fault))
            return false;
        at = comma + 1;
    }
    return true;
}

struct command {
    std::string machine_text;
    double tool_length = 0;
    std::string origin_text;
    std::vector<std::string> folders;
    std::string from_text;
    int digits = -1;
    std::string format = "csv";
    std::vector<std::string> arguments;
    int threads = 0; // 0: the cores the process may use
};

const char *const MACHINE_HELP = "Menu entry 1-9, machine id, or machine file (see: toolaxis machines)";
const char *const FOLDER_HELP = "Read the machine files of this folder too (may be repeated)";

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

CLI::App *add_rows_command(CLI::App &app, const char *name, const char *description, command &c, bool inverse)
{
    CLI::App *sub = app.add_subcommand(name, description);
    sub->add_option("-m,--machine", c.machine_text, MACHINE_HELP)->required();
    sub->add_option("--machines", c.folders, FOLDER_HELP)->allow_extra_args(false);
    if (inverse)
        sub->add_option("--from", c.from_text, "The pose before the first row, FIRST,SECOND (default 0,0)");
    add_geometry_options(sub, c, "the machine's");
    sub->add_option("--digits", c.digits, "Write N decimals instead of the shortest exact text")
        ->check(CLI::Range(0, 30));
    sub->add_option("--format", c.format, "Output: csv or jsonl")->check(CLI::IsMember({"csv", "jsonl"}));
    add_threads_option(sub, c);
    sub->add_option("values", c.arguments,
                    inverse ? "I J K or X Y Z I J K of one query, or files of rows (- is standard input)"
                            : "FIRST SECOND or X Y Z FIRST SECOND of one query, or files of rows (- is standard input)");
    return sub;
}

std::vector<const char *> pointers(const std::vector<std::string> &texts)
{
    std::vector<const char *> out;
    for (const std::string &t : texts)
        out.push_back(t.c_str());
    return out;
}

int check_files(const std::vector<std::string> &files)
{
    bool sound = true;
    for (const std::string &file : files) {
        machine_record m;
        if (read_machine_file(file, m, stderr))
            std::printf("%s: sound: %s (%s)\n", file.c_str(), m.id.c_str(), m.name.c_str());
        else
            sound = false;
    }
    return std::fflush(stdout) == 0 && sound ? EXIT_FINE : EXIT_USAGE;
}

} // namespace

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
    command list;
    std::string show_id;
    std::vector<std::string> check_machine_files;
    CLI::App *machines_command = app.add_subcommand("machines", "List the machines, their axes and travel");
    machines_command->add_option("--machines", list.folders, FOLDER_HELP)->allow_extra_args(false);
    machines_command->add_option("--show", show_id, "Write the machine file of this machine");
    machines_command->add_option("--check", check_machine_files, "Read these machine files and report every fault");
    bool ids_only = false;
    machines_command->add_flag("--ids", ids_only, "Only the ids and aliases -m takes, one a line (for completion)");
    command forward, inverse;
    add_rows_command(app, "forward", "Angles to tool axis (i, j, k)", forward, false);
    CLI::App *inverse_command = add_rows_command(app, "inverse", "Tool axis (i, j, k) to the machine's angles", inverse, true);
    command check;
    double max_step = 5;
    std::string csv_path, plot_path;
    CLI::App *check_command = app.add_subcommand("check", "Check every move of APT / CL files or NC programs against the machine");
    check_command->add_option("-m,--machine", check.machine_text, MACHINE_HELP)->required();
    check_command->add_option("--machines", check.folders, FOLDER_HELP)->allow_extra_args(false);
    check_command->add_option("--from", check.from_text, "The pose before the first move, FIRST,SECOND (default 0,0)");
    check_command->add_option("--max-step", max_step, "Degrees a rotary axis may turn in one feed move (default 5)");
    bool plan = false;
    check_command->add_flag("--plan", plan, "Choose the angles over the whole path, not move by move");
    check_command->add_option("--csv", csv_path, "Write one row per motion record to this file");
    check_command->add_option("--plot", plot_path, "Draw both angles against the move number into this SVG file");
    check_command->add_option("--digits", check.digits, "CSV numbers with N decimals instead of the shortest exact text")
        ->check(CLI::Range(0, 30));
    add_geometry_options(check_command, check, "the CL file's");
    std::string units, linearize_path;
    double tolerance = NAN;
    bool tcp = false;
    check_command->add_option("--units", units, "The CL file's unit, mm or inch (default: from the file, else the machine's)")
        ->check(CLI::IsMember({"mm", "inch"}));
    check_command->add_option("--tolerance", tolerance,
                              "How far the tip may leave the line between points (default 0.01 mm, 0.0004 inch)");
    check_command->add_flag("--tcp", tcp, "The control keeps the tip on the line (TCPM): no deviation is measured");
    check_command->add_option("--linearize", linearize_path,
                              "Write the CL input with moves split where the tip leaves the line");
    std::string input, dialect;
    check_command->add_option("--input", input, "What the files are, cl or nc (default: from their content)")
        ->check(CLI::IsMember({"cl", "nc"}));
    check_command->add_option("--dialect", dialect, "NC programs' dialect, iso or heidenhain (default: from the file)")
        ->check(CLI::IsMember({"iso", "heidenhain"}));
    add_threads_option(check_command, check);
    check_command->add_option("files", check.arguments,
                              "CL files or NC programs (- is standard input; none: standard input)");
    command verify;
    double verify_tolerance = NAN, angle_tolerance = 0.01;
    bool verify_tcp = false;
    std::string verify_dialect;
    CLI::App *verify_command =
        app.add_subcommand("verify", "Whether an NC program moves the tool along a CL file's path, on a machine");
    verify_command->add_option("-m,--machine", verify.machine_text, MACHINE_HELP)->required();
    verify_command->add_option("--machines", verify.folders, FOLDER_HELP)->allow_extra_args(false);
    add_geometry_options(verify_command, verify, "the CL file's");
    verify_command->add_option("--tolerance", verify_tolerance,
                               "How far the tip may lie from the path (default 0.01 mm, 0.0004 inch)");
    verify_command->add_option("--angle-tolerance", angle_tolerance,
                               "Degrees the tool axis may lie from the path's (default 0.01)");
    verify_command->add_option("--dialect", verify_dialect, "The program's dialect, iso or heidenhain (default: from the file)")
        ->check(CLI::IsMember({"iso", "heidenhain"}));
    verify_command->add_flag("--tcp", verify_tcp, "The whole program runs with TCPM: X Y Z are the tip");
    add_threads_option(verify_command, verify);
    verify_command->add_option("files", verify.arguments, "CLFILE NCFILE (one of them may be -, standard input)")
        ->expected(2)
        ->required();
    // CLI11 would only say that a subcommand is required.
    const int count = static_cast<int>(arg_pointers.size());
    const auto named = [&](CLI::App *sub) { return count > 1 && sub->check_name(arg_pointers[1]); };
    if (count > 1 && arg_pointers[1][0] != '-' && app.get_subcommands(named).empty())
        return usage(std::string("unknown subcommand '") + arg_pointers[1] + "' (machines, forward, inverse, check, verify)");
    try {
        app.parse(count, arg_pointers.data());
    } catch (const CLI::ParseError &e) {
        return app.exit(e) == 0 ? EXIT_FINE : EXIT_USAGE;
    }

    if (machines_command->parsed() && !check_machine_files.empty())
        return check_files(check_machine_files);
    command &c = machines_command->parsed() ? list
                 : check_command->parsed()  ? check
                 : verify_command->parsed() ? verify
                 : inverse_command->parsed() ? inverse
                                             : forward;
    std::vector<machine_record> known;
    if (!load_machines(c.folders, known, stderr))
        return EXIT_USAGE;
    if (machines_command->parsed()) {
        if (ids_only) {
            for (const machine_record &m : known)
                std::printf("%s\n", m.id.c_str());
            for (const machine &m : machine_table)
                for (const char *at = m.aliases; *at;) {
                    const std::size_t length = std::strcspn(at, " ");
                    std::printf("%.*s\n", static_cast<int>(length), at);
                    at += length + (at[length] == ' ');
                }
        } else if (show_id.empty()) {
            print_machines(known);
        } else {
            machine_record m;
            if (!pick_machine(known, show_id, m, stderr))
                return EXIT_USAGE;
            std::fputs(machine_file_text(m).c_str(), stdout);
        }
        return std::fflush(stdout) == 0 ? EXIT_FINE : EXIT_USAGE;
    }
    machine_record target;
    if (!pick_machine(known, c.machine_text, target, stderr))
        return EXIT_USAGE;
    angle_pair from = {0, 0};
    double given[3];
    if (!c.from_text.empty() && !read_list(c.from_text, given, 2))
        return usage("--from: expected FIRST,SECOND in degrees, got '" + c.from_text + "'");
    if (!c.from_text.empty())
        from = {given[0], given[1]};
    vec3 origin = {0, 0, 0};
    if (!c.origin_text.empty() && !read_list(c.origin_text, given, 3))
        return usage("--origin: expected X,Y,Z, got '" + c.origin_text + "'");
    if (!c.origin_text.empty())
        origin = {given[0], given[1], given[2]};
    if (!std::isfinite(c.tool_length))
        return usage("--tool-length: expected a finite length");
    const vec3 *origin_given = c.origin_text.empty() ? nullptr : &origin;
    const int threads = c.threads > 0 ? c.threads : default_threads();
    // Batches made small, for the tests that cut records across them.
    std::string batch_text;
    const std::size_t batch_size =
        environment("TOOLAXIS_BATCH_SIZE", batch_text) ? static_cast<std::size_t>(std::atol(batch_text.c_str())) : 0;

    if (verify_command->parsed()) {
        if (!std::isnan(verify_tolerance) && !(verify_tolerance > 0 && std::isfinite(verify_tolerance)))
            return usage("--tolerance: expected a length above 0");
        if (!(angle_tolerance > 0 && std::isfinite(angle_tolerance)))
            return usage("--angle-tolerance: expected degrees above 0");
        verify_options options{&target};
        options.tool_length = c.tool_length;
        options.origin_given = origin_given != nullptr, options.origin = origin;
        options.tolerance = verify_tolerance, options.angle_tolerance = angle_tolerance;
        options.dialect = verify_dialect.empty()       ? DIALECT_FROM_FILE
                          : verify_dialect == "iso" ? DIALECT_ISO
                                                    : DIALECT_HEIDENHAIN;
        options.tcp = verify_tcp;
        options.threads = threads;
        options.batch_lines = batch_size;
        return run_verify(options, c.arguments[0].c_str(), c.arguments[1].c_str(), stdout, stderr);
    }
    if (check_command->parsed()) {
        if (!(max_step > 0) || !std::isfinite(max_step))
            return usage("--max-step: expected degrees above 0");
        if (!std::isnan(tolerance) && !(tolerance > 0 && std::isfinite(tolerance)))
            return usage("--tolerance: expected a length above 0");
        check_options options{&target, from, !c.from_text.empty(), max_step, check.digits,
                              csv_path.empty() ? nullptr : csv_path.c_str(),
                              plot_path.empty() ? nullptr : plot_path.c_str(), is_terminal(stderr), plan};
        options.positions = target.geometry.given || check_command->count("--tool-length") > 0 || origin_given ||
                            !units.empty() || !std::isnan(tolerance) || tcp || !linearize_path.empty();
        options.tool_length = c.tool_length;
        options.origin_given = origin_given != nullptr, options.origin = origin;
        options.units = units.empty() ? UNITS_FROM_FILE : units == "inch" ? UNITS_INCH : UNITS_MM;
        options.tolerance = tolerance;
        options.tcp = tcp;
        options.linearize_path = linearize_path.empty() ? nullptr : linearize_path.c_str();
        options.input = input.empty() ? INPUT_FROM_CONTENT : input == "nc" ? INPUT_NC : INPUT_CL;
        options.dialect = dialect.empty() ? DIALECT_FROM_FILE : dialect == "iso" ? DIALECT_ISO : DIALECT_HEIDENHAIN;
        options.threads = threads;
        options.batch_size = batch_size;
        return run_check(options, pointers(check.arguments), stdout, stderr);
    }

    const bool is_inverse = inverse_command->parsed();
    batch_options options{&target, is_inverse, from, c.digits, c.format == "jsonl" ? JSONL : CSV,
                          placement_of(target, target.geometry.inch, c.tool_length, origin_given)};
    options.threads = threads;
    options.batch_lines = batch_size;
    // Arguments that are all numbers are one query; else they are files.
    bool query = !c.arguments.empty();
    for (const std::string &a : c.arguments)
        query = query && looks_like_number(a);
    const std::size_t plain = is_inverse ? 3 : 2, whole = is_inverse ? 6 : 5;
    if (query && c.arguments.size() != plain && c.arguments.size() != whole)
        return usage(std::string(is_inverse ? "inverse" : "forward") + " takes " +
                     (is_inverse ? "3 numbers, I J K, or 6, X Y Z I J K" : "2 angles, FIRST SECOND, or 5, X Y Z FIRST SECOND") +
                     ", got " + std::to_string(c.arguments.size()));
    if (query)
        return run_query(options, pointers(c.arguments), stdout, stderr);
    return run_batch(options, pointers(c.arguments), stdout, stderr);
}
