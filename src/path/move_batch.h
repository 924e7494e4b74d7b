// The moves of a plan's survey, a batch at a time, as the plan and its
// following take them: per move the tool axis in force, the line, whether
// it is rapid or could not be read (the first reasons kept), and its
// inverse answer with the plan's candidates. The answers are dropped
// while too many moves wait to be followed, and then worked out again:
// they do not depend on the pose before.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "geometry/kinematics.h"
#include "path/plan.h"
#include "path/positions.h"

struct move_batch {
    enum : std::uint8_t { RAPID = 1, ERROR = 2 };
    std::vector<direction_cosines> axes;
    std::vector<std::uint32_t> lines;
    std::vector<std::uint8_t> flags;
    std::vector<std::pair<std::size_t, int>> files; // where a file starts: move, file index
    std::vector<std::string> faults;
    struct answer {
        direction_cosines direction;
        std::uint32_t first; // of its candidates in poses
        inverse_status status;
        std::uint8_t count;
        bool outside, pole;
    };
    std::vector<answer> answers; // empty once dropped
    std::vector<angle_pair> poses;
    std::vector<vec3> tips;                            // when the tip is followed
    std::vector<std::pair<std::size_t, arc_record>> arcs; // the moves that are arcs
    // The plan's steps to a move from the planned move before, when both
    // are in the batch and worked out ahead: per move where they start and
    // the candidates of that move (0: none worked out).
    struct steps_of {
        std::uint32_t at;
        int from;
    };
    std::vector<steps_of> steps_at;
    std::vector<plan_step> steps;

    std::size_t size() const { return axes.size(); }
    void reserve(std::size_t moves, std::size_t candidates)
    {
        axes.reserve(moves), lines.reserve(moves), flags.reserve(moves), answers.reserve(moves);
        poses.reserve(candidates);
    }
    void add_answer(const answer &a, const angle_pair *candidates)
    {
        answers.push_back(a);
        answers.back().first = static_cast<std::uint32_t>(poses.size());
        poses.insert(poses.end(), candidates, candidates + a.count);
    }
    static answer answer_of(const inverse_answer &a, const move_candidates &c)
    {
        return {a.direction, 0, a.status, static_cast<std::uint8_t>(c.count), c.outside, c.pole};
    }
    void add_answer(const inverse_answer &a, const move_candidates &c) { add_answer(answer_of(a, c), c.poses); }
    void add_unread()
    {
        inverse_answer none = {};
        none.status = INVERSE_ERROR;
        add_answer(none, {});
    }
    plan_move candidates(std::size_t n) const
    {
        const answer &a = answers[n];
        plan_move m = {poses.data() + a.first, a.count, a.outside, a.pole, (flags[n] & RAPID) != 0,
                       tips.empty() ? nullptr : &tips[n]};
        if (n < steps_at.size() && steps_at[n].from > 0)
            m.steps = steps.data() + steps_at[n].at, m.steps_from = steps_at[n].from;
        return m;
    }
    bool planned(std::size_t n) const { return !(flags[n] & ERROR) && answers[n].count > 0; }
    // The steps of the plan worked out ahead, where its poses are the
    // candidates' own.
    void prepare(const path_plan &plan);
    void drop_steps()
    {
        std::vector<steps_of>().swap(steps_at);
        std::vector<plan_step>().swap(steps);
    }
    void drop_answers()
    {
        std::vector<answer>().swap(answers);
        std::vector<angle_pair>().swap(poses);
    }
    // Answers worked out again, for a batch whose were dropped: its second
    // half beside the first when threaded.
    void solve(const machine_record &m, bool threaded);
    // The answers of moves from..to, added to out's.
    void solve(const machine_record &m, std::size_t from, std::size_t to, move_batch &out) const;
};
