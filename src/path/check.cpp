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
#include "base/pipeline.h"
#include "base/platform.h"
#include "base/rows.h"
#include "programs/nc_reader.h"
#include "path/checker.h"
#include "base/claim.h"
#include "programs/cl_chunks.h"
#include "programs/cl_reader.h"
#include "path/linearize.h"
#include "path/plan.h"
#include "path/plot.h"
#include "path/positions.h"
#include "base/progress.h"
#include "path/records.h"
#include "base/spool.h"
#include "path/survey.h"
#include "programs/units.h"

namespace {

// A check takes a file's records batches behind their reading: their
// numbers are parsed and their inverses begun on any thread, and the
// check takes them in order.
class read_ahead {
public:
    // circles: CIRCLE records are read, for the tip; m: the machine whose
    // inverse is begun ahead, or null; planning: the plan a survey's moves
    // go into, their steps worked out ahead, or null.
    read_ahead(checker &check, progress_line &progress, long long done, bool circles, const check_options &o,
               const machine_record *m, plan_follower *planning = nullptr)
        : check_(check), progress_(progress), done_(done), machine_(m), planning_(planning),
          after_choice_(m && check.tip_after_choice()), rows_(check.rows_on_pool()),
          batches_(slots(o.threads)),
          work_(o.threads, stages(planning, after_choice_, rows_), this, slots_of(batches_))
    {
        for (record_batch &b : batches_)
            b.circles = circles, b.size = o.batch_size ? o.batch_size : record_batch::SIZE;
        filling_ = static_cast<record_batch *>(work_.next());
        clear_filling();
    }

    record_batch &filling() { return *filling_; }
    // The batch filled is handed on; the next is one every stage has taken.
    record_batch &hand_on()
    {
        work_.hand();
        filling_ = static_cast<record_batch *>(work_.next());
        clear_filling();
        return *filling_;
    }
    void end() { work_.finish(); }
    long cl_records() const { return cl_records_; } // in the pieces taken

private:
    // Its moves, for a plan, from those followed: on this thread only.
    void clear_filling()
    {
        filling_->clear();
        if (planning_ && !filling_->moves)
            filling_->moves = planning_->fresh();
    }
    // The take's pauses, and a plan's bursts of moves followed once
    // settled, want about BURST batches in flight whatever the threads;
    // beyond a batch a thread and two, more only hold memory. On 15
    // threads the plan held 85 MB in 32 batches and 52 MB in 17, in the
    // same 0.51 s; on 8, the plan following the tip took 0.94 s in 10
    // batches and 0.72 s in 16.
    static constexpr std::size_t BURST = 16;
    static std::size_t slots(int threads)
    {
        return std::min(slots_for(threads), std::max(static_cast<std::size_t>(threads) + 2, BURST));
    }
    static std::vector<pipeline::stage> stages(plan_follower *planning, bool after_choice, bool rows)
    {
        if (planning)
            return {{parse, false}, {take, true}, {plan, true}};
        if (after_choice)
            return {{parse, false}, {take, true}, {follow_tip, false}, {tally_tip, true}};
        if (rows)
            return {{parse, false}, {take, true}, {format_rows, false}, {write_rows, true}};
        return {{parse, false}, {take, true}};
    }
    // From two threads a plan's moves are filled here, with their
    // candidates, as the choice's poses are listed.
    static void parse(void *owner, void *item)
    {
        const read_ahead &a = *static_cast<read_ahead *>(owner);
        static_cast<record_batch *>(item)->parse(a.machine_, a.check_.choice_only(), a.check_.placed_ahead(),
                                                 a.check_.deviation_within(), a.planning_ && a.check_.plan_candidates(),
                                                 a.planning_ ? a.check_.plan_slides() : nullptr);
    }
    static void take(void *owner, void *item)
    {
        read_ahead &a = *static_cast<read_ahead *>(owner);
        record_batch &b = *static_cast<record_batch *>(item);
        if (b.moves && b.moves->filled)
            b.moves->line_base = a.lines_;
        else if (b.moves)
            b.moves->reserve(b.entries.size());
        if (a.rows_)
            b.rows.reserve(room_for(b.entries.size()));
        b.renumber(a.lines_);
        a.lines_ += b.piece_lines;
        a.check_.take(b, [&a, &b] { a.progress_.tick(a.done_ + b.bytes, a.check_.moves()); },
                      a.after_choice_ ? &b.taken : nullptr, a.rows_ ? &b.rows : nullptr);
        a.cl_records_ += b.cl_records;
    }
    static void follow_tip(void *owner, void *item)
    {
        static_cast<read_ahead *>(owner)->check_.follow_taken(*static_cast<record_batch *>(item));
    }
    static void tally_tip(void *owner, void *item)
    {
        static_cast<read_ahead *>(owner)->check_.merge_taken(*static_cast<record_batch *>(item));
    }
    static void format_rows(void *owner, void *item)
    {
        static_cast<read_ahead *>(owner)->check_.format_rows(*static_cast<record_batch *>(item));
    }
    static void write_rows(void *owner, void *item)
    {
        static_cast<read_ahead *>(owner)->check_.write_rows(*static_cast<record_batch *>(item));
    }
    static void plan(void *owner, void *item)
    {
        record_batch &b = *static_cast<record_batch *>(item);
        if (b.moves->size() > 0)
            static_cast<read_ahead *>(owner)->planning_->take(std::move(b.moves));
    }

