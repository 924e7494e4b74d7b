/*
 * Replays a tool path through a machine's inverse and reports the moves that fail, leave the
 * travel, meet the pole or jump. run_check opens the inputs and outputs and feeds each record from
 * cl_reader to one checker. That checker serves the inputs in turn, so the pose, the tool axis in
 * force and a pending RAPID carry over from one file to the next. Each motion record starts from
 * the angles of the last move that had an answer, and adds to the counts, the optional CSV and the
 * plot. The summary is printed only once the inputs have been read to their end.
 */
#include "cli/check.h"

#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstring>
#include <string>

#include "cli/batch.h"
#include "cli/cl_reader.h"
#include "cli/platform.h"
#include "cli/plot.h"
#include "cli/rows.h"

namespace {

enum jump_cause { NO_JUMP, LIMIT_JUMP, POLE_JUMP, BRANCH_JUMP };
const char *const CAUSE_NAMES[] = {"", "limit", "pole", "branch"};

// Problem kinds as the summary counts and shows them.
enum kind { ERROR_MOVE, UNREACHABLE_MOVE, OUTSIDE_MOVE, JUMP_MOVE, POLE_MOVE, KINDS };
const char *const KIND_NAMES[KINDS] = {"error", "unreachable", "outside", "jump", "pole"};
constexpr int SHOWN = 3; // examples of each kind in the summary

// One problem kept for the summary. before and after are read only when has_angles is set; file is
// an index into the list of names, not a name itself.
struct example {
    int file;
    long line;
    bool has_angles;
    angle_pair before, after;
    jump_cause cause;
    char what[96];
};

// What a move keeps of its inverse answer.
struct move_answer {
    inverse_status status;
    direction_cosines direction;
    angle_pair chosen;
};

// Holds the state that one move passes to the next. Records must arrive in file order, since each
// answer is measured against the previous one, and file() must be called before the first record
// of an input so that messages carry the right name.
class checker {
public:
    // options, and the machine it points to, are kept by reference and must outlive the checker.
    // csv may be null: then no header is written, and csv_row() returns early because csv_path is
    // null too.
    checker(const check_options &options, std::FILE *err, std::FILE *csv)
        : options_(options), machine_(*options.target), err_(err), csv_(csv, options.digits),
          pose_(options.from), pole_(pole_axis(machine_))
    {
        // An inverted range stands for no angles yet: the first value replaces both ends, and
        // summary() prints "none" while low is above high.
        for (int f = 0; f < 2; ++f)
            used_low_[f] = INFINITY, used_high_[f] = -INFINITY;
        if (csv)
            csv_header();
    }

    void file(const char *name, int index) { name_ = name, file_index_ = index; }

    void record(const cl_record &r)
    {
        switch (r.kind) {
        case RAPID_RECORD: rapid_next_ = true; break;
        case OPERATION_START: operation(r.arguments); break;
        case MOTION_RECORD: move(r); break;
        case OPERATION_END: break;
        case OTHER_RECORD:
            if (r.cut_short)
                complain(r.line, r.major.empty() ? "line too long, skipped" : "record cut short");
            break;
        }
    }

    long moves() const { return moves_; }
    bool any_failure() const
    {
        // POLE_MOVE is not in the sum: a path with 5 pole moves and no other problem still ends
        // with the verdict fine and EXIT_FINE.
        return counts_[ERROR_MOVE] + counts_[UNREACHABLE_MOVE] + counts_[OUTSIDE_MOVE] + counts_[JUMP_MOVE] > 0;
    }
    bool csv_failed() { return !csv_.flush(); }
    const path_plot &plot() const { return plot_; }

    void summary(std::FILE *out, const std::vector<const char *> &files) const;

private:
    void complain(long line, const char *what) { std::fprintf(err_, "toolaxis: %s:%ld: %s\n", name_, line, what); }

    void operation(std::string_view arguments)
    {
        ++operations_;
        const std::string_view name = trimmed(arguments.substr(0, arguments.find(',')));
        // The test is on the length before adding, so the list can end a little past 200: at 199
        // characters, a separator of 2 and a name cut to 40 make 241. Later operations are still
        // counted.
        if (operation_names_.size() < 200) {
            if (!operation_names_.empty())
                operation_names_ += ", ";
            operation_names_.append(name.substr(0, 40));
        }
    }

