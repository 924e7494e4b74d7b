// toolaxis machines: the machines known, a machine's file, machine files checked.
#include <cstdio>
#include <cstring>

#include "base/exit_status.h"
#include "cli/command.h"
#include "machines/machine_file.h"
#include "machines/machine_list.h"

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

void print_ids(const std::vector<machine_record> &known)
{
    for (const machine_record &m : known)
        std::printf("%s\n", m.id.c_str());
    for (const machine &m : machine_table)
        for (const char *at = m.aliases; *at;) {
            const std::size_t length = std::strcspn(at, " ");
            std::printf("%.*s\n", static_cast<int>(length), at);
            at += length + (at[length] == ' ');
        }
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

CLI::App *add_machines_command(CLI::App &app, machines_command &m)
{
    CLI::App *sub = app.add_subcommand("machines", "List the machines, their axes and travel");
    sub->add_option("--machines", m.c.folders, FOLDER_HELP)->allow_extra_args(false);
    sub->add_option("--show", m.show_id, "Write the machine file of this machine");
    sub->add_option("--check", m.check_files, "Read these machine files and report every fault");
    sub->add_flag("--ids", m.ids_only, "Only the ids and aliases -m takes, one a line (for completion)");
    return m.c.sub = sub;
}

int run_machines_command(const machines_command &m)
{
    if (!m.check_files.empty())
        return check_files(m.check_files);
    std::vector<machine_record> known;
    if (!load_machines(m.c.folders, known, stderr))
        return EXIT_USAGE;
    if (m.ids_only) {
        print_ids(known);
    } else if (m.show_id.empty()) {
        print_machines(known);
    } else {
        machine_record target;
        if (!pick_machine(known, m.show_id, target, stderr))
            return EXIT_USAGE;
        // A file's [post] table is no part of the record: read again with it.
        post_table post;
        const std::string file = target.file;
        if (!file.empty() && !read_machine_file(file, target, stderr, &post))
            return EXIT_USAGE;
        std::fputs(machine_file_text(target, target.file.empty() ? nullptr : &post).c_str(), stdout);
    }
    return std::fflush(stdout) == 0 ? EXIT_FINE : EXIT_USAGE;
}
