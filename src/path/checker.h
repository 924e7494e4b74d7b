// The check of a path, move by move: each move's inverse answer (or the
// plan's pose, or an NC block's angles), its problems counted and shown,
// the tip followed, the CSV row and the plot; and the summary.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/exit_status.h"
#include "base/rows.h"
#include "path/check.h"
#include "base/claim.h"
#include "path/linearize.h"
#include "path/plan.h"
#include "path/plot.h"
#include "path/positions.h"
#include "path/records.h"
#include "path/survey.h"

enum jump_cause { NO_JUMP, POLE_JUMP, LIMIT_JUMP, BRANCH_JUMP, AXIS_JUMP, CAUSES };
const char *const CAUSE_NAMES[CAUSES] = {"", "pole", "limit", "branch", "axis"};

// Problem kinds as the summary counts and shows them.
enum problem_kind { ERROR_MOVE, UNREACHABLE_MOVE, OUTSIDE_MOVE, JUMP_MOVE, POLE_MOVE, KINDS };
const char *const KIND_NAMES[KINDS] = {"error", "unreachable", "outside", "jump", "pole"};
constexpr int SHOWN_EXAMPLES = 3;    // of each kind in the summary
constexpr int SHOWN_TURNS = 10;      // unwinds and branch changes of a plan
constexpr double POLE_WITHIN = 1e-7; // degrees: a block's axis on the pole

struct problem_example {
    int file;
    long line;
    bool has_angles;
    angle_pair before, after;
    jump_cause cause;
    double turned; // degrees the tool axis itself turned
    char what[96];
};

// A move where the pose taken is not the smooth continuation of the one
// before: an axis turned back by whole turns, or the other branch.
struct turn_event {
    int file;
    long line;
    bool rapid, branch;
    angle_pair before, after;
};

// What a move keeps of its inverse answer.
struct move_answer {
    inverse_status status;
    direction_cosines direction;
    angle_pair chosen;
};

// Plain check chooses move by move; a plan's survey does so too while it
// hands every move's candidates to the plan; following takes the plan's.
enum check_mode { NEAREST, SURVEY, FOLLOW };

class checker {
public:
    // place: where the tip is followed, or null; copy: the linearized
    // copy to write, or null.
    // walk: the poses a plan settled, when following.
    checker(const check_options &options, std::FILE *err, std::FILE *csv, check_mode mode, plan_walk *walk,
            const placement *place, double tolerance, cl_copy *copy)
        : options_(options), machine_(*options.target), err_(err), csv_(csv, options.digits), mode_(mode),
          walk_(walk), pose_(options.from), pole_(pole_axis(machine_)), place_(place), copy_(copy)
    {
        if (place && mode != SURVEY)
            tips_.reset(new tip_follow(machine_, *place, tolerance, options.tcp));
        for (int f = 0; f < 2; ++f)
            used_low_[f] = INFINITY, used_high_[f] = -INFINITY;
        if (csv)
            csv_header();
    }

    void file(const char *name, int index) { name_ = name, file_index_ = index; }

    // A batch of records, in order; taken: where what the check takes of
    // each move is written for the tip to follow after, or null.
    // rows: where the CSV's rows are kept for formatting after, or null.
    template <typename tick>
    void take(const record_batch &b, tick &&ticked, record_batch::taken_tips *taken = nullptr,
              std::vector<record_batch::row_values> *rows = nullptr)
    {
        rows_ = rows;
        if ((taken_ = taken))
            taken->file = file_index_, taken->before_known = tip_known_, taken->before_tip = tip_before_,
            taken->before_angles = angles_before_;
        std::size_t text = 0;
        whole_batch_ = nullptr; // deviations ahead run within a batch
        survey_moves_ = b.moves.get(), survey_at_ = 0;
        for (std::size_t n = 0; n < b.entries.size(); ++n) {
            const record_batch::entry &e = b.entries[n];
            const int ahead = n < b.started.size() ? b.started[n] : int{record_batch::NOT_AHEAD};
            begun_ = ahead == record_batch::BEGUN ? &b.starts[b.ahead[n]] : nullptr;
            listed_ = ahead == record_batch::LISTED ? &b.lists[b.ahead[n]] : nullptr;
            listed_poses_ = listed_ ? b.poses.data() + listed_->first : nullptr;
            listed_whole_ = listed_ && !b.whole.empty() ? b.whole.data() + listed_->first : nullptr;
            batch_ = &b, entry_ = n;
            switch (e.kind) {
            case RAPID_RECORD: rapid_next_ = true; break;
            case OPERATION_START: operation(b.texts[text++]); break;
            case MOTION_RECORD:
                move(e.line, e.from, e.count, e.numbers, e.count < 0 ? b.texts[text++].c_str() : nullptr);
                break;
            case OPERATION_END: break;
            case CIRCLE_RECORD:
                if (e.count < 0)
                    complain(e.line, b.texts[text++].c_str());
                else
                    arc_next_ = true, arc_ = {{e.numbers[0], e.numbers[1], e.numbers[2]},
                                              {e.numbers[3], e.numbers[4], e.numbers[5]}};
                break;
            case OTHER_RECORD: complain(e.line, e.count ? "record cut short" : "line too long, skipped"); break;
            case NC_BLOCK: block(e.line, e.from, e.count, e.numbers, e.count < 0 ? b.texts[text++].c_str() : nullptr); break;
            }
            ticked();
        }
    }