    // Must run before move() stores the new angles, because before is taken from pose_. answer is
    // null when the move has no angles; what may be null too and becomes empty text.
    void note(kind k, long line, const move_answer *answer, jump_cause cause, const char *what)
    {
        // The count rises even when no example is kept. The fourth problem of a kind finds 3 here,
        // leaves 4 behind and returns.
        if (counts_[k]++ >= SHOWN)
            return;
        example &e = examples_[k][counts_[k] - 1];
        e.file = file_index_;
        e.line = line;
        e.has_angles = answer != nullptr;
        e.before = pose_;
        if (answer)
            e.after = answer->chosen;
        e.cause = cause;
        std::snprintf(e.what, sizeof e.what, "%s", what ? what : "");
    }

    // Reads the numbers, updates the tool axis, solves the inverse from pose_, then reports and
    // stores the result. The order matters: note() and jump_of() compare the new answer with pose_
    // and before_axis_, so those two change last.
    void move(const cl_record &r)
    {
        const long index = moves_++;
        const bool rapid = rapid_next_ || r.from;
        // Cleared before anything can fail, so a faulty motion record uses up the RAPID before it
        // as well.
        rapid_next_ = false;
        rapid ? ++rapid_moves_ : ++feed_moves_;

        double numbers[6];
        row_fault fault;
        // -2 marks a record cut short, whose numbers are not read at all; -1 comes from
        // read_motion() when a field is faulty.
        int count = r.cut_short ? -2 : read_motion(r.arguments, numbers, fault);
        if (count == -2)
            std::snprintf(fault.text, sizeof fault.text, "the record goes on past the end of the file");
        else if (count >= 0 && count != 3 && count != 6) {
            std::snprintf(fault.text, sizeof fault.text, "%.*s needs 3 or 6 numbers, found %d",
                          static_cast<int>(r.major.size() > 20 ? 20 : r.major.size()), r.major.data(), count);
            count = -1;
        }
        // A failed move leaves axis_, pose_ and before_axis_ as they were, so the next good move
        // is measured from the last one that had angles. The plot still gets an entry for its
        // index, marked by a null pose.
        if (count < 0) {
            complain(r.line, fault.text);
            note(ERROR_MOVE, r.line, nullptr, NO_JUMP, fault.text);
            csv_row(r.line, nullptr, nullptr, INVERSE_ERROR, nullptr, NO_JUMP);
            plot_.add(index, nullptr, false, false);
            return;
        }
        // With 3 numbers the axis from an earlier move stays in force, across files too; before
        // any is given it is 0, 0, 1.
        if (count == 6)
            axis_ = {numbers[3], numbers[4], numbers[5]};

        // A move that keeps the axis and the pose gets the same answer.
        if (!cached_ || axis_.i != cached_axis_.i || axis_.j != cached_axis_.j || axis_.k != cached_axis_.k ||
            pose_.first != cached_pose_.first || pose_.second != cached_pose_.second) {
            // The pose is part of the key. Starting at (0, 0), a move answered (10, 20) changes
            // pose_, so the next move with the same axis is solved again; if that gives (10, 20)
            // once more, the third reuses it.
            const inverse_answer full = inverse(machine_, axis_, pose_);
            answer_ = {full.status, full.direction, full.chosen};
            cached_ = true, cached_axis_ = axis_, cached_pose_ = pose_;
        }
        const move_answer &a = answer_;
        const bool has_angles = a.status != INVERSE_ERROR && a.status != INVERSE_UNREACHABLE;
        double step = NAN;
        jump_cause cause = NO_JUMP;
        if (has_angles && has_before_) {
            // The step is the larger of the two changes, not their sum: 3 and 8 give 8. The first
            // move with angles has no step, so its distance from the --from pose is not judged.
            const double first = std::fabs(a.chosen.first - pose_.first);
            const double second = std::fabs(a.chosen.second - pose_.second);
            step = first > second ? first : second;
            // Rapid moves keep their step in the CSV but do not count as jumps.
            if (!rapid && step > options_.max_step)
                cause = jump_of(a);
        }
        switch (a.status) {
        // The zero axis stays in force: moves of 3 numbers after it fail the same way until a
        // record gives a new axis.
        case INVERSE_ERROR:
            complain(r.line, "a zero tool axis has no direction");
            note(ERROR_MOVE, r.line, nullptr, NO_JUMP, "a zero tool axis has no direction");
            break;
        case INVERSE_UNREACHABLE: note(UNREACHABLE_MOVE, r.line, nullptr, NO_JUMP, nullptr); break;
        case INVERSE_OUTSIDE: note(OUTSIDE_MOVE, r.line, &a, NO_JUMP, nullptr); break;
        case INVERSE_POLE: note(POLE_MOVE, r.line, &a, NO_JUMP, nullptr); break;
        case INVERSE_OK: break;
        }
        if (cause != NO_JUMP)
            note(JUMP_MOVE, r.line, &a, cause, nullptr);
        // Branch jumps have no counter; summary() gets them as all jumps less these two.
        if (cause == LIMIT_JUMP)
            ++limit_jumps_;
        else if (cause == POLE_JUMP)
            ++pole_jumps_;
        csv_row(r.line, numbers, &a, a.status, has_angles && has_before_ ? &step : nullptr, cause);
        plot_.add(index, has_angles ? &a.chosen : nullptr, a.status == INVERSE_OUTSIDE, cause != NO_JUMP);
        if (has_angles) {
            const double v[2] = {a.chosen.first, a.chosen.second};
            for (int f = 0; f < 2; ++f)
                used_low_[f] = v[f] < used_low_[f] ? v[f] : used_low_[f],
                used_high_[f] = v[f] > used_high_[f] ? v[f] : used_high_[f];
            pose_ = a.chosen;
            before_axis_ = a.direction;
            has_before_ = true;
        }
    }

