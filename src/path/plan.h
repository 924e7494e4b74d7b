// The poses of a whole path chosen together: the exact minimum, over every
// move's candidate poses, of (moves outside the travel, feed moves that
// jump, rotary travel on feed moves, rotary travel on all moves), in that
// order, by dynamic programming over the moves; ties go to the earlier
// candidate. A first pass adds every move; for each of its states the plan
// keeps two bytes, the state before it and its candidate. Once every state
// descends from one state of an earlier move, the path up to that move is
// settled whatever follows: those bytes give way to one, the candidate
// chosen. finish() settles the rest; next() takes the settled moves in
// order, during the first pass or in a second.
//
// An endless axis, and one whose travel holds more turns than the inverse
// lists, continues from the pose before by less than half a turn (the
// latter turned back by whole turns only at its bound).
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "geometry/pose.h"

// From one pose to the next: the degrees both axes turn, and whether
// either turns more than the step (from a pose with angles).
struct plan_step {
    double turned;
    bool jump;
};

struct plan_move {
    const angle_pair *poses; // candidates, in the inverse's order
    int count;               // 0: a move without angles, left out
    bool outside;            // they exceed the travel
    bool pole;               // the x angle is free: it keeps the one before
    bool rapid;
    const vec3 *tip = nullptr; // where the tip is, when the slides' travel counts
    // Worked out ahead: bit k, candidate k's slides run past their travel.
    bool beyond_known = false;
    std::uint32_t beyond = 0;
};

// The candidates of a move, from its inverse answer.
struct move_candidates {
    angle_pair poses[MAX_SOLUTIONS];
    int count;
    bool outside, pole, rapid;
    // The move as the plan takes it, pointing into these candidates.
    plan_move move() const { return {poses, count, outside, pole, rapid}; }
};
void candidates_of(const machine_record &m, const inverse_answer &a, const candidate_poses &more, bool rapid,
                   move_candidates &out);

struct plan_cost {
    long outside = 0, jumps = 0;
    double feed_travel = 0, travel = 0;
};

class path_plan {
public:
    // from: the pose before the first move, reached as by a rapid move;
    // null: the plan chooses the start.
    path_plan(const machine_record &m, double max_step, const angle_pair *from);
    path_plan(const path_plan &) = delete; // its lists point into its room
    path_plan &operator=(const path_plan &) = delete;

    void add(const plan_move &move);
    void finish();
    plan_cost cost() const { return best_; }
    // A pose whose slides lie outside their travel counts as outside.
    void follow_tip(const placement *place) { place_ = place; }

    // How many of the moves added have their candidate chosen.
    std::size_t settled() const { return settled_; }
    // Move by move as added, of the settled ones: the chosen pose.
    angle_pair next(const plan_move &move);
    // The candidates chosen of the settled moves not yet taken, appended to
    // chosen and taken, for a plan_walk on another thread; with what the
    // free angle of leading poles becomes.
    void hand_settled(std::vector<std::uint8_t> &chosen);
    double start_free() const { return start_free_; }

    // The pose candidate k of a move takes after the pose before, the free
    // angle of leading poles given.
    angle_pair walked(const plan_move &move, int k, angle_pair before, double start_free) const;

private:
    static constexpr int MOST_STATES = 255;
    struct state {
        angle_pair pose;
        plan_cost cost;
        double start_free;   // what the free angle of leading poles becomes
        std::uint8_t anchor; // the state of the mark it descends from
    };
    // The states of one move, in room made once for the most: a move
    // makes and frees none.
    struct state_list {
        state *items;
        std::size_t count = 0;
        std::size_t size() const { return count; }
        state &operator[](std::size_t n) { return items[n]; }
        const state &operator[](std::size_t n) const { return items[n]; }
        state *data() { return items; }
        const state *begin() const { return items; }
        const state *end() const { return items + count; }
        void clear() { count = 0; }
        void resize(std::size_t n) { count = n; } // the states then written
        void push_back(const state &s) { items[count++] = s; }
        void copy(const state_list &from)
        {
            std::copy(from.begin(), from.end(), items);
            count = from.count;
        }
    };
    // Whether every candidate's pose is its own, whatever the pose before:
    // no axis continues from it.
    bool own_poses() const { return !continuing_[0] && !continuing_[1]; }
    plan_step step_between(angle_pair from, angle_pair to) const;
    angle_pair realize(const plan_move &move, int k, angle_pair before) const;
    void mark();
    void settle(std::size_t last, std::size_t state, std::size_t start);
    // Whether the slides run past their travel at this pose of the move;
    // at candidate k's own.
    bool beyond_slides(const plan_move &move, angle_pair pose) const;
    bool beyond_slides(const plan_move &move, int k) const;
    plan_cost step(const state &from, angle_pair to, const plan_move &move, bool beyond) const;
    void add_own(const plan_move &move, bool rapid); // each candidate a state, its pose its own
    void added(const std::uint8_t *links);
    bool first_of_two(const plan_cost &a, const plan_cost &b) const;

    const machine_record &m_;
    const placement *place_ = nullptr;
    double max_step_;
    bool continuing_[2]; // the axis continues: endless, or wider than the turns listed
    angle_pair from_;
    bool has_from_;
    std::vector<state> room_; // of the three lists
    state_list before_, now_;
    // Per move not settled: its state count, then per state the state
    // before and the candidate. The first of them is move settled_;
    // added_ moves in all.
    std::vector<std::uint8_t> counts_, links_;
    std::size_t added_ = 0, settled_ = 0;
    // A move whose states may all come to descend from one: its states, and
    // where its links start.
    std::size_t marked_ = 0, marked_links_ = 0;
    state_list marked_states_;
    bool has_mark_ = false;
    // The candidate chosen for each settled move not yet taken.
    std::vector<std::uint8_t> chosen_;
    std::size_t taken_ = 0, chosen_from_ = 0;
    plan_cost best_;
    double start_free_ = NAN;
    angle_pair last_;
};

// The poses of settled moves, taken in order from their candidates chosen,
// on a thread apart from the plan's.
class plan_walk {
public:
    plan_walk(const path_plan &plan, const angle_pair *from) : plan_(plan), last_(from ? *from : angle_pair{NAN, NAN})
    {
    }
    // The candidates chosen handed by the plan, and its free angle.
    void settled(const std::vector<std::uint8_t> &chosen, double start_free)
    {
        if (at_ > 4096 && 2 * at_ > chosen_.size())
            chosen_.erase(chosen_.begin(), chosen_.begin() + static_cast<long>(at_)), at_ = 0;
        chosen_.insert(chosen_.end(), chosen.begin(), chosen.end());
        start_free_ = start_free;
    }
    // Whether a settled move is left to take.
    bool any() const { return at_ < chosen_.size(); }
    angle_pair next(const plan_move &move) { return last_ = plan_.walked(move, chosen_[at_++], last_, start_free_); }
    // The candidate of the move next() took last.
    int candidate() const { return chosen_[at_ - 1]; }

private:
    const path_plan &plan_;
    std::vector<std::uint8_t> chosen_;
    std::size_t at_ = 0;
    double start_free_ = NAN;
    angle_pair last_;
};
