// toolaxis forward and toolaxis inverse: one query from the command line,
// or files of rows.
#include "base/rows.h"
#include "cli/batch.h"
#include "cli/command.h"

CLI::App *add_rows_command(CLI::App &app, const char *name, const char *description, command &c, bool inverse)
{
    CLI::App *sub = app.add_subcommand(name, description);
    add_machine_options(sub, c);
    if (inverse)
        sub->add_option("--from", c.from_text, "The pose before the first row, FIRST,SECOND (default 0,0)");
    add_geometry_options(sub, c, "the machine's");
    sub->add_option("--digits", c.digits, "Write N decimals instead of the shortest exact text")
        ->check(CLI::Range(0, 30));
    sub->add_option("--format", c.format, "Output: csv or jsonl")->check(CLI::IsMember({"csv", "jsonl"}));
    add_threads_option(sub, c);
    sub->add_option("values", c.arguments,
                    inverse
                        ? "I J K or X Y Z I J K of one query, or files of rows (- is standard input)"
                        : "FIRST SECOND or X Y Z FIRST SECOND of one query, or files of rows (- is standard input)");
    return c.sub = sub;
}

int run_rows_command(const command &c, bool inverse)
{
    settled s;
    if (const int status = settle(c, s))
        return status;
    batch_options options{&s.target,
                          inverse,
                          s.from,
                          c.digits,
                          c.format == "jsonl" ? JSONL : CSV,
                          placement_of(s.target, s.target.geometry.inch, c.tool_length, s.origin_given)};
    options.threads = s.threads;
    options.batch_lines = s.batch_size;
    // Arguments that are all numbers are one query; else they are files.
    bool query = !c.arguments.empty();
    for (const std::string &a : c.arguments)
        query = query && looks_like_number(a);
    const std::size_t plain = inverse ? 3 : 2, whole = inverse ? 6 : 5;
    if (query && c.arguments.size() != plain && c.arguments.size() != whole)
        return usage(
            std::string(inverse ? "inverse" : "forward") + " takes " +
            (inverse ? "3 numbers, I J K, or 6, X Y Z I J K" : "2 angles, FIRST SECOND, or 5, X Y Z FIRST SECOND") +
            ", got " + std::to_string(c.arguments.size()));
    if (query)
        return run_query(options, pointers(c.arguments), stdout, stderr);
    return run_batch(options, pointers(c.arguments), stdout, stderr);
}
