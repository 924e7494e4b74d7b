#include "post/post.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

#include "base/exit_status.h"
#include "base/platform.h"
#include "base/rows.h"
#include "geometry/pose.h"
#include "path/check.h"
#include "path/linearize.h"
#include "path/records.h"
#include "path/timing.h"
#include "post/poster.h"
#include "programs/cl_reader.h"
#include "programs/cl_words.h"
#include "programs/nc_writer.h"
#include "programs/units.h"
#include "verify/cl_path.h"

namespace {

// A row of check's: a CL move with the plan's pose, read back as the
// bytes it was kept in.
struct plan_row {
    long line;
    vec3 tip, axis;
    angle_pair angles;
    vec3 position;
    inverse_status status;
    double deviation; // NaN for none
};

bool read_row(std::FILE *rows, plan_row &r)
{
    record_batch::row_values v;
    if (std::fread(&v, sizeof v, 1, rows) != 1)
        return false;
    r = {v.line,
         {v.numbers[0], v.numbers[1], v.numbers[2]},
         {v.axis[0], v.axis[1], v.axis[2]},
         v.angles,
         v.position,
         v.status,
         v.deviation};
    return true;
}

} // namespace

int run_post(const post_options &o, const std::vector<const char *> &files, std::FILE *standard, std::FILE *err)
{
    const machine_record &m = *o.target;
    if (files.empty())
        return std::fprintf(err, "toolaxis: post needs CL files\n"), EXIT_USAGE;
    for (const char *f : files)
        if (is_standard_input(f))
            return std::fprintf(err, "toolaxis: post reads its CL files twice: give them as files, not -\n"),
                   EXIT_USAGE;
    // The CL files' unit, as check finds it.
    cl_units units;
    for (std::size_t n = 0; n < files.size() && units.source == UNITS_UNKNOWN; ++n) {
        std::FILE *in = open_input(files[n]);
        if (!in)
            return std::fprintf(err, "toolaxis: cannot open %s: %s\n", files[n], std::strerror(errno)), EXIT_USAGE;
        const bool scanned = scan_units(in, units);
        close_input(files[n], in);
        if (!scanned)
            return std::fprintf(err, "toolaxis: cannot read %s\n", files[n]), EXIT_USAGE;
    }
    const bool inch = units.source == UNITS_RECORD ? units.inch
                      : units.fedrat_found         ? units.fedrat_inch
                                                   : m.geometry.inch;
    const settings set = settle_post(o, inch);
    const double tolerance = set.tolerance;
    nc_writer_options wo;
    wo.dialect = set.dialect, wo.tcp = set.tcp, wo.program = set.program;
    wo.inch = set.inch, wo.decimals = set.decimals;
    if (!nc_letters(m, wo.letters, err))
        return EXIT_USAGE;
    wo.spindle = spindle_axis(m) ? spindle_axis(m) : 'Z';
    if (o.table) {
        wo.start = o.table->start ? &*o.table->start : nullptr;
        wo.tool_change = o.table->tool_change ? &*o.table->tool_change : nullptr;
        wo.end = o.table->end ? &*o.table->end : nullptr;
    }

    // The plan, a row a move, from check.
    const std::string rows_path = new_file_path("");
    if (rows_path.empty())
        return std::fprintf(err, "toolaxis: cannot make a temporary file\n"), EXIT_USAGE;
    check_options c{o.target, o.from, o.from_given, o.max_step, -1, rows_path.c_str(), nullptr, false, true};
    c.raw_rows = true;
    c.positions = true, c.tool_length = set.tool_length, c.origin_given = o.origin_given, c.origin = o.origin;
    c.units = inch ? UNITS_INCH : UNITS_MM, c.circle = o.circle, c.tolerance = tolerance, c.tcp = set.tcp;
    c.input = INPUT_CL, c.threads = o.threads;
    std::FILE *summary = temporary_file();
    const int checked = summary ? run_check(c, files, summary, err) : EXIT_USAGE;
    if (summary)
        std::fclose(summary);
    std::FILE *rows_file = checked == EXIT_USAGE ? nullptr : open_file(rows_path.c_str(), "rb");
    if (!rows_file) {
        std::remove(rows_path.c_str());
        return EXIT_USAGE;
    }

    // The program, written whole in a file of its own first.
    const std::string out_path = new_file_path(o.output ? o.output : "");
    std::FILE *out = out_path.empty() ? nullptr : open_file(out_path.c_str(), "w+b");
    std::optional<nc_writer> writer; // gone before its file is closed
    const auto give_up = [&](int status) {
        writer.reset();
        if (out)
            std::fclose(out);
        if (!out_path.empty())
            std::remove(out_path.c_str());
        std::fclose(rows_file);
        std::remove(rows_path.c_str());
        return status;
    };
    if (!out) {
        std::fprintf(err, "toolaxis: cannot write beside %s\n", o.output ? o.output : "the temporary folder");
        return give_up(EXIT_USAGE);
    }
    nc_writer &w = writer.emplace(out, wo);
    poster p(o, set, placement_of(m, inch, set.tool_length, o.origin_given ? &o.origin : nullptr), w);
    // The source by its name alone: the same bytes wherever it lies.
    const std::string_view source = shown_name(files[0]);
    w.start(source.substr(source.find_last_of("/\\") == std::string_view::npos ? 0 : source.find_last_of("/\\") + 1),
            m.id);
    // Moves no pose reaches; records that cannot be read, a reading fault
    // whose reason check has named.
    long problems = 0, unread = 0;
    const auto problem = [&](const char *file, long line, const char *what) {
        if (++problems <= 10)
            std::fprintf(err, "%s:%ld: %s\n", shown_name(file), line, what);
    };
    const auto at_fault = [&](const char *file, long line, const char *what) {
        if (++unread <= 10)
            std::fprintf(err, "%s:%ld: %s\n", shown_name(file), line, what);
    };
    bool rapid_next = false, arc_next = false;
    arc_record circle = {};
    for (std::size_t n = 0; n < files.size(); ++n) {
        const char *name = files[n];
        p.file = static_cast<int>(n);
        std::FILE *in = open_input(name);
        if (!in) {
            std::fprintf(err, "toolaxis: cannot open %s: %s\n", name, std::strerror(errno));
            return give_up(EXIT_USAGE);
        }
        cl_reader reader(in);
        circle_sense sense(o.circle);
        cl_record r;
        while (reader.next(r)) {
            const bool clockwise_arcs = sense.of(r);
            if (r.cut_short) { // check has named it
                ++unread;
                continue;
            }
            // The words of the records other than moves, which are many.
            const std::vector<std::string_view> f =
                r.kind == MOTION_RECORD ? std::vector<std::string_view>() : cl_fields(r.arguments);
            if (r.kind == OPERATION_START) {
                w.comment(f.empty() ? std::string_view() : f[0]);
            } else if (same_word(r.major, "LOADTL") || (same_word(r.major, "LOAD") && f.size() > 1)) {
                const double n = cl_number(f[same_word(r.major, "LOAD")]);
                if (!(n >= 0 && n <= 99999999 && n == std::floor(n))) {
                    at_fault(name, r.line, "a tool number must be a whole number, 0 or more");
                    continue;
                }
                p.tool = static_cast<int>(n);
                p.tool_pending = true;
            } else if (same_word(r.major, "SPINDL")) {
                const cl_spindl given = read_spindl(r.arguments);
                if (given.off) {
                    w.spindle(0, true);
                    continue;
                }
                p.rpm = given.on ? p.rpm : given.rpm; // ON: at the speed in force
                if (!(p.rpm > 0 && p.rpm < 1e7)) {
                    at_fault(name, r.line, "a spindle speed must be a number above 0");
                    p.rpm = 0;
                    continue;
                }
                p.clockwise = given.on ? p.clockwise : given.clockwise;
                p.tool_call();
                w.spindle(p.rpm, p.clockwise);
            } else if (same_word(r.major, "COOLNT")) {
                const std::string_view what = f.empty() ? std::string_view() : f[0];
                w.coolant(same_word(what, "OFF") ? 9 : same_word(what, "MIST") ? 7 : 8);
            } else if (same_word(r.major, "PPRINT")) {
                w.comment(trimmed(r.arguments));
            } else if (same_word(r.major, "FEDRAT")) {
                const cl_fedrat given = read_fedrat(r.arguments);
                p.per_revolution = given.per_revolution < 0 ? p.per_revolution : given.per_revolution == 1;
                p.feed = std::isnan(given.value) ? p.feed : given.value;
                if (p.per_revolution && !(p.rpm > 0)) {
                    std::fprintf(err, "%s:%ld: a feed per revolution with no spindle speed in force\n",
                                 shown_name(name), r.line);
                    close_input(name, in);
                    return give_up(EXIT_USAGE);
                }
            } else if (r.kind == RAPID_RECORD) {
                rapid_next = true;
            } else if (r.kind == CIRCLE_RECORD) {
                row_fault fault;
                double n[7];
                arc_next = read_circle(r.arguments, n, fault) >= 7;
                unread += !arc_next;
                if (arc_next) {
                    if (clockwise_arcs)
                        turn_counter_clockwise(n);
                    circle = {{n[0], n[1], n[2]}, {n[3], n[4], n[5]}, n[6]};
                }
            } else if (r.kind == MOTION_RECORD) {
                plan_row row;
                if (!read_row(rows_file, row) || row.line != r.line || row.status == INVERSE_ERROR) {
                    ++unread;
                    continue;
                }
                ++p.moves;
                p.line = r.line;
                const bool rapid = rapid_next || r.from;
                const bool arc = arc_next && !rapid;
                rapid_next = arc_next = false;
                if (row.status != INVERSE_OK && row.status != INVERSE_POLE) {
                    // The plan's pose has its angles inside where only the slides leave.
                    problem(name, r.line,
                            row.status != INVERSE_OUTSIDE ? "no pose reaches the move"
                            : in_travel(m, row.angles)    ? "the slides leave their travel"
                                                          : "no pose reaches the move within the travel");
                    continue;
                }
                double excess[3];
                if (!set.tcp && linear_excess(p.place, row.position, excess)) {
                    problem(name, r.line, "the slides leave their travel");
                    continue;
                }
                if (problems || unread)
                    continue;
                p.tool_call();
                w.tcp_on(p.tool > 0 ? p.tool : 1);
                if (!rapid && !(p.feed > 0)) {
                    std::fprintf(err, "%s:%ld: a feed move with no feed rate in force\n", shown_name(name), r.line);
                    close_input(name, in);
                    return give_up(EXIT_USAGE);
                }
                // An arc about its centre from where the program is.
                arc_frame f = {};
                if (arc && p.placed) {
                    f = frame_of(p.pose.tip, row.tip, circle);
                    if (f.sound && !(off_circle(f, row.tip) <= tolerance)) {
                        // No arc goes there: the file's fault, not one to cut.
                        char what[96];
                        std::snprintf(what, sizeof what, "the arc's end lies %.4g off its circle",
                                      off_circle(f, row.tip));
                        at_fault(name, r.line, what);
                        continue;
                    }
                }
                const double swing = std::max(std::fabs(row.angles.first - p.pose.angles.first),
                                              std::fabs(row.angles.second - p.pose.angles.second));
                if (rapid || !p.placed) {
                    p.block(row.tip, row.angles, rapid, 0); // the first from where the machine stands
                } else if (swing > o.max_step) {
                    // Not cut through the turn: up along the tool, turned
                    // above the next point, and down to it.
                    p.retracts.push_back({p.file, r.line});
                    const double up = p.reach_up(p.pose.tip, p.axis, p.pose.angles),
                                 down = p.reach_up(row.tip, row.axis, row.angles);
                    p.block(plus(p.pose.tip, times(unit_of(p.axis), up)), p.pose.angles, true, 0);
                    w.full();
                    p.block(plus(row.tip, times(unit_of(row.axis), down)), row.angles, true, 0);
                    p.block(row.tip, row.angles, false, down);
                } else if (arc && !f.sound) {
                    p.block(row.tip, row.angles, false, length(minus(row.tip, p.pose.tip)));
                } else if (arc) {
                    // The pose held: one circular block, or lines within the
                    // tolerance.
                    if (!p.circular(f, row.tip, row.angles, tolerance)) {
                        const double half = std::acos(std::max(-1.0, 1 - tolerance / 2 / f.radius));
                        const long parts =
                            std::clamp<long>(static_cast<long>(std::ceil(f.span / (2 * half))), 1, 100000);
                        const double step = std::hypot(f.radius * f.span, f.rise) / static_cast<double>(parts);
                        // The tool axis turns along the arc as along a line.
                        const vec3 from_axis = unit_of(p.axis), to_axis = unit_of(row.axis);
                        const turn turned = turn_of(from_axis, to_axis);
                        angle_pair a = p.pose.angles;
                        for (long n = 1; n < parts; ++n) {
                            const double u = static_cast<double>(n) / static_cast<double>(parts);
                            const inverse_answer answer = inverse(m, turned_between(from_axis, to_axis, turned, u), a);
                            a = answer.status == INVERSE_ERROR || answer.status == INVERSE_UNREACHABLE ? row.angles
                                                                                                       : answer.chosen;
                            p.block(on_arc(f, f.span * u), a, false, step);
                        }
                        p.added += parts - 1, p.split += parts > 1;
                        p.block(row.tip, row.angles, false, step);
                        p.deviated(f.radius *
                                   (1 - std::cos(f.span / static_cast<double>(2 * parts)))); // the chords' sagitta
                    }
                } else if (!set.tcp && (row.deviation > tolerance / 2 ||
                                        (axis_may_leave(swing, set.angle_tolerance) &&
                                         axis_deviation(m, p.pose.angles, row.angles, unit_of(p.axis),
                                                        unit_of(row.axis)) > set.angle_tolerance / 2))) {
                    std::vector<split_point> points;
                    const whole_pose from = p.pose;
                    if (split_move(m, p.place, from, p.axis, row.tip, row.axis, tolerance / 2, points,
                                   set.angle_tolerance / 2)) {
                        const double part = length(minus(row.tip, from.tip)) / static_cast<double>(points.size() + 1);
                        angle_pair a = from.angles;
                        for (const split_point &q : points) {
                            a = inverse(m, q.axis, a).chosen;
                            p.block(q.tip, a, false, part);
                        }
                        p.added += static_cast<long>(points.size()), ++p.split;
                        p.block(row.tip, row.angles, false, part);
                    } else {
                        p.block(row.tip, row.angles, false, length(minus(row.tip, p.pose.tip)));
                    }
                } else {
                    p.block(row.tip, row.angles, false, length(minus(row.tip, p.pose.tip)));
                }
                p.feed_moves += !rapid;
                p.axis = row.axis, p.placed = true;
            }
        }
        const bool failed = reader.failed();
        close_input(name, in);
        if (failed) {
            std::fprintf(err, "toolaxis: cannot read %s\n", name);
            return give_up(EXIT_USAGE);
        }
    }
    if (problems > 10)
        std::fprintf(err, "and %ld more moves that no pose reaches\n", problems - 10);
    if (unread) {
        std::fprintf(err, "toolaxis: nothing written: %ld CL records at fault\n", unread);
        return give_up(EXIT_USAGE);
    }
    if (p.moves == 0) {
        std::fprintf(err, "toolaxis: nothing written: no moves in %s\n", files.size() > 1 ? "the CL files" : files[0]);
        return give_up(EXIT_USAGE);
    }
    if (problems) {
        std::fprintf(err, "toolaxis: nothing written: %ld moves no pose reaches within the travel\n", problems);
        return give_up(EXIT_PROBLEM);
    }
    w.end();
    if (!w.flush() || std::fflush(out) != 0) {
        std::fprintf(err, "toolaxis: cannot write the program\n");
        return give_up(EXIT_USAGE);
    }
    const long rapid_blocks = w.rapid_blocks, feed_blocks = w.feed_blocks, arc_blocks = w.arc_blocks;
    writer.reset();
    std::FILE *report = o.output ? standard : err;
    if (o.output) {
        std::fclose(out);
        out = nullptr;
        if (!replace_file(out_path.c_str(), o.output)) {
            std::fprintf(err, "toolaxis: cannot write %s: %s\n", o.output, std::strerror(errno));
            return give_up(EXIT_USAGE);
        }
    } else {
        std::rewind(out);
        char buffer[1 << 16];
        bool copied = true;
        for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, out)) > 0;)
            copied = std::fwrite(buffer, 1, got, standard) == got && copied;
        if (!copied || std::ferror(out) || std::fflush(standard) != 0) {
            std::fprintf(err, "toolaxis: cannot write the program to standard output\n");
            return give_up(EXIT_USAGE);
        }
        std::fclose(out);
        out = nullptr;
        std::remove(out_path.c_str());
    }
    std::fclose(rows_file);
    std::remove(rows_path.c_str());
    std::fprintf(report, "program    %s: %ld blocks, %ld rapid, %ld feed, %ld circular; %s, TCPM %s, %s, feed %s\n",
                 o.output ? o.output : "standard output", rapid_blocks + feed_blocks + arc_blocks, rapid_blocks,
                 feed_blocks, arc_blocks, set.dialect == NC_ISO ? "ISO" : "Heidenhain", set.tcp ? "on" : "off",
                 set.inch ? "inch" : "mm",
                 set.feed == FEED_INVERSE_TIME ? "inverse time where a rotary turns" : "per minute");
    std::fprintf(report, "cl         %ld moves read, %ld feed\n", p.moves, p.feed_moves);
    std::fprintf(report, "split      %ld feed moves, %ld blocks added\n", p.split, p.added);
    // Lines by their numbers, or of several CL files by their files' names too.
    const std::vector<const char *> *named = files.size() > 1 ? &files : nullptr;
    std::fprintf(report, "retracts   %zu", p.retracts.size());
    for (std::size_t n = 0; n < p.retracts.size() && n < 10; ++n)
        std::fprintf(report, "%s%s",
                     n       ? ", "
                     : named ? " at "
                             : " at CL lines ",
                     named ? line_place(named, p.retracts[n].first, p.retracts[n].second).c_str()
                           : std::to_string(p.retracts[n].second).c_str());
    std::fprintf(report, "%s", p.retracts.size() > 10 ? ", ..." : "");
    if (p.shortened)
        std::fprintf(report, "; %ld legs shortened at the slides' travel, by %.4g at most", p.shortened,
                     p.shortened_most);
    std::fputc('\n', report);
    std::fprintf(report, "deviation  largest %.4f", p.largest);
    if (p.largest > 0)
        std::fprintf(report, " at %s", line_place(named, p.largest_file, p.largest_line).c_str());
    std::fprintf(report, ": the tip between blocks as written\n");
    p.timed.report(report, p.speeds, m.axes[0].letter.c_str(), m.axes[1].letter.c_str(), named);
    if (p.largest <= tolerance)
        std::fprintf(report, "verdict    written, within %g of the path\n", tolerance);
    else
        std::fprintf(report, "verdict    written, but %.4f off the path at %s, beyond %g\n", p.largest,
                     line_place(named, p.largest_file, p.largest_line).c_str(), tolerance);
    return checked == EXIT_USAGE ? EXIT_USAGE : EXIT_FINE;
}