    long moves() const { return moves_; }
    // Whether the choice alone is wanted of a move's inverse (a survey's
    // with the plan's candidates, worked out ahead from two threads); where
    // the tip of each pose it chooses among is put ahead, or null: from
    // three threads, for on one or two the tip in order was measured
    // quicker.
    bool choice_only() const { return mode_ == NEAREST || plan_candidates(); }
    bool plan_candidates() const { return mode_ == SURVEY && options_.threads > 1; }
    // Where the plan's candidates put the tip, when their slides count.
    const placement *plan_slides() const { return plan_candidates() ? place_ : nullptr; }
    const placement *placed_ahead() const
    {
        return mode_ == NEAREST && tips_ && options_.threads > 2 && !tip_after_choice() ? place_ : nullptr;
    }
    // Whether the tip is followed on the pool after the choice, each batch
    // tallied apart: from three threads, when nothing wants it in order.
    bool tip_after_choice() const
    {
        return mode_ == NEAREST && tips_ && options_.threads > 2 && !csv_enabled() && !options_.plot_path && !copy_;
    }
    // A batch's moves followed after the choice, on any thread; its tally
    // then, in order.
    void follow_taken(record_batch &b) const { b.follow_taken(machine_, *place_, tips_->tolerance(), options_.tcp); }
    void merge_taken(const record_batch &b) { tips_->merge(*b.taken.tally); }
    double deviation_within() const { return tips_ && !options_.tcp ? tips_->tolerance() / 100 : NAN; }
    bool any_failure() const
    {
        return counts_[ERROR_MOVE] + counts_[UNREACHABLE_MOVE] + counts_[OUTSIDE_MOVE] + counts_[JUMP_MOVE] > 0 ||
               (tips_ && tips_->any_problem());
    }
    // Whether the CSV's rows are formatted on the pool, a batch at a time,
    // and written in order: from two threads.
    bool rows_on_pool() const { return csv_enabled() && options_.threads > 1; }
    // Of the checker, read once: it lies on lines the taking thread writes.
    void format_rows(record_batch &b) const
    {
        const bool placed = place_ != nullptr;
        out_buffer text(&b.rows_text, options_.digits);
        for (const record_batch::row_values &v : b.rows)
            write_row(text, v, placed);
    }
    void write_rows(const record_batch &b) { csv_.text(b.rows_text); }
    bool csv_failed() { return !csv_.flush(); }
    const path_plot &plot() const { return plot_; }

    // tool: the line that says how the tip is followed, or null.
    void summary(std::FILE *out, const std::vector<const char *> &files, const checker *survey,
                 const char *tool) const;

private:
    void complain(long line, const char *what)
    {
        if (err_)
            std::fprintf(err_, "toolaxis: %s:%ld: %s\n", name_, line, what);
    }

    void operation(std::string_view arguments)
    {
        ++operations_;
        const std::string_view name = trimmed(arguments.substr(0, arguments.find(',')));
        if (operation_names_.size() < 200) {
            if (!operation_names_.empty())
                operation_names_ += ", ";
            operation_names_.append(name.substr(0, 40));
        }
    }

