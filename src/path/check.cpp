#include "path/check.h"

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "cli/batch.h"
#include "cli/platform.h"
#include "cli/rows.h"
#include "nc/nc_reader.h"
#include "path/cl_chunks.h"
#include "path/cl_reader.h"
#include "path/linearize.h"
#include "path/plan.h"
#include "path/plot.h"
#include "path/positions.h"
#include "path/progress.h"
#include "path/records.h"
#include "cli/pipeline.h"
#include "path/spool.h"
#include "path/survey.h"
#include "path/units.h"

namespace {

enum jump_cause { NO_JUMP, POLE_JUMP, LIMIT_JUMP, BRANCH_JUMP, AXIS_JUMP, CAUSES };
const char *const CAUSE_NAMES[CAUSES] = {"", "pole", "limit", "branch", "axis"};

// Problem kinds as the summary counts and shows them.
enum kind { ERROR_MOVE, UNREACHABLE_MOVE, OUTSIDE_MOVE, JUMP_MOVE, POLE_MOVE, KINDS };
const char *const KIND_NAMES[KINDS] = {"error", "unreachable", "outside", "jump", "pole"};
constexpr int SHOWN = 3;         // examples of each kind in the summary
constexpr int SHOWN_TURNS = 10;  // unwinds and branch changes of a plan
constexpr double POLE_WITHIN = 1e-7; // degrees: a block's axis on the pole
constexpr std::size_t PIECE = 1 << 18; // bytes of a CL file its records are read from on the pool

struct example {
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

