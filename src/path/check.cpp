#include "path/check.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "base/exit_status.h"
#include "base/platform.h"
#include "base/progress.h"
#include "base/rows.h"
#include "base/spool.h"
#include "path/checker.h"
#include "path/linearize.h"
#include "path/plan.h"
#include "path/plot.h"
#include "path/positions.h"
#include "path/read_ahead.h"
#include "path/survey.h"
#include "programs/nc_reader.h"
#include "programs/units.h"

namespace {

void format_number(char *text, std::size_t size, double v)
{
    std::snprintf(text, size, "%g", v);
}

// The summary's tool line, and how the unit was found.
std::string tool_line(const placement &p, bool inch, const char *from)
{
    char length[32], x[32], y[32], z[32];
    format_number(length, sizeof length, p.tool_length);
    format_number(x, sizeof x, p.origin.i);
    format_number(y, sizeof y, p.origin.j);
    format_number(z, sizeof z, p.origin.k);
    return std::string("tool       length ") + length + ", origin " + x + ", " + y + ", " + z + ", units " +
           (inch ? "inch" : "mm") + " (from " + from + ")";
}

// Whether the inputs are NC programs, from --input or their content; each
// program's dialect and unit; the machine's letters as a program writes
// them. Returns 0, or the exit status after saying what is wrong.
// A stream (standard input, a pipe) not kept is looked at once: peeked
// holds it, heads what was read; a program is kept then, since it is read
// for its unit before its blocks.
template <typename open_n, typename close_n>
int nc_inputs(const check_options &options, const std::vector<const char *> &names, open_n &&opened, close_n &&closed,
              std::vector<std::FILE *> &kept, std::vector<std::FILE *> &peeked, std::vector<std::string> &heads,
              bool &nc, std::vector<nc_facts> &programs, char (&letters)[2], std::FILE *err)
{
    for (std::size_t n = 0; options.input != INPUT_CL && n < names.size(); ++n) {
        const bool stream = !kept[n] && (is_standard_input(names[n]) || file_size(names[n]) < 0);
        std::FILE *in = opened(n);
        if (!in) {
            std::fprintf(err, "toolaxis: cannot open %s: %s\n", names[n], std::strerror(errno));
            return EXIT_USAGE;
        }
        std::string head = stream || options.input != INPUT_NC ? head_of(in) : std::string();
        const int kind = options.input == INPUT_NC ? NC_TEXT : input_kind(head);
        bool read = !std::ferror(in);
        if (stream && read && kind == NC_TEXT) {
            kept[n] = kept_copy(in, nullptr, head);
            closed(n, in);
            if (!(in = kept[n])) {
                std::fprintf(err, "toolaxis: cannot keep %s for a second reading\n", shown_name(names[n]));
                return EXIT_USAGE;
            }
        } else if (stream) {
            peeked[n] = in, heads[n] = std::move(head), in = nullptr;
        }
        if (kind == NC_TEXT && read) {
            std::rewind(in);
            programs[n].dialect = options.dialect == DIALECT_HEIDENHAIN ? NC_HEIDENHAIN : NC_ISO;
            programs[n].spindle = spindle_axis(*options.target);
            read = scan_nc(in, options.dialect != DIALECT_FROM_FILE, programs[n]);
        }
        if (in)
            closed(n, in);
        if (!read) {
            std::fprintf(err, "toolaxis: cannot read %s\n", shown_name(names[n]));
            return EXIT_USAGE;
        }
        if (n == 0)
            nc = kind == NC_TEXT;
        else if (nc != (kind == NC_TEXT)) {
            std::fprintf(err, "toolaxis: %s is %s and %s is not: check them apart (or say which with --input)\n",
                         shown_name(names[0]), nc ? "an NC program" : "a CL file", shown_name(names[n]));
            return EXIT_USAGE;
        }
    }
    if (!nc)
        return 0;
    const char *wrong = options.plan ? "--plan" : options.linearize_path ? "--linearize" : nullptr;
    if (wrong) {
        std::fprintf(err, "toolaxis: %s has no meaning for an NC program: it writes its own angles\n", wrong);
        return EXIT_USAGE;
    }
    return nc_letters(*options.target, letters, err) ? 0 : EXIT_USAGE;
}

} // namespace