    void note(problem_kind k, long line, const move_answer *answer, jump_cause cause, double turned, const char *what)
    {
        if (counts_[k]++ >= SHOWN_EXAMPLES)
            return;
        problem_example &e = examples_[k][counts_[k] - 1];
        e.file = file_index_;
        e.line = line;
        e.has_angles = answer != nullptr;
        e.before = pose_;
        if (answer)
            e.after = answer->chosen;
        e.cause = cause;
        e.turned = turned;
        std::snprintf(e.what, sizeof e.what, "%s", what ? what : "");
    }

    // count: the numbers read, 3 or 6; fault: why none could be, or null.
    void move(long line, bool from, int count, const double *numbers, const char *fault)
    {
        const bool rapid = rapid_next_ || from;
        rapid_next_ = false;
        if (fault)
            complain(line, fault);
        else if (count == 6)
            axis_ = {numbers[3], numbers[4], numbers[5]};
        const arc_record *arc = arc_next_ ? &arc_ : nullptr;
        arc_next_ = false;
        const vec3 tip = fault ? vec3{NAN, NAN, NAN} : vec3{numbers[0], numbers[1], numbers[2]};
        if (!feed_) {
            decide(line, rapid, fault, numbers, place_ ? &tip : nullptr, arc);
            return;
        }
        const std::size_t at = survey_at_++; // in the survey's moves
        const bool filled = survey_moves_->filled;
        candidates_ahead_ = filled && at >= survey_moves_->leading;
        decide(line, rapid, fault, numbers, place_ ? &tip : nullptr, arc);
        if (filled)
            feed_->patch(*survey_moves_, at, rapid, fault, axis_, file_index_, full_, candidates_, arc);
        else
            feed_->add(*survey_moves_, line, rapid, fault, axis_, file_index_, full_, candidates_,
                       place_ ? numbers : nullptr, arc);
    }

    // A block of an NC program: its angles as written, and the tip they
    // put where its X, Y, Z say, or at them under TCPM.
    void block(long line, bool rapid, int flags, const double *axes, const char *fault)
    {
        if (fault) {
            complain(line, fault);
            judge(line, rapid, fault, nullptr, {}, nullptr, nullptr);
            return;
        }
        const angle_pair angles = {axes[3], axes[4]};
        const vec3 xyz = {axes[0], axes[1], axes[2]};
        const bool tcp = (flags & NC_TCP) || options_.tcp;
        const vec3 tip = tcp ? xyz : tip_of(machine_, *place_, xyz, angles);
        axis_ = forward(machine_, angles);
        const bool pole = std::isfinite(axis_.i) && arc_to_pole(axis_, axis_, pole_) < POLE_WITHIN;
        full_.status = !std::isfinite(axis_.i)         ? INVERSE_ERROR
                       : !in_travel(machine_, angles) ? INVERSE_OUTSIDE
                       : pole                          ? INVERSE_POLE
                                                       : INVERSE_OK;
        full_.direction = axis_, full_.chosen = angles;
        const double numbers[3] = {tip.i, tip.j, tip.k};
        straight_ = !(flags & NC_ARC) && !tcp;
        written_ = tcp ? nullptr : &xyz;
        judge(line, rapid, nullptr, numbers, {}, &tip, nullptr);
        straight_ = true, written_ = nullptr;
    }

public:
    // A move of a survey's batch, its answer worked out there; fault: its
    // reason when it could not be read.
    void follow(const move_batch &b, std::size_t n, int file, const char *fault)
    {
        file_index_ = file;
        axis_ = b.axes[n];
        const bool rapid = b.flags[n] & move_batch::RAPID;
        while (arc_at_ < b.arcs.size() && b.arcs[arc_at_].first < n)
            ++arc_at_;
        const arc_record *arc = arc_at_ < b.arcs.size() && b.arcs[arc_at_].first == n ? &b.arcs[arc_at_].second : nullptr;
        const vec3 *tip = b.tips.empty() ? nullptr : &b.tips[n];
        if (n + 1 == b.size())
            arc_at_ = 0; // the next batch's
        following_ = &b, following_at_ = n;
        chosen_whole_ = nullptr, chosen_over_ = nullptr, deviation_ahead_ = nullptr;
        if (fault) {
            judge(b.line(n), rapid, fault, nullptr, {}, tip, arc);
            return;
        }
        const move_batch::answer &a = b.answers[n];
        full_.status = a.status, full_.direction = a.direction, full_.chosen = {NAN, NAN};
        judge(b.line(n), rapid, nullptr, nullptr, b.candidates(n), tip, arc);
    }