    checker &check_;
    progress_line &progress_;
    const long long done_; // bytes of the files before
    const machine_record *machine_;
    plan_follower *planning_;
    const bool after_choice_; // the tip followed after the choice, on the pool
    const bool rows_;         // the CSV's rows formatted on the pool
    std::vector<record_batch> batches_;
    pipeline work_; // after the batches: they outlive its threads
    record_batch *filling_;
    long cl_records_ = 0;
    long lines_ = 0; // of the pieces taken
};

} // namespace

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

// Reads an NC program's blocks a batch ahead of the check. Returns
// EXIT_PROBLEM for a program without a motion block, EXIT_USAGE when it
// could not be read.
int read_program(checker &check, progress_line &progress, long long &done, std::FILE *in, const char (&letters)[2],
                 bool inch, const nc_facts &facts, const check_options &options)
{
    nc_reader reader(in, letters, inch, facts);
    nc_block block;
    read_ahead taking(check, progress, done, true, options, nullptr);
    record_batch *filling = &taking.filling();
    long found = 0;
    while (reader.next(block)) {
        found += block.motion;
        filling->add(block);
        if (filling->full()) {
            filling->bytes = reader.bytes_read();
            filling = &taking.hand_on();
        }
    }
    filling->bytes = reader.bytes_read();
    taking.hand_on();
    taking.end();
    done += reader.bytes_read();
    return reader.failed() ? EXIT_USAGE : found == 0 ? EXIT_PROBLEM : EXIT_FINE;
}

// Whether the inputs are NC programs, from --input or their content; each
// program's dialect and unit; the machine's letters as a program writes
// them. Returns 0, or the exit status after saying what is wrong.
// A stream (standard input, a pipe) not kept is looked at once: peeked
// holds it, heads what was read; a program is kept then, since it is read
// for its unit before its blocks.
template <typename open_n, typename close_n>
int nc_inputs(const check_options &options, const std::vector<const char *> &names, open_n &&opened,
              close_n &&closed, std::vector<std::FILE *> &kept, std::vector<std::FILE *> &peeked,
              std::vector<std::string> &heads, bool &nc, std::vector<nc_facts> &programs, char (&letters)[2],
              std::FILE *err)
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

int run_check(const check_options &given, const std::vector<const char *> &files, std::FILE *out,
              std::FILE *err)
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
    const placement place = placement_of(*options.target, inch, options.tool_length,
                                         options.origin_given ? &options.origin : nullptr);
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
                    std::fprintf(err, status == EXIT_PROBLEM ? "toolaxis: %s: no motion blocks\n"
                                                             : "toolaxis: cannot read %s\n",
                                 shown_name(names[n]));
                    return EXIT_USAGE;
                }
                continue;
            }
            // Cut in pieces at records' ends, their records read on the pool.
            cl_chunks chunks(in, heads[n], options.batch_size ? options.batch_size : cl_chunks::USUAL,
                             options.batch_size ? 64 : LONGEST_LINE);
            heads[n].clear();
            read_ahead taking(check, progress, done, followed != nullptr, options, options.target, planning);
            record_batch *filling = &taking.filling();
            cl_chunks::result cut;
            while ((cut = chunks.next(filling->piece)) == cl_chunks::PIECE) {
                filling->bytes = chunks.bytes_read();
                filling = &taking.hand_on();
            }
            long found = 0; // records of a CL file, read here
            long long bytes = chunks.bytes_read();
            if (cut == cl_chunks::GIVEN_UP) {
                // A line or a record too long to cut around: the rest read here.
                const long long before = bytes - static_cast<long long>(chunks.rest().size());
                cl_reader reader(in, chunks.rest());
                cl_record record;
                while (reader.next(record)) {
                    found += is_cl_record(record);
                    filling->add_raw(record);
                    if (filling->full()) {
                        filling->bytes = before + reader.bytes_read();
                        filling = &taking.hand_on();
                    }
                }
                bytes = before + reader.bytes_read();
            }
            filling->bytes = bytes;
            taking.hand_on();
            taking.end();
            found += taking.cl_records();
            done += bytes;
            const bool failed = chunks.failed();
            closed(n, in);
            if (failed) {
                progress.clear();
                std::fprintf(err, "toolaxis: cannot read %s\n", shown_name(names[n]));
                return EXIT_USAGE;
            }
            if (found == 0) {
                progress.clear();
                std::fprintf(err, "toolaxis: %s: no CL records\n", shown_name(names[n]));
                return EXIT_USAGE;
            }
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
        if (!plot || !check.plot().write(plot, title.c_str(), *options.target, under, followed ? place.linear : nullptr) ||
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