    // Names the cause of a step already found too large. axis_ belongs to the new move here, while
    // pose_ and before_axis_ still describe the previous one.
    jump_cause jump_of(const move_answer &a) const
    {
        const angle_pair smooth = nearest_unlimited(machine_, axis_, pose_);
        const angle_range first = answer_range(machine_, 0), second = answer_range(machine_, 1);
        // How far the unlimited pose lies beyond the answer ranges, negative when inside both:
        // with a range of -120 to 120 on the first axis, 130 gives 10 and 100 gives -20 for that
        // axis.
        const double over = std::fmax(std::fmax(first.lower - smooth.first, smooth.first - first.upper),
                                      std::fmax(second.lower - smooth.second, smooth.second - second.upper));
        // Past the pole the second axis swings, whatever else the first does.
        if (arc_to_pole(before_axis_, a.direction, pole_) < POLE_ZONE)
            return POLE_JUMP;
        if (over > BOUND_TOLERANCE)
            return LIMIT_JUMP;
        return BRANCH_JUMP;
    }

    void csv_header()
    {
        csv_.text("line,x,y,z,i,j,k,");
        csv_.text(machine_.axes[0].letter);
        csv_.put(',');
        csv_.text(machine_.axes[1].letter);
        csv_.text(",status,step,jump\n");
    }

    // A null numbers, a or step leaves its fields blank but keeps the commas, so a failed record
    // still has all 12 columns.
    void csv_row(long line, const double *numbers, const move_answer *a, inverse_status status, const double *step,
                 jump_cause cause)
    {
        if (!csv_enabled())
            return;
        csv_.number(static_cast<double>(line));
        csv_.put(',');
        for (int n = 0; n < 3; ++n) {
            if (numbers)
                csv_.number(numbers[n]);
            csv_.put(',');
        }
        const double in_force[3] = {axis_.i, axis_.j, axis_.k};
        for (int n = 0; n < 3; ++n) {
            if (numbers)
                csv_.number(in_force[n]);
            csv_.put(',');
        }
        const bool angles = a && status != INVERSE_ERROR && status != INVERSE_UNREACHABLE;
        if (angles)
            csv_.number(a->chosen.first);
        csv_.put(',');
        if (angles)
            csv_.number(a->chosen.second);
        csv_.put(',');
        csv_.text(status_name(status));
        csv_.put(',');
        if (step)
            csv_.number(*step);
        csv_.put(',');
        csv_.text(CAUSE_NAMES[cause]);
        csv_.put('\n');
    }

    bool csv_enabled() const { return options_.csv_path != nullptr; }

    const check_options &options_;
    const machine_record &machine_;
    std::FILE *err_;
    out_buffer csv_;
    const char *name_ = "";
    int file_index_ = 0;