    // A survey hands every move on to its plan.
    void feed(plan_feed *feed) { feed_ = feed; }
    void operations_of(const checker &survey)
    {
        operations_ = survey.operations_, operation_names_ = survey.operation_names_;
    }

private:
    // A move read: its inverse answer, then what it gives.
    void decide(long line, bool rapid, const char *fault, const double *numbers, const vec3 *tip,
                const arc_record *arc)
    {
        chosen_whole_ = nullptr, chosen_over_ = nullptr, deviation_ahead_ = nullptr;
        listed_choice_ = -1;
        // The plan's candidates, unless the batch has them.
        const bool wanted = mode_ == FOLLOW || (mode_ == SURVEY && !candidates_ahead_);
        // Listed ahead, on the axis in force, when the batch knew it: the
        // choice alone is left.
        if (!fault && listed_ && !wanted) {
            const int nearest = nearest_pose(listed_poses_, listed_->count, pose_);
            full_.status = listed_->status, full_.direction = listed_->direction, full_.solution_count = 0;
            full_.chosen = nearest >= 0 ? listed_poses_[nearest] : angle_pair{NAN, NAN};
            listed_choice_ = nearest;
            if (listed_whole_ && nearest >= 0)
                chosen_whole_ = listed_whole_ + nearest, chosen_index_ = nearest,
                chosen_over_ = batch_->over.data() + listed_->first + nearest;
            // Worked out from the pose the tip holds, to this one.
            if (chosen_whole_ && whole_batch_ == batch_ && whole_entry_ == listed_->previous &&
                whole_index_ < listed_->deviations_count) {
                const record_batch::deviation_ahead &d =
                    batch_->deviations[listed_->deviations_first + static_cast<unsigned>(whole_index_)];
                if (d.next == nearest)
                    deviation_ahead_ = &d.deviation;
            }
            cached_ = false;
            // A move that keeps the axis and the pose gets the same answer.
        } else if (!fault && (!cached_ || (wanted && !cached_candidates_) || axis_.i != cached_axis_.i ||
                              axis_.j != cached_axis_.j || axis_.k != cached_axis_.k ||
                              pose_.first != cached_pose_.first || pose_.second != cached_pose_.second)) {
            // Begun ahead, on the axis in force, when the batch knew it.
            full_ = begun_ ? inverse_finish(machine_, *begun_, pose_, wanted ? &more_ : nullptr)
                           : inverse(machine_, axis_, pose_, wanted ? &more_ : nullptr);
            if (wanted)
                candidates_of(machine_, full_, more_, false, candidates_);
            cached_ = true, cached_candidates_ = wanted, cached_axis_ = axis_, cached_pose_ = pose_;
        }
        plan_move move = candidates_.move();
        move.rapid = rapid;
        move.tip = tip;
        judge(line, rapid, fault, numbers, move, tip, arc);
    }

