// The moves of a plan's survey, a batch at a time, as the plan and its
// following take them: per move the tool axis in force, the line, whether
// it is rapid or could not be read (the first reasons kept), and its
// inverse answer with the plan's candidates. The answers are dropped
// while too many moves wait to be followed, and then worked out again:
// they do not depend on the pose before.
#pragma once

#include <cmath>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "base/claim.h"
#include "geometry/kinematics.h"
#include "path/plan.h"
#include "path/positions.h"

// Faults of unread moves kept for the summary.
inline constexpr int SHOWN_FAULTS = 3;

struct move_batch {
    enum : std::uint8_t { RAPID = 1, ERROR = 2 };
    // Filled ahead from a batch's records, on any thread: its lines count
    // from line_base; what hangs on the records before (the axis in force
    // of the leading moves, before the first with an axis, and whether the
    // first is rapid or an arc) is left for the survey to set.
    bool filled = false;
    std::size_t leading = 0;
    long line_base = 0;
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
        // Worked out ahead with the tip followed: where each candidate puts
        // the machine, at first in placed; bit k of beyond, candidate k's
        // slides run past their travel.
        bool ahead;
        std::uint32_t beyond;
    };
    std::vector<answer> answers; // empty once dropped
    std::vector<angle_pair> poses;
    std::vector<vec3> tips; // when the tip is followed
    // The part of a candidate's whole pose that is not the candidate's
    // and the move's own: beside poses, of the answers ahead.
    struct placed_pose {
        vec3 position;
        double reach;
    };
    std::vector<placed_pose> placed;
    std::vector<std::pair<std::size_t, arc_record>> arcs; // the moves that are arcs
    std::vector<std::pair<std::size_t, double>> feeds;    // from these moves on, the feed per minute
    // Handed on to be followed: in_plan, its moves are in the plan already,
    // and the candidates chosen since the batch before are these, with
    // what the free angle of leading poles becomes.
    bool in_plan = false;
    std::vector<std::uint8_t> chosen;
    double start_free = NAN;

    std::size_t size() const { return axes.size(); }
    long line(std::size_t n) const { return line_base + static_cast<long>(lines[n]); }
    // Room for a batch's moves at once, not grown move by move.
    void reserve(std::size_t moves)
    {
        const std::size_t room = room_for(moves);
        axes.reserve(room), lines.reserve(room), flags.reserve(room), answers.reserve(room);
        poses.reserve(room * 3);
    }
    void add_answer(const answer &a, const angle_pair *candidates)
    {
        claim_ahead(answers, 8);
        answers.push_back(a);
        answers.back().first = static_cast<std::uint32_t>(poses.size());
        poses.insert(poses.end(), candidates, candidates + a.count);
    }
    static answer answer_of(const inverse_answer &a, const move_candidates &c)
    {
        return {a.direction, 0, a.status, static_cast<std::uint8_t>(c.count), c.outside, c.pole, false, 0};
    }
    void add_answer(const inverse_answer &a, const move_candidates &c) { add_answer(answer_of(a, c), c.poses); }
    // A move read ahead, its answer left to set_answer(): its tip, when
    // followed, from numbers; fault: why it could not be read, or null.
    void add_read(long line, bool rapid, const char *fault, const direction_cosines &axis, const double *numbers,
                  const arc_record *arc)
    {
        claim_ahead(axes, 8);
        if (numbers)
            claim_ahead(tips, 8),
                tips.push_back(fault ? vec3{NAN, NAN, NAN} : vec3{numbers[0], numbers[1], numbers[2]});
        if (arc)
            arcs.push_back({size(), *arc});
        axes.push_back(axis);
        lines.push_back(static_cast<std::uint32_t>(line));
        flags.push_back(static_cast<std::uint8_t>((rapid ? RAPID : 0) | (fault ? ERROR : 0)));
        if (fault && faults.size() < SHOWN_FAULTS)
            faults.emplace_back(fault);
        add_unread();
    }
    // The answer of move n, which had none.
    void set_answer(std::size_t n, const inverse_answer &a, const move_candidates &c)
    {
        answers[n] = answer_of(a, c);
        answers[n].first = static_cast<std::uint32_t>(poses.size());
        claim_ahead(poses, 16);
        poses.insert(poses.end(), c.poses, c.poses + c.count);
    }
    // The whole pose of each candidate of move n, answered last, with the
    // tip where the move puts it, and whether its slides run past their
    // travel: ahead, on any thread.
    void set_whole(std::size_t n, const machine_record &m, const placement &p, const vec3 &tip,
                   const move_candidates &c)
    {
        static_assert(MAX_SOLUTIONS <= 32);
        if (placed.size() != answers[n].first)
            return; // a move answered in order before: left to the plan
        std::uint32_t beyond = 0;
        claim_ahead(placed, 8);
        for (int k = 0; k < c.count; ++k) {
            const whole_pose w = pose_for(m, p, tip, c.poses[k]);
            placed.push_back({w.position, w.reach});
            double over[3];
            if (linear_excess(p, w.position, over))
                beyond |= std::uint32_t{1} << k;
        }
        answers[n].ahead = true, answers[n].beyond = beyond;
    }
    // Candidate k's whole pose of move n, when worked out ahead.
    bool whole_of(std::size_t n, int k, whole_pose &out) const
    {
        const answer &a = answers[n];
        if (!a.ahead)
            return false;
        const placed_pose &at = placed[a.first + static_cast<unsigned>(k)];
        out = {at.position, poses[a.first + static_cast<unsigned>(k)], tips[n], at.reach};
        return true;
    }
    void add_unread()
    {
        inverse_answer none = {};
        none.status = INVERSE_ERROR;
        add_answer(none, {});
    }
    plan_move candidates(std::size_t n) const
    {
        const answer &a = answers[n];
        return {poses.data() + a.first,
                a.count,
                a.outside,
                a.pole,
                (flags[n] & RAPID) != 0,
                tips.empty() ? nullptr : &tips[n],
                a.ahead,
                a.beyond};
    }
    bool planned(std::size_t n) const { return !(flags[n] & ERROR) && answers[n].count > 0; }
    // Emptied to be filled again, its memory kept.
    void clear()
    {
        filled = false, leading = 0, line_base = 0;
        axes.clear(), lines.clear(), flags.clear(), files.clear(), faults.clear(), answers.clear(), poses.clear();
        tips.clear(), placed.clear(), arcs.clear(), feeds.clear();
        in_plan = false, chosen.clear(), start_free = NAN;
    }
    void drop_answers()
    {
        std::vector<answer>().swap(answers);
        std::vector<angle_pair>().swap(poses);
        std::vector<placed_pose>().swap(placed);
    }
    // Answers worked out again, for a batch whose were dropped: its second
    // half beside the first when threaded.
    void solve(const machine_record &m, bool threaded);
    // The answers of moves from..to, added to out's.
    void solve(const machine_record &m, std::size_t from, std::size_t to, move_batch &out) const;
};