    angle_pair pose_; // the previous pose of the inverse: the last move's angles, or --from
    direction_cosines axis_ = {0, 0, 1};    // the tool axis in force, as written
    bool has_before_ = false;               // a move with angles came before
    direction_cosines before_axis_ = {};    // and its axis, normalised
    bool rapid_next_ = false;
    // Initialised from machine_, and members are set up in the order declared, so it must stay
    // below machine_.
    const direction_cosines pole_;

    bool cached_ = false;
    direction_cosines cached_axis_ = {};
    angle_pair cached_pose_ = {};
    move_answer answer_ = {};

    long moves_ = 0, rapid_moves_ = 0, feed_moves_ = 0, operations_ = 0, limit_jumps_ = 0, pole_jumps_ = 0;
    std::string operation_names_;
    double used_low_[2], used_high_[2];
    long counts_[KINDS] = {};
    example examples_[KINDS][SHOWN] = {};
    path_plot plot_;
};

// files must be the list whose indices were given to file(), since the examples look up their
// names in it.
void checker::summary(std::FILE *out, const std::vector<const char *> &files) const
{
    std::fprintf(out, "file       ");
    for (std::size_t n = 0; n < files.size(); ++n)
        std::fprintf(out, "%s%s", n ? ", " : "", shown_name(files[n]));
    std::fprintf(out, "\nmachine    %s (%s)\n", machine_.id.c_str(), machine_.name.c_str());
    std::fprintf(out, "moves      %ld: %ld rapid, %ld feed; %ld operation%s%s%s\n", moves_, rapid_moves_,
                 feed_moves_, operations_, operations_ == 1 ? "" : "s", operations_ ? ": " : "",
                 operation_names_.c_str());
    const char *axes[2] = {machine_.axes[0].letter.c_str(), machine_.axes[1].letter.c_str()};
    for (int f = 0; f < 2; ++f) {
        const rotary_axis &axis = machine_.axes[f];
        std::fprintf(out, "%-10s ", (axis.letter + " used").c_str());
        if (used_low_[f] <= used_high_[f])
            std::fprintf(out, "%.3f .. %.3f", used_low_[f], used_high_[f]);
        else
            std::fprintf(out, "none");
        if (!axis.endless && !machine_.answers_only)
            std::fprintf(out, " of its travel %g .. %g\n", axis.travel.lower, axis.travel.upper);
        else
            std::fprintf(out, " (no travel limits)\n");
    }
    const long jumps = counts_[JUMP_MOVE];
    std::fprintf(out, "problems   outside %ld, unreachable %ld, error %ld, jump %ld (limit %ld, pole %ld, branch %ld); "
                      "pole moves %ld\n",
                 counts_[OUTSIDE_MOVE], counts_[UNREACHABLE_MOVE], counts_[ERROR_MOVE], jumps, limit_jumps_,
                 pole_jumps_, jumps - limit_jumps_ - pole_jumps_, counts_[POLE_MOVE]);
    for (int k = 0; k < KINDS; ++k)
        for (int n = 0; n < SHOWN && n < counts_[k]; ++n) {
            const example &e = examples_[k][n];
            const char *file = files[static_cast<std::size_t>(e.file)];
            std::fprintf(out, "  %-11s %s:%ld", KIND_NAMES[k], shown_name(file), e.line);
            if (e.has_angles && k == JUMP_MOVE)
                std::fprintf(out, "  %s %.3f -> %.3f, %s %.3f -> %.3f (%s)", axes[0], e.before.first, e.after.first,
                             axes[1], e.before.second, e.after.second, CAUSE_NAMES[e.cause]);
            else if (e.has_angles)
                std::fprintf(out, "  %s %.3f, %s %.3f", axes[0], e.after.first, axes[1], e.after.second);
            if (e.what[0])
                std::fprintf(out, "  %s", e.what);
            std::fprintf(out, "\n");
        }
    std::fprintf(out, "verdict    %s\n", any_failure() ? "problems found" : "fine");
}

// A progress line on standard error: a few times a second, after the first.
class progress_line {
public:
    explicit progress_line(bool on, std::FILE *err, long long total) : on_(on), err_(err), total_(total) {}
    void tick(long long bytes, long moves)
    {
        // Keeps the clock from being read for each record: only while the move count is a multiple
        // of 4096, 0 included, does the code go on.
        if (!on_ || (moves & 4095) != 0)
            return;
        const auto now = clock::now();
        if (now - start_ < std::chrono::seconds(1) || now - last_ < std::chrono::milliseconds(250))
            return;
        last_ = now;
        const double seconds = std::chrono::duration<double>(now - start_).count();
        const double share = total_ > 0 ? static_cast<double>(bytes) / static_cast<double>(total_) : 0;
        char bar[31];
        for (int n = 0; n < 30; ++n)
            bar[n] = n < static_cast<int>(share * 30) ? '#' : '.';
        bar[30] = '\0';
        char text[96];
        // total_ stays 0 when no input has a known size, as with standard input alone; then there
        // is no share to show, only the bytes read.
        if (total_ > 0)
            std::snprintf(text, sizeof text, "[%s] %3.0f%%  %.2f M moves/s ", bar, share * 100, moves / seconds / 1e6);
        else
            std::snprintf(text, sizeof text, "%.0f MB read  %.2f M moves/s ", static_cast<double>(bytes) / 1e6,
                          moves / seconds / 1e6);
        draw_progress(err_, text);
        drawn_ = true;
    }
    void clear()
    {
        if (drawn_)
            draw_progress(err_, "");
        drawn_ = false;
    }

private:
    using clock = std::chrono::steady_clock;
    bool on_;
    std::FILE *err_;
    long long total_;
    clock::time_point start_ = clock::now(), last_ = start_;
    bool drawn_ = false;
};

} // namespace