int run_check(const check_options &given, const std::vector<const char *> &files, std::FILE *out, std::FILE *err)
{
    check_options options = given;
    const std::vector<const char *> &names = files_or_standard_input(files);
    // An output written over an input would destroy the CL file.
    for (const char *output : {options.csv_path, options.plot_path, options.linearize_path}) {
        if (!output)
            continue;
        for (const char *name : names)
            if (!is_standard_input(name) && same_file(name, output)) {
                std::fprintf(err, "toolaxis: %s is an input; it will not be written over\n", output);
                return EXIT_USAGE;
            }
    }
    const bool units_from_file = options.positions && options.units == UNITS_FROM_FILE;
    // An input read more than once (for a plan with a CSV, for the unit,
    // for the linearized copy) that cannot be opened again, standard input
    // or a pipe, is kept in a temporary file.
    const bool again_and_again = units_from_file || options.linearize_path || (options.plan && options.csv_path);
    std::vector<std::FILE *> kept(names.size(), nullptr);
    const auto close_kept = [&] {
        for (std::FILE *&f : kept)
            if (f)
                std::fclose(f), f = nullptr;
    };
    long long total = 0;
    for (std::size_t n = 0; n < names.size(); ++n) {
        const long long size = is_standard_input(names[n]) ? -1 : file_size(names[n]);
        if (size > 0)
            total += size;
        if (!again_and_again || size >= 0)
            continue;
        std::FILE *in = open_input(names[n]);
        if (!in)
            continue; // said when it is read
        long long bytes = 0;
        kept[n] = kept_copy(in, &bytes);
        close_input(names[n], in);
        if (!kept[n]) {
            close_kept();
            std::fprintf(err, "toolaxis: cannot keep %s for a second reading\n", shown_name(names[n]));
            return EXIT_USAGE;
        }
        total += bytes;
    }
    // A stream read once and looked at for what it is goes on from there.
    std::vector<std::FILE *> peeked(names.size(), nullptr);
    std::vector<std::string> heads(names.size());
    const auto opened = [&](std::size_t n) {
        if (kept[n])
            std::rewind(kept[n]);
        std::FILE *stream = peeked[n];
        peeked[n] = nullptr;
        return kept[n] ? kept[n] : stream ? stream : open_input(names[n]);
    };
    const auto closed = [&](std::size_t n, std::FILE *in) {
        if (in != kept[n])
            close_input(names[n], in);
    };
    bool nc = options.input == INPUT_NC;
    std::vector<nc_facts> programs(names.size());
    char letters[2];
    if (const int status = nc_inputs(options, names, opened, closed, kept, peeked, heads, nc, programs, letters, err)) {
        close_kept();
        return status;
    }
    options.positions = options.positions || nc;
    options.input = nc ? INPUT_NC : INPUT_CL;
    // The unit: given, else the first UNITS/ record, else the first
    // FEDRAT/ that names one, else the machine's. A program's own comes
    // first: G20/G21, BEGIN PGM.
    bool inch = options.units == UNITS_INCH;
    const char *units_from = "--units";
    if (nc) {
        for (const nc_facts &f : programs)
            if (f.unit_found) {
                inch = f.inch, units_from = "the program";
                break;
            }
        if (options.units == UNITS_FROM_FILE && units_from[0] == '-')
            inch = options.target->geometry.inch, units_from = "the machine";
    } else if (options.positions && options.units == UNITS_FROM_FILE) {
        cl_units units;
        for (std::size_t n = 0; n < names.size() && units.source == UNITS_UNKNOWN; ++n) {
            std::FILE *in = opened(n);
            if (!in) {
                close_kept();
                std::fprintf(err, "toolaxis: cannot open %s: %s\n", names[n], std::strerror(errno));
                return EXIT_USAGE;
            }
            const bool read = scan_units(in, units);
            closed(n, in);
            if (!read) {
                close_kept();
                std::fprintf(err, "toolaxis: cannot read %s\n", shown_name(names[n]));
                return EXIT_USAGE;
            }
        }
        inch = units.source == UNITS_RECORD ? units.inch
               : units.fedrat_found         ? units.fedrat_inch
                                            : options.target->geometry.inch;
        units_from = units.source == UNITS_RECORD ? "the UNITS record"
                     : units.fedrat_found         ? "the FEDRAT record"
                                                  : "the machine";
    }
    const placement place =
        placement_of(*options.target, inch, options.tool_length, options.origin_given ? &options.origin : nullptr);
    const double tolerance = !std::isnan(options.tolerance) ? options.tolerance : inch ? 0.0004 : 0.01;
    const placement *followed = options.positions ? &place : nullptr;

    std::FILE *csv = nullptr;
    if (options.csv_path && !(csv = open_file(options.csv_path, "wb"))) {
        close_kept();
        std::fprintf(err, "toolaxis: cannot write %s: %s\n", options.csv_path, std::strerror(errno));
        return EXIT_USAGE;
    }
    // The linearized copy reads the input on its own, beside the check.
    std::FILE *linearized = nullptr;
    std::vector<std::FILE *> copied;
    const auto close_copied = [&] {
        for (std::size_t n = 0; n < copied.size(); ++n)
            if (copied[n] && kept[n])
                std::fclose(copied[n]);
            else if (copied[n])
                close_input(names[n], copied[n]);
        copied.clear();
    };
    if (options.linearize_path) {
        for (std::size_t n = 0; n < names.size(); ++n) {
            if (kept[n])
                std::rewind(kept[n]);
            std::FILE *in = kept[n] ? kept_copy(kept[n]) : open_input(names[n]);
            copied.push_back(in);
            if (!in) {
                close_copied();
                close_kept();
                std::fprintf(err, "toolaxis: cannot open %s: %s\n", shown_name(names[n]), std::strerror(errno));
                return EXIT_USAGE;
            }
        }
        if (!(linearized = open_file(options.linearize_path, "wb"))) {
            close_copied();
            close_kept();
            std::fprintf(err, "toolaxis: cannot write %s: %s\n", options.linearize_path, std::strerror(errno));
            return EXIT_USAGE;
        }
    }
    std::unique_ptr<cl_copy> copy(linearized ? new cl_copy(linearized, copied, options.digits) : nullptr);

    progress_line progress(options.progress, err, options.plan && options.csv_path ? 2 * total : total);
    long long done = 0;
    const auto read_all = [&](checker &check, plan_follower *planning) {
        for (std::size_t n = 0; n < names.size(); ++n) {
            std::FILE *in = opened(n);
            if (!in) {
                progress.clear();
                std::fprintf(err, "toolaxis: cannot open %s: %s\n", names[n], std::strerror(errno));
                return EXIT_USAGE;
            }
            check.file(shown_name(names[n]), static_cast<int>(n));
            if (nc) {
                const int status = read_program(check, progress, done, in, letters, inch, programs[n], options);
                closed(n, in);
                if (status != EXIT_FINE) {
                    progress.clear();
                    std::fprintf(
                        err, status == EXIT_PROBLEM ? "toolaxis: %s: no motion blocks\n" : "toolaxis: cannot read %s\n",
                        shown_name(names[n]));
                    return EXIT_USAGE;
                }
                check.file_read();
                continue;
            }
            const int status =
                read_cl_file(check, progress, done, in, heads[n], followed != nullptr, options, planning);
            closed(n, in);
            if (status != EXIT_FINE) {
                progress.clear();
                std::fprintf(err,
                             status == EXIT_PROBLEM ? "toolaxis: %s: no CL records\n" : "toolaxis: cannot read %s\n",
                             shown_name(names[n]));
                return EXIT_USAGE;
            }
            check.file_read();
        }
        return EXIT_FINE;
    };
    // The plan is worked out beside the survey's reading. Without a CSV,
    // which wants every record's numbers, it is followed there too, each
    // move once its pose is settled; else the files are read again.
    path_plan plan(*options.target, options.max_step, options.from_given ? &options.from : nullptr);
    if (followed)
        plan.follow_tip(followed);
    const bool again = options.plan && options.csv_path;
    plan_walk walk(plan, options.from_given ? &options.from : nullptr);
    checker survey(options, again ? nullptr : err, nullptr, SURVEY, nullptr, followed, tolerance, nullptr);
    checker check(options, options.plan && !again ? nullptr : err, csv, options.plan ? FOLLOW : NEAREST, &walk,
                  followed, tolerance, copy.get());
    const auto follow = [](void *owner, const move_batch &b, std::size_t n, int file, const char *fault) {
        static_cast<checker *>(owner)->follow(b, n, file, fault);
    };
    plan_follower follower(*options.target, plan, walk, again ? nullptr : +follow, &check, options.threads);
    int status = EXIT_FINE;
    if (options.plan) {
        plan_feed feed;
        survey.feed(&feed);
        status = read_all(survey, &follower);
        if (status == EXIT_FINE)
            follower.finish();
        if (!again)
            check.operations_of(survey);
    }
    if (status == EXIT_FINE && (again || !options.plan))
        status = read_all(check, nullptr);
    close_kept();
    progress.clear();
    if (csv) {
        const bool failed = check.csv_failed() || std::fclose(csv) != 0;
        if (failed && status == EXIT_FINE) {
            std::fprintf(err, "toolaxis: cannot write %s\n", options.csv_path);
            status = EXIT_USAGE;
        }
    }
    if (copy) {
        const bool failed = !copy->finish() || std::fclose(linearized) != 0;
        close_copied();
        if (failed && status == EXIT_FINE) {
            std::fprintf(err, "toolaxis: cannot write %s\n", options.linearize_path);
            status = EXIT_USAGE;
        }
    }
    if (status != EXIT_FINE)
        return status;
    if (options.plot_path) {
        std::FILE *plot = open_file(options.plot_path, "wb");
        std::string title;
        for (const char *name : names)
            title += (title.empty() ? "" : ", ") + std::string(shown_name(name));
        title += " on " + options.target->name;
        const path_plot *under = options.plan ? &survey.plot() : nullptr;
        if (!plot ||
            !check.plot().write(plot, title.c_str(), *options.target, under, followed ? place.linear : nullptr) ||
            std::fclose(plot) != 0) {
            std::fprintf(err, "toolaxis: cannot write %s\n", options.plot_path);
            return EXIT_USAGE;
        }
    }
    const std::string tool = followed ? tool_line(place, inch, units_from) : "";
    check.summary(out, names, options.plan ? &survey : nullptr, followed ? tool.c_str() : nullptr);
    if (std::fflush(out) != 0) {
        std::fprintf(err, "toolaxis: cannot write the output: %s\n", std::strerror(errno));
        return EXIT_USAGE;
    }
    return check.any_failure() ? EXIT_PROBLEM : EXIT_FINE;
}
