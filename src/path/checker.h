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

#include "base/claim.h"
#include "base/error_list.h"
#include "base/exit_status.h"
#include "base/progress.h"
#include "base/rows.h"
#include "path/check.h"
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
constexpr int SHOWN_EXAMPLES = 3;       // of each kind in the summary
constexpr int SHOWN_TURNS = 10;         // unwinds and branch changes of a plan
constexpr double POLE_WITHIN = 1e-7;    // degrees: a block's axis on the pole
constexpr double AXIS_AGREEMENT = 0.01; // degrees: a block's angles from its I J K, rounded as written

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
            const placement *place, double tolerance, cl_copy *copy);

    void file(const char *name, int index) { name_ = name, file_index_ = index; }
    // The file's errors beyond the first shown, counted by kind.
    void file_read();

    // A batch of records, in order; taken: where what the check takes of
    // each move is written for the tip to follow after, or null.
    // rows: where the CSV's rows are kept for formatting after, or null.
    // done: the bytes of the files before the batch, for the progress line.
    void take(const record_batch &b, progress_line &progress, long long done, record_batch::taken_tips *taken = nullptr,
              std::vector<record_batch::row_values> *rows = nullptr);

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
    void format_rows(record_batch &b) const;
    void write_rows(const record_batch &b) { csv_.text(b.rows_text); }
    bool csv_failed() { return !csv_.flush(); }
    const path_plot &plot() const { return plot_; }

    // tool: the line that says how the tip is followed, or null.
    void summary(std::FILE *out, const std::vector<const char *> &files, const checker *survey, const char *tool) const;

private:
    void complain(long line, const char *what);

    void operation(std::string_view arguments);

    void note(problem_kind k, long line, const move_answer *answer, jump_cause cause, double turned, const char *what);

    // count: the numbers read, 3 or 6; fault: why none could be, or null.
    void move(long line, bool from, int count, const double *numbers, const char *fault);

    // A block of an NC program: its angles as written, and the tip they
    // put where its X, Y, Z say, or at them under TCPM.
    void block(long line, bool rapid, int flags, const double *axes, const char *fault);

public:
    // A move of a survey's batch, its answer worked out there; fault: its
    // reason when it could not be read.
    void follow(const move_batch &b, std::size_t n, int file, const char *fault);

    // A survey hands every move on to its plan.
    void feed(plan_feed *feed) { feed_ = feed; }
    void operations_of(const checker &survey)
    {
        operations_ = survey.operations_, operation_names_ = survey.operation_names_;
    }

private:
    // A move read: its inverse answer, then what it gives.
    void decide(long line, bool rapid, const char *fault, const double *numbers, const vec3 *tip,
                const arc_record *arc);

    // What a move gives, read or followed: its pose, problems and rows.
    // full_ holds its inverse answer, move its candidates for a plan;
    // numbers: the record's as read (null when followed from a batch,
    // which writes no CSV); fault: why it could not be read, or null.
    void judge(long line, bool rapid, const char *fault, const double *numbers, const plan_move &move, const vec3 *tip,
               const arc_record *arc);

    // What the tip follows of a move, after the choice.
    void tip_taken(bool rapid, const arc_record *arc, angle_pair chosen, const vec3 &tip);
    void tip_lost();

    // Why a move turns an axis more than the step: the pole; the smooth
    // continuation lies beyond the travel, or the pose is that one turned
    // back by whole turns (an unwind); the other branch; or the tool axis
    // itself turns that far. A plan's unwinds and branch changes are kept.
    jump_cause jump_of(const move_answer &a, bool rapid, long line);

    void csv_header();

    void csv_row(long line, const double *numbers, const move_answer *a, inverse_status status, const double *step,
                 jump_cause cause, const tip_follow::move_result *where);

    // placed: the tip is followed, with its columns.
    static void write_row(out_buffer &out, const record_batch::row_values &v, bool placed, bool raw);

    bool csv_enabled() const { return mode_ != SURVEY && options_.csv_path != nullptr; }

    const check_options &options_;
    const machine_record &machine_;
    std::FILE *err_;
    out_buffer csv_;
    check_mode mode_;
    plan_walk *walk_;
    plan_feed *feed_ = nullptr;
    move_batch *survey_moves_ = nullptr; // of the batch taken: the survey's for its plan
    std::size_t survey_at_ = 0;          // the move taken, in them
    bool candidates_ahead_ = false;      // its plan's candidates are worked out there
    std::unique_ptr<tip_follow> tips_;
    std::vector<split_point> split_;
    bool arc_next_ = false; // the next move is an arc about arc_
    arc_record arc_ = {};
    std::size_t arc_at_ = 0; // in a followed batch's arcs
    cl_feed feed_in_force_;
    bool feed_changed_ = false; // since the survey's last move
    std::size_t feed_at_ = 0;   // in a followed batch's feeds
    const char *name_ = "";
    error_list errors_; // of the file read
    int file_index_ = 0;

    angle_pair pose_;                    // the previous pose of the inverse: the last move's angles, or --from
    angle_pair start_ = {NAN, NAN};      // the first move's
    direction_cosines axis_ = {0, 0, 1}; // the tool axis in force, as written
    bool has_before_ = false;            // a move with angles came before
    direction_cosines before_axis_ = {}; // and its axis, normalised
    bool rapid_next_ = false;
    bool straight_ = true;                         // the tip is meant to run on the line
    const inverse_start *begun_ = nullptr;         // of the move taken, when begun ahead
    const record_batch::listed *listed_ = nullptr; // or when listed ahead
    const angle_pair *listed_poses_ = nullptr;
    const whole_pose *listed_whole_ = nullptr; // the tip of each, when followed
    const whole_pose *chosen_whole_ = nullptr; // of the pose chosen
    const vec3 *chosen_over_ = nullptr;        // and its slides' excess
    const double *deviation_ahead_ = nullptr;  // from the pose before to it
    const move_batch *following_ = nullptr;    // the survey's batch a move is followed from
    std::size_t following_at_ = 0;
    whole_pose following_whole_ = {}; // the pose chosen, as the batch has it
    // The move taken, and the move whose pose worked out ahead the tip
    // holds now: its batch, entry and pose; null when it holds none.
    const record_batch *batch_ = nullptr, *whole_batch_ = nullptr;
    std::size_t entry_ = 0, whole_entry_ = 0;
    int chosen_index_ = -1, whole_index_ = -1;
    const vec3 *written_ = nullptr; // the machine position a program wrote
    bool angles_written_ = false;   // the pose is a program's, not chosen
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