// Returns EXIT_USAGE when an input or output fails, EXIT_PROBLEM when the path has problems that
// count, and EXIT_FINE otherwise.
int run_check(const check_options &options, const std::vector<const char *> &files, std::FILE *out,
              std::FILE *err)
{
    const std::vector<const char *> &names = files_or_standard_input(files);
    // A CSV or plot written over an input would destroy the CL file.
    for (const char *output : {options.csv_path, options.plot_path}) {
        if (!output)
            continue;
        // Must come before any output is opened: mode "wb" empties an existing file at once.
        for (const char *name : names)
            if (!is_standard_input(name) && same_file(name, output)) {
                std::fprintf(err, "toolaxis: %s is an input; it will not be written over\n", output);
                return EXIT_USAGE;
            }
    }
    std::FILE *csv = nullptr;
    if (options.csv_path && !(csv = open_file(options.csv_path, "wb"))) {
        std::fprintf(err, "toolaxis: cannot write %s: %s\n", options.csv_path, std::strerror(errno));
        return EXIT_USAGE;
    }
    long long total = 0;
    for (const char *name : names)
        if (!is_standard_input(name) && file_size(name) > 0)
            total += file_size(name);
    checker check(options, err, csv);
    progress_line progress(options.progress, err, total);
    long long done = 0;
    int status = EXIT_FINE;
    for (std::size_t n = 0; n < names.size() && status == EXIT_FINE; ++n) {
        std::FILE *in = open_input(names[n]);
        if (!in) {
            progress.clear();
            std::fprintf(err, "toolaxis: cannot open %s: %s\n", names[n], std::strerror(errno));
            status = EXIT_USAGE;
            break;
        }
        check.file(shown_name(names[n]), static_cast<int>(n));
        cl_reader reader(in);
        cl_record record;
        while (reader.next(record)) {
            check.record(record);
            progress.tick(done + reader.bytes_read(), check.moves());
        }
        done += reader.bytes_read();
        if (reader.failed()) {
            progress.clear();
            std::fprintf(err, "toolaxis: cannot read %s\n", shown_name(names[n]));
            status = EXIT_USAGE;
        }
        close_input(names[n], in);
    }
    progress.clear();
    if (csv) {
        // The checker's buffer has to be flushed before the file is closed; fclose() is tested
        // because a write error may show only there.
        const bool failed = check.csv_failed() || std::fclose(csv) != 0;
        if (failed && status == EXIT_FINE) {
            std::fprintf(err, "toolaxis: cannot write %s\n", options.csv_path);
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
        if (!plot || !check.plot().write(plot, title.c_str(), *options.target) || std::fclose(plot) != 0) {
            std::fprintf(err, "toolaxis: cannot write %s\n", options.plot_path);
            return EXIT_USAGE;
        }
    }
    check.summary(out, names);
    if (std::fflush(out) != 0) {
        std::fprintf(err, "toolaxis: cannot write the output: %s\n", std::strerror(errno));
        return EXIT_USAGE;
    }
    return check.any_failure() ? EXIT_PROBLEM : EXIT_FINE;
}