    // What a move gives, read or followed: its pose, problems and rows.
    // full_ holds its inverse answer, move its candidates for a plan;
    // numbers: the record's as read (null when followed from a batch,
    // which writes no CSV); fault: why it could not be read, or null.
    void judge(long line, bool rapid, const char *fault, const double *numbers, const plan_move &move,
               const vec3 *tip, const arc_record *arc)
    {
        const long index = moves_++;
        rapid ? ++rapid_moves_ : ++feed_moves_;
        if (fault) {
            note(ERROR_MOVE, line, nullptr, NO_JUMP, 0, fault);
            csv_row(line, nullptr, nullptr, INVERSE_ERROR, nullptr, NO_JUMP, nullptr);
            if (taken_)
                tip_lost();
            else if (tips_)
                tips_->lost(), whole_batch_ = nullptr;
            if (options_.plot_path)
                plot_.add(index, nullptr, false, false);
            return;
        }
        move_answer a = {full_.status, full_.direction, full_.chosen};
        if (mode_ == FOLLOW && move.count > 0) {
            a.chosen = walk_->next(move);
            // The candidate's own pose, as the batch has it, when the plan
            // took it as it is (to the bit: a zero's sign shows).
            const int k = walk_->candidate();
            if (following_ && std::memcmp(&move.poses[k], &a.chosen, sizeof a.chosen) == 0 &&
                following_->whole_of(following_at_, k, following_whole_))
                chosen_whole_ = &following_whole_;
        }
        const bool has_angles = a.status != INVERSE_ERROR && a.status != INVERSE_UNREACHABLE;
        double step = NAN;
        jump_cause cause = NO_JUMP;
        double turned = 0;
        if (has_angles && has_before_) {
            const double first = std::fabs(a.chosen.first - pose_.first);
            const double second = std::fabs(a.chosen.second - pose_.second);
            step = first > second ? first : second;
            // Rapid moves turn as they must; a plan's unwinds on them are listed.
            if (step > options_.max_step && (!rapid || mode_ == FOLLOW)) {
                turned = degrees_between(before_axis_, a.direction);
                cause = jump_of(a, rapid, line);
                if (rapid)
                    cause = NO_JUMP;
            }
        }
        switch (a.status) {
        case INVERSE_ERROR:
            complain(line, "a zero tool axis has no direction");
            note(ERROR_MOVE, line, nullptr, NO_JUMP, 0, "a zero tool axis has no direction");
            break;
        case INVERSE_UNREACHABLE: note(UNREACHABLE_MOVE, line, nullptr, NO_JUMP, 0, nullptr); break;
        case INVERSE_OUTSIDE: note(OUTSIDE_MOVE, line, &a, NO_JUMP, 0, nullptr); break;
        case INVERSE_POLE: note(POLE_MOVE, line, &a, NO_JUMP, 0, nullptr); break;
        case INVERSE_OK: break;
        }
        if (cause != NO_JUMP) {
            note(JUMP_MOVE, line, &a, cause, turned, nullptr);
            ++causes_[cause];
        }
        tip_follow::move_result where = {};
        inverse_status status = a.status;
        if (taken_ && has_angles) {
            tip_taken(rapid, arc, a.chosen, *tip);
        } else if (taken_) {
            tip_lost();
        } else if (tips_ && has_angles) {
            whole_pose before; // for the copy's split
            if (copy_)
                before = tips_->before();
            where = tips_->move(file_index_, line, rapid, *tip, a.chosen, arc, straight_, written_, chosen_whole_,
                                deviation_ahead_, chosen_over_);
            whole_batch_ = chosen_whole_ ? batch_ : nullptr, whole_entry_ = entry_, whole_index_ = chosen_index_;
            if (where.outside)
                status = INVERSE_OUTSIDE;
            // Split in the copy, from the move before with the axis it had.
            if (copy_ && where.deviation > tips_->tolerance() &&
                split_move(machine_, *place_, before, before_axis_, *tip, a.direction, tips_->tolerance(), split_))
                copy_->insert(file_index_, line, split_);
        } else if (tips_) {
            tips_->lost();
            whole_batch_ = nullptr;
        }
        csv_row(line, numbers, &a, status, has_angles && has_before_ ? &step : nullptr, cause,
                tips_ && has_angles ? &where : nullptr);
        if (options_.plot_path) // the only reader of the plot
            plot_.add(index, has_angles ? &a.chosen : nullptr, a.status == INVERSE_OUTSIDE, cause != NO_JUMP,
                      tips_ && has_angles ? &where.position : nullptr, where.outside);
        if (has_angles) {
            const double v[2] = {a.chosen.first, a.chosen.second};
            for (int f = 0; f < 2; ++f)
                used_low_[f] = v[f] < used_low_[f] ? v[f] : used_low_[f],
                used_high_[f] = v[f] > used_high_[f] ? v[f] : used_high_[f];
            if (!has_before_)
                start_ = a.chosen;
            pose_ = a.chosen;
            before_axis_ = a.direction;
            has_before_ = true;
        }
    }