    // A batch of records, in order.
    template <typename tick> void take(const record_batch &b, tick &&ticked)
    {
        std::size_t text = 0;
        whole_batch_ = nullptr; // deviations ahead run within a batch
        survey_moves_ = b.moves.get();
        for (std::size_t n = 0; n < b.entries.size(); ++n) {
            const record_batch::entry &e = b.entries[n];
            const int ahead = n < b.started.size() ? b.started[n] : int{record_batch::NOT_AHEAD};
            begun_ = ahead == record_batch::BEGUN ? &b.starts[b.ahead[n]] : nullptr;
            listed_ = ahead == record_batch::LISTED ? &b.lists[b.ahead[n]] : nullptr;
            listed_poses_ = listed_ ? b.poses.data() + listed_->first : nullptr;
            listed_whole_ = listed_ && !b.whole.empty() ? b.whole.data() + listed_->first : nullptr;
            const unsigned planned = n < b.candidates_at.size() ? b.candidates_at[n] : record_batch::NO_CANDIDATES;
            plan_ahead_ = planned != record_batch::NO_CANDIDATES ? &b.plan_answers[planned] : nullptr;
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
    // with the plan's candidates); where the tip of each pose it chooses
    // among is put ahead, or null. Neither is done ahead for a survey or
    // the tip on one or two threads, where working them out in order was
    // measured quicker.
    bool choice_only() const { return mode_ == NEAREST || plan_candidates(); }
    bool plan_candidates() const { return mode_ == SURVEY && options_.threads > 2; }
    const placement *placed_ahead() const
    {
        return mode_ == NEAREST && tips_ && options_.threads > 2 ? place_ : nullptr;
    }
    double deviation_within() const { return tips_ && !options_.tcp ? tips_->tolerance() / 100 : NAN; }
    bool any_failure() const
    {
        return counts_[ERROR_MOVE] + counts_[UNREACHABLE_MOVE] + counts_[OUTSIDE_MOVE] + counts_[JUMP_MOVE] > 0 ||
               (tips_ && tips_->any_problem());
    }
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

    void note(kind k, long line, const move_answer *answer, jump_cause cause, double turned, const char *what)
    {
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
        decide(line, rapid, fault, numbers, place_ ? &tip : nullptr, arc);
        if (!feed_)
            return;
        if (plan_ahead_)
            feed_->add(*survey_moves_, line, rapid, fault, axis_, file_index_, *plan_ahead_,
                       batch_->plan_poses.data() + plan_ahead_->first, place_ ? &tip : nullptr, arc);
        else
            feed_->add(*survey_moves_, line, rapid, fault, axis_, file_index_, move_batch::answer_of(full_, candidates_),
                       candidates_.poses, place_ ? &tip : nullptr, arc);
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
        if (fault) {
            judge(b.lines[n], rapid, fault, nullptr, {}, tip, arc);
            return;
        }
        const move_batch::answer &a = b.answers[n];
        full_.status = a.status, full_.direction = a.direction, full_.chosen = {NAN, NAN};
        judge(b.lines[n], rapid, nullptr, nullptr, b.candidates(n), tip, arc);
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
        // The plan's candidates, unless the batch has them.
        const bool wanted = mode_ == FOLLOW || (mode_ == SURVEY && !plan_ahead_);
        // Listed ahead, on the axis in force, when the batch knew it: the
        // choice alone is left.
        if (!fault && listed_ && !wanted) {
            const int nearest = nearest_pose(listed_poses_, listed_->count, pose_);
            full_.status = listed_->status, full_.direction = listed_->direction, full_.solution_count = 0;
            full_.chosen = nearest >= 0 ? listed_poses_[nearest] : angle_pair{NAN, NAN};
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
            if (tips_)
                tips_->lost(), whole_batch_ = nullptr;
            if (options_.plot_path)
                plot_.add(index, nullptr, false, false);
            return;
        }
        move_answer a = {full_.status, full_.direction, full_.chosen};
        if (mode_ == FOLLOW && move.count > 0)
            a.chosen = walk_->next(move);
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
        if (tips_ && has_angles) {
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
        char whole[24];
        csv_.text(std::string_view(whole, static_cast<std::size_t>(std::snprintf(whole, sizeof whole, "%ld", line))));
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
        if (place_)
            for (int n = 0; n < 3; ++n) {
                if (where)
                    csv_.number(n == 0 ? where->position.i : n == 1 ? where->position.j : where->position.k);
                csv_.put(',');
            }
        csv_.text(status_name(status));
        csv_.put(',');
        if (step)
            csv_.number(*step);
        csv_.put(',');
        csv_.text(CAUSE_NAMES[cause]);
        if (place_) {
            csv_.put(',');
            if (where && !std::isnan(where->deviation))
                csv_.number(where->deviation);
        }
        csv_.put('\n');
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
    const move_batch::answer *plan_ahead_ = nullptr; // of the move taken, when worked out ahead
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
    // The move taken, and the move whose pose worked out ahead the tip
    // holds now: its batch, entry and pose; null when it holds none.
    const record_batch *batch_ = nullptr, *whole_batch_ = nullptr;
    std::size_t entry_ = 0, whole_entry_ = 0;
    int chosen_index_ = -1, whole_index_ = -1;
    const vec3 *written_ = nullptr; // the machine position a program wrote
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
    example examples_[KINDS][SHOWN] = {};
    long rapid_turns_ = 0, feed_turns_ = 0;
    int turns_shown_ = 0;
    turn_event turns_[SHOWN_TURNS] = {};
    path_plot plot_;
};

void checker::summary(std::FILE *out, const std::vector<const char *> &files, const checker *survey,
                      const char *tool) const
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
    if (tips_)
        tips_->used_lines(out);
    if (tool)
        std::fprintf(out, "%s\n", tool);
    std::fprintf(out, "problems   outside %ld, unreachable %ld, error %ld, jump %ld (pole %ld, limit %ld, branch %ld, "
                      "axis %ld); pole moves %ld\n",
                 counts_[OUTSIDE_MOVE], counts_[UNREACHABLE_MOVE], counts_[ERROR_MOVE], counts_[JUMP_MOVE],
                 causes_[POLE_JUMP], causes_[LIMIT_JUMP], causes_[BRANCH_JUMP], causes_[AXIS_JUMP],
                 counts_[POLE_MOVE]);
    for (int k = 0; k < KINDS; ++k)
        for (int n = 0; n < SHOWN && n < counts_[k]; ++n) {
            const example &e = examples_[k][n];
            const char *file = files[static_cast<std::size_t>(e.file)];
            std::fprintf(out, "  %-11s %s:%ld", KIND_NAMES[k], shown_name(file), e.line);
            if (e.has_angles && k == JUMP_MOVE)
                std::fprintf(out, "  %s %.3f -> %.3f, %s %.3f -> %.3f (%s; the tool axis turned %.3f)", axes[0],
                             e.before.first, e.after.first, axes[1], e.before.second, e.after.second,
                             CAUSE_NAMES[e.cause], e.turned);
            else if (e.has_angles)
                std::fprintf(out, "  %s %.3f, %s %.3f", axes[0], e.after.first, axes[1], e.after.second);
            if (e.what[0])
                std::fprintf(out, "  %s", e.what);
            std::fprintf(out, "\n");
        }
    if (tips_)
        tips_->problem_lines(out, files);
    if (copy_)
        std::fprintf(out, "linearize  %ld record%s inserted into %s\n", copy_->inserted(),
                     copy_->inserted() == 1 ? "" : "s", options_.linearize_path);
    if (survey) {
        std::fprintf(out, "plan       jumps while cutting %ld (nearest choice: %ld)\n", counts_[JUMP_MOVE],
                     survey->counts_[JUMP_MOVE]);
        if (has_before_)
            std::fprintf(out, "  start      %s %.3f, %s %.3f\n", axes[0], start_.first, axes[1], start_.second);
        for (int n = 0; n < turns_shown_; ++n) {
            const turn_event &t = turns_[n];
            std::fprintf(out, "  %-10s %s:%ld  %s %.3f -> %.3f, %s %.3f -> %.3f (%s move)\n",
                         t.branch ? "branch" : "unwind", shown_name(files[static_cast<std::size_t>(t.file)]), t.line,
                         axes[0], t.before.first, t.after.first, axes[1], t.before.second, t.after.second,
                         t.rapid ? "rapid" : "feed");
        }
        std::fprintf(out, "  turns      %ld on rapid moves, %ld on feed moves\n", rapid_turns_, feed_turns_);
    }
    std::fprintf(out, "verdict    %s\n", any_failure() ? "problems found" : "fine");
    if (!survey && options_.input != INPUT_NC && causes_[LIMIT_JUMP] + causes_[BRANCH_JUMP] > 0)
        std::fprintf(out, "hint       check --plan chooses the angles over the whole path, "
                          "which may move these unwinds onto rapid moves\n");
}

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
          batches_(slots(planning, o.threads)),
          work_(o.threads, stages(planning, o.threads), this, slots_of(batches_))
    {
        for (record_batch &b : batches_)
            b.circles = circles, b.size = o.batch_size ? o.batch_size : record_batch::SIZE;
        filling_ = static_cast<record_batch *>(work_.next());
        filling_->clear();
    }

    record_batch &filling() { return *filling_; }
    // The batch filled is handed on; the next is one every stage has taken.
    record_batch &hand_on()
    {
        work_.hand();
        filling_ = static_cast<record_batch *>(work_.next());
        filling_->clear();
        return *filling_;
    }
    void end() { work_.finish(); }
    long cl_records() const { return cl_records_; } // in the pieces taken

private:
    // A plan's ordered stage is the slowest: more batches than one a
    // thread and two would only wait for it, holding their memory.
    static std::size_t slots(plan_follower *planning, int threads)
    {
        return planning && threads > 2 ? static_cast<std::size_t>(threads) + 2 : slots_for(threads);
    }
    // The plan's steps are worked out ahead from three threads, as its
    // candidates are.
    static std::vector<pipeline::stage> stages(plan_follower *planning, int threads)
    {
        if (planning && threads > 2)
            return {{parse, false}, {take, true}, {prepare, false}, {plan, true}};
        if (planning)
            return {{parse, false}, {take, true}, {plan, true}};
        return {{parse, false}, {take, true}};
    }
    static void parse(void *owner, void *item)
    {
        const read_ahead &a = *static_cast<read_ahead *>(owner);
        static_cast<record_batch *>(item)->parse(a.machine_, a.check_.choice_only(), a.check_.placed_ahead(),
                                                 a.check_.deviation_within(), a.check_.plan_candidates());
    }
    static void take(void *owner, void *item)
    {
        read_ahead &a = *static_cast<read_ahead *>(owner);
        record_batch &b = *static_cast<record_batch *>(item);
        if (a.planning_) {
            b.moves.reset(new move_batch);
            b.moves->reserve(b.entries.size(), b.plan_poses.size() + 4 * MAX_SOLUTIONS);
        }
        b.renumber(a.lines_);
        a.lines_ += b.piece_lines;
        a.check_.take(b, [&a, &b] { a.progress_.tick(a.done_ + b.bytes, a.check_.moves()); });
        a.cl_records_ += b.cl_records;
    }
    static void prepare(void *owner, void *item)
    {
        static_cast<record_batch *>(item)->moves->prepare(static_cast<read_ahead *>(owner)->planning_->plan());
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
            cl_chunks chunks(in, heads[n], options.batch_size ? options.batch_size : PIECE,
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
