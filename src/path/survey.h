// A plan's survey hands each record batch's moves on, with their
// candidates: into the plan in order, then followed (checked with the
// plan's poses) once their poses are settled, on a thread of its own.
#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>

#include "base/relay.h"
#include "geometry/kinematics.h"
#include "path/move_batch.h"
#include "path/plan.h"
#include "path/positions.h"

// Batches followed, kept to be filled again: fresh memory costs a fault
// a page, and memory handed back stops every core. On one or two threads
// too (the plan on two: 1.69 s against 1.81 s with fresh memory). One
// thread keeps them, one other takes them, or the same one.
class spare_batches {
public:
    spare_batches() = default;
    spare_batches(const spare_batches &) = delete;
    spare_batches &operator=(const spare_batches &) = delete;
    ~spare_batches();
    // A spare one, emptied, or else a new one.
    std::unique_ptr<move_batch> take();
    void keep(std::unique_ptr<move_batch> b);

private:
    static constexpr std::size_t MOST = 64;
    move_batch *kept_[MOST] = {};
    alignas(64) std::atomic<std::size_t> in_{0};
    alignas(64) std::atomic<std::size_t> out_{0};
};

// The plan's side: every move of a batch into the plan, in order; then,
// unless the files are to be read again, each move followed once its pose
// is settled, on a thread of its own. On one or two threads the plan and
// its following share that thread, as was measured quicker there.
class plan_follower {
public:
    // KEPT: batches waiting with their answers, beyond which they are dropped.
    static constexpr std::size_t KEPT = 24;

    // follow: takes move n of a batch, in order, with its file and the
    // reason it could not be read (or null); null: the files are read again.
    // walk: where the poses settled go, for the check that follows.
    using follow_move = void (*)(void *owner, const move_batch &b, std::size_t n, int file, const char *fault);
    plan_follower(const machine_record &m, path_plan &plan, plan_walk &walk, follow_move follow, void *owner,
                  int threads)
        : machine_(m), plan_(plan), follow_(follow), owner_(owner), threaded_(threads > 1), together_(threads < 3),
          walk_(walk), relay_(followed, this, threads > 1 && follow)
    {
    }
    plan_follower(const plan_follower &) = delete;
    plan_follower &operator=(const plan_follower &) = delete;

    // A batch for the survey to fill.
    std::unique_ptr<move_batch> fresh() { return spares_.take(); }
    void take(std::unique_ptr<move_batch> batch);
    // Once every batch is taken: the rest settled, and followed.
    void finish();
    const path_plan &plan() const { return plan_; }

private:
    void add(move_batch &b);
    static void followed(void *owner, void *item);
    void follow_settled();

    const machine_record &machine_;
    path_plan &plan_;
    follow_move follow_;
    void *owner_;
    const bool threaded_, together_;
    // On the following thread:
    plan_walk &walk_;
    std::deque<std::unique_ptr<move_batch>> waiting_;
    std::size_t at_ = 0, file_at_ = 0, fault_at_ = 0; // in the first batch waiting
    int file_ = 0;
    spare_batches spares_; // kept where they are followed, or planned when not
    relay relay_;          // last: its thread goes first
};

// The survey's side: each move into its record batch's moves, or what
// the records before give to a batch of moves filled ahead.
class plan_feed {
public:
    // Move n of a batch filled ahead, with the axis in force as the
    // survey took it, and its answer where the batch had none.
    void patch(move_batch &b, std::size_t n, bool rapid, const char *fault, const direction_cosines &axis, int file,
               const inverse_answer &a, const move_candidates &c, const arc_record *arc)
    {
        if (n == 0) {
            if (file != file_)
                b.files.push_back({0, file}), file_ = file;
            b.flags[0] = static_cast<std::uint8_t>((b.flags[0] & ~move_batch::RAPID) | (rapid ? move_batch::RAPID : 0));
            if (arc && (b.arcs.empty() || b.arcs[0].first != 0))
                b.arcs.insert(b.arcs.begin(), {0, *arc});
        }
        if (n >= b.leading)
            return;
        b.axes[n] = axis;
        if (!fault)
            b.set_answer(n, a, c);
    }

    // A move taken in order, with its answer; numbers: its tip's, when followed.
    void add(move_batch &b, long line, bool rapid, const char *fault, const direction_cosines &axis, int file,
             const inverse_answer &a, const move_candidates &c, const double *numbers, const arc_record *arc)
    {
        if (file != file_)
            b.files.push_back({b.size(), file}), file_ = file;
        b.add_read(line, rapid, fault, axis, numbers, arc);
        if (!fault)
            b.set_answer(b.size() - 1, a, c);
    }

private:
    int file_ = -1;
};