    // What the tip follows of a move, after the choice.
    void tip_taken(bool rapid, const arc_record *arc, angle_pair chosen, const vec3 &tip)
    {
        using codes = record_batch::taken_tips;
        std::uint8_t code = static_cast<std::uint8_t>(listed_choice_ >= 0 ? listed_choice_ : int{codes::OWN});
        if (code == codes::OWN)
            taken_->own.push_back(chosen);
        if (arc)
            code |= codes::ARC, taken_->arcs.push_back(*arc);
        taken_->codes.push_back(rapid ? code | codes::RAPID : code);
        tip_known_ = true, tip_before_ = tip, angles_before_ = chosen;
    }
    void tip_lost()
    {
        taken_->codes.push_back(record_batch::taken_tips::LOST);
        tip_known_ = false;
    }

    // Why a move turns an axis more than the step: the pole; the smooth
    // continuation lies beyond the travel, or the pose is that one turned
    // back by whole turns (an unwind); the other branch; or the tool axis
    // itself turns that far. A plan's unwinds and branch changes are kept.
    jump_cause jump_of(const move_answer &a, bool rapid, long line)
    {
        const angle_pair smooth = nearest_unlimited(machine_, axis_, pose_);
        const auto apart = [](double x, double y) { return std::fabs(x - y) > BOUND_TOLERANCE; };
        const bool moved = apart(smooth.first, a.chosen.first) || apart(smooth.second, a.chosen.second);
        const auto whole_turns = [](double d) { return std::fabs(std::remainder(d, 360.0)) <= BOUND_TOLERANCE; };
        const bool unwound = whole_turns(a.chosen.first - smooth.first) && whole_turns(a.chosen.second - smooth.second);
        if (mode_ == FOLLOW && moved) {
            ++(rapid ? rapid_turns_ : feed_turns_);
            if (turns_shown_ < SHOWN_TURNS)
                turns_[turns_shown_++] = {file_index_, line, rapid, !unwound, pose_, a.chosen};
        }
        if (arc_to_pole(before_axis_, a.direction, pole_) < POLE_ZONE)
            return POLE_JUMP;
        const angle_range first = answer_range(machine_, 0), second = answer_range(machine_, 1);
        const double over = std::fmax(std::fmax(first.lower - smooth.first, smooth.first - first.upper),
                                      std::fmax(second.lower - smooth.second, smooth.second - second.upper));
        if (over > BOUND_TOLERANCE || (moved && unwound))
            return LIMIT_JUMP;
        return moved ? BRANCH_JUMP : AXIS_JUMP;
    }

    void csv_header()
    {
        csv_.text("line,x,y,z,i,j,k,");
        csv_.text(machine_.axes[0].letter);
        csv_.put(',');
        csv_.text(machine_.axes[1].letter);
        csv_.text(place_ ? ",X,Y,Z,status,step,jump,deviation\n" : ",status,step,jump\n");
    }

    void csv_row(long line, const double *numbers, const move_answer *a, inverse_status status, const double *step,
                 jump_cause cause, const tip_follow::move_result *where)
    {
        if (!csv_enabled())
            return;
        record_batch::row_values v;
        v.line = line, v.read = numbers != nullptr;
        for (int n = 0; n < 3; ++n)
            v.numbers[n] = numbers ? numbers[n] : 0;
        v.axis[0] = axis_.i, v.axis[1] = axis_.j, v.axis[2] = axis_.k;
        v.has_angles = a && status != INVERSE_ERROR && status != INVERSE_UNREACHABLE;
        v.angles = a ? a->chosen : angle_pair{};
        v.has_position = where != nullptr;
        v.position = where ? where->position : vec3{};
        v.deviation = where ? where->deviation : NAN;
        v.status = status, v.cause = static_cast<std::uint8_t>(cause);
        v.has_step = step != nullptr, v.step = step ? *step : 0;
        if (rows_)
            claim_ahead(*rows_, 16), rows_->push_back(v);
        else
            write_row(csv_, v, place_ != nullptr);
    }

    // placed: the tip is followed, with its columns.
    static void write_row(out_buffer &out, const record_batch::row_values &v, bool placed)
    {
        char whole[24];
        out.text(std::string_view(whole, static_cast<std::size_t>(std::snprintf(whole, sizeof whole, "%ld", v.line))));
        out.put(',');
        for (const double *values : {v.numbers, v.axis})
            for (int n = 0; n < 3; ++n) {
                if (v.read)
                    out.number(values[n]);
                out.put(',');
            }
        if (v.has_angles)
            out.number(v.angles.first);
        out.put(',');
        if (v.has_angles)
            out.number(v.angles.second);
        out.put(',');
        if (placed)
            for (int n = 0; n < 3; ++n) {
                if (v.has_position)
                    out.number(n == 0 ? v.position.i : n == 1 ? v.position.j : v.position.k);
                out.put(',');
            }
        out.text(status_name(v.status));
        out.put(',');
        if (v.has_step)
            out.number(v.step);
        out.put(',');
        out.text(CAUSE_NAMES[v.cause]);
        if (placed) {
            out.put(',');
            if (!std::isnan(v.deviation))
                out.number(v.deviation);
        }
        out.put('\n');
    }

