// The moves of a plan's survey, a batch at a time: handed from the
// reading to a thread that adds them to the plan, and followed (checked
// with the plan's poses) once their poses are settled.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "geometry/kinematics.h"
#include "path/plan.h"
#include "path/positions.h"
#include "path/relay.h"

// Faults of unread moves kept for the summary.
inline constexpr int SHOWN_FAULTS = 3;

// The moves of a survey as the plan and its following take them, a batch
// at a time: per move the tool axis in force, the line, whether it is
// rapid or could not be read (the first reasons kept), and its inverse
// answer with the plan's candidates. The answers are dropped while too many
// moves wait to be followed, and then worked out again: they do not depend
// on the pose before.
struct move_batch {
    static constexpr std::size_t SIZE = 16384;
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

    std::size_t size() const { return axes.size(); }
    void add_answer(const inverse_answer &a, const move_candidates &c)
    {
        answers.push_back({a.direction, static_cast<std::uint32_t>(poses.size()), a.status,
                           static_cast<std::uint8_t>(c.count), c.outside, c.pole});
        poses.insert(poses.end(), c.poses, c.poses + c.count);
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
        return {poses.data() + a.first, a.count, a.outside, a.pole, (flags[n] & RAPID) != 0,
                tips.empty() ? nullptr : &tips[n]};
    }
    bool planned(std::size_t n) const { return !(flags[n] & ERROR) && answers[n].count > 0; }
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

// The plan's side: every move of a batch into the plan, then, unless the
// files are to be read again, each move followed once its pose is settled.
class plan_follower {
public:
    // KEPT: batches waiting with their answers, beyond which they are dropped.
    static constexpr std::size_t KEPT = 8;

    // follow: takes move n of a batch, in order, with its file and the
    // reason it could not be read (or null); null: the files are read again.
    using follow_move = void (*)(void *owner, const move_batch &b, std::size_t n, int file, const char *fault);
    plan_follower(const machine_record &m, path_plan &plan, follow_move follow, void *owner, bool threaded)
        : machine_(m), plan_(plan), follow_(follow), owner_(owner), threaded_(threaded)
    {
    }

    void take(std::unique_ptr<move_batch> batch);
    void finish();

private:
    void follow_settled();

    const machine_record &machine_;
    path_plan &plan_;
    follow_move follow_;
    void *owner_;
    const bool threaded_;
    std::deque<std::unique_ptr<move_batch>> waiting_;
    std::size_t at_ = 0, file_at_ = 0, fault_at_ = 0; // in the first batch waiting
    std::size_t taken_ = 0;                            // planned moves followed
    int file_ = 0;
};


// The survey's side: fills a batch, and hands each full one on to be
// planned and followed beside the reading.
class plan_feed {
public:
    // threaded: the plan takes the batches on a thread of its own.
    plan_feed(plan_follower &follower, bool threaded)
        : follower_(follower), batch_(new move_batch), relay_(take, this, threaded)
    {
    }
    plan_feed(const plan_feed &) = delete;
    plan_feed &operator=(const plan_feed &) = delete;

    void add(long line, bool rapid, const char *fault, const direction_cosines &axis, int file,
             const inverse_answer &a, const move_candidates &c, const vec3 *tip, const arc_record *arc)
    {
        move_batch &b = *batch_;
        if (file != file_)
            b.files.push_back({b.size(), file}), file_ = file;
        if (tip)
            b.tips.push_back(*tip);
        if (arc)
            b.arcs.push_back({b.size(), *arc});
        b.axes.push_back(axis);
        b.lines.push_back(static_cast<std::uint32_t>(line));
        b.flags.push_back(
            static_cast<std::uint8_t>((rapid ? move_batch::RAPID : 0) | (fault ? move_batch::ERROR : 0)));
        if (fault && faults_ < SHOWN_FAULTS)
            b.faults.emplace_back(fault), ++faults_;
        if (fault)
            b.add_unread();
        else
            b.add_answer(a, c);
        if (b.size() == move_batch::SIZE)
            hand_on();
    }
    // The last moves, planned and followed here: nothing is left to read.
    void finish();

private:
    static void take(void *owner, void *item);
    void hand_on()
    {
        relay_.hand(batch_.release());
        batch_.reset(new move_batch);
    }

    plan_follower &follower_;
    std::unique_ptr<move_batch> batch_;
    int file_ = -1, faults_ = 0;
    relay relay_; // last: its thread goes first
};