    bool csv_enabled() const { return mode_ != SURVEY && options_.csv_path != nullptr; }

    const check_options &options_;
    const machine_record &machine_;
    std::FILE *err_;
    out_buffer csv_;
    check_mode mode_;
    plan_walk *walk_;
    plan_feed *feed_ = nullptr;
    move_batch *survey_moves_ = nullptr; // of the batch taken: the survey's for its plan
    std::size_t survey_at_ = 0;     // the move taken, in them
    bool candidates_ahead_ = false; // its plan's candidates are worked out there
    std::unique_ptr<tip_follow> tips_;
    std::vector<split_point> split_;
    bool arc_next_ = false; // the next move is an arc about arc_
    arc_record arc_ = {};
    std::size_t arc_at_ = 0; // in a followed batch's arcs
    const char *name_ = "";
    int file_index_ = 0;

    angle_pair pose_; // the previous pose of the inverse: the last move's angles, or --from
    angle_pair start_ = {NAN, NAN};         // the first move's
    direction_cosines axis_ = {0, 0, 1};    // the tool axis in force, as written
    bool has_before_ = false;               // a move with angles came before
    direction_cosines before_axis_ = {};    // and its axis, normalised
    bool rapid_next_ = false;
    bool straight_ = true; // the tip is meant to run on the line
    const inverse_start *begun_ = nullptr; // of the move taken, when begun ahead
    const record_batch::listed *listed_ = nullptr; // or when listed ahead
    const angle_pair *listed_poses_ = nullptr;
    const whole_pose *listed_whole_ = nullptr; // the tip of each, when followed
    const whole_pose *chosen_whole_ = nullptr; // of the pose chosen
    const vec3 *chosen_over_ = nullptr;         // and its slides' excess
    const double *deviation_ahead_ = nullptr;  // from the pose before to it
    const move_batch *following_ = nullptr;    // the survey's batch a move is followed from
    std::size_t following_at_ = 0;
    whole_pose following_whole_ = {};          // the pose chosen, as the batch has it
    // The move taken, and the move whose pose worked out ahead the tip
    // holds now: its batch, entry and pose; null when it holds none.
    const record_batch *batch_ = nullptr, *whole_batch_ = nullptr;
    std::size_t entry_ = 0, whole_entry_ = 0;
    int chosen_index_ = -1, whole_index_ = -1;
    const vec3 *written_ = nullptr; // the machine position a program wrote
    // Of the tip followed after the choice: where the batch taken keeps
    // what it takes, the candidate listed the move took (or -1), and the
    // last move taken with angles since one without.
    record_batch::taken_tips *taken_ = nullptr;
    std::vector<record_batch::row_values> *rows_ = nullptr; // the CSV's, of the batch taken
    int listed_choice_ = -1;
    bool tip_known_ = false;
    vec3 tip_before_ = {};
    angle_pair angles_before_ = {};
    const direction_cosines pole_;
    const placement *place_;
    cl_copy *copy_;

    bool cached_ = false, cached_candidates_ = false;
    direction_cosines cached_axis_ = {};
    angle_pair cached_pose_ = {};
    inverse_answer full_ = {};
    candidate_poses more_ = {};
    move_candidates candidates_ = {};

    long moves_ = 0, rapid_moves_ = 0, feed_moves_ = 0, operations_ = 0;
    long causes_[CAUSES] = {};
    std::string operation_names_;
    double used_low_[2], used_high_[2];
    long counts_[KINDS] = {};
    problem_example examples_[KINDS][SHOWN_EXAMPLES] = {};
    long rapid_turns_ = 0, feed_turns_ = 0;
    int turns_shown_ = 0;
    turn_event turns_[SHOWN_TURNS] = {};
    path_plot plot_;
};
