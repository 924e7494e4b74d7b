#include "path/survey.h"

#include <cmath>

#include "base/platform.h"

// The second half beside the first.
void move_batch::solve(const machine_record &m, bool threaded)
{
    struct half {
        const machine_record &m;
        const move_batch &b;
        std::size_t from;
        move_batch out;
    } second{m, *this, size() / 2, {}};
    const auto work = [](void *given) {
        half &h = *static_cast<half *>(given);
        h.b.solve(h.m, h.from, h.b.size(), h.out);
    };
    beside *helper = threaded ? start_beside(work, &second) : nullptr;
    solve(m, 0, second.from, *this);
    if (helper)
        wait_beside(helper);
    else
        work(&second);
    const std::uint32_t shift = static_cast<std::uint32_t>(poses.size());
    for (answer a : second.out.answers) {
        a.first += shift;
        answers.push_back(a);
    }
    poses.insert(poses.end(), second.out.poses.begin(), second.out.poses.end());
}

void move_batch::solve(const machine_record &m, std::size_t from, std::size_t to, move_batch &out) const
{
    inverse_answer a = {};
    candidate_poses more = {};
    move_candidates c = {};
    const direction_cosines *solved = nullptr; // the axis of a and c
    for (std::size_t n = from; n < to; ++n) {
        if (flags[n] & ERROR) {
            out.add_unread();
            continue;
        }
        const direction_cosines &axis = axes[n];
        if (!solved || axis.i != solved->i || axis.j != solved->j || axis.k != solved->k) {
            a = inverse(m, axis, {NAN, NAN}, &more);
            candidates_of(m, a, more, false, c);
            solved = &axis;
        }
        out.add_answer(a, c);
    }
}

spare_batches::~spare_batches()
{
    for (std::size_t n = out_.load(); n < in_.load(); ++n)
        delete kept_[n % MOST];
}

std::unique_ptr<move_batch> spare_batches::take()
{
    const std::size_t n = out_.load(std::memory_order_relaxed);
    if (in_.load(std::memory_order_acquire) == n)
        return std::unique_ptr<move_batch>(new move_batch);
    std::unique_ptr<move_batch> b(kept_[n % MOST]);
    out_.store(n + 1, std::memory_order_release);
    b->clear();
    return b;
}

void spare_batches::keep(std::unique_ptr<move_batch> b)
{
    const std::size_t n = in_.load(std::memory_order_relaxed);
    if (n - out_.load(std::memory_order_acquire) == MOST)
        return;
    kept_[n % MOST] = b.release();
    in_.store(n + 1, std::memory_order_release);
}

void plan_follower::take(std::unique_ptr<move_batch> batch)
{
    if (!follow_) {
        add(*batch);
        spares_.keep(std::move(batch));
        return;
    }
    batch->in_plan = !together_;
    if (batch->in_plan)
        add(*batch), plan_.hand_settled(batch->chosen), batch->start_free = plan_.start_free();
    relay_.hand(batch.release());
}

void plan_follower::add(move_batch &b)
{
    for (std::size_t n = 0; n < b.size(); ++n)
        if (b.planned(n))
            plan_.add(b.candidates(n));
}

void plan_follower::finish()
{
    relay_.end();
    plan_.finish();
    std::vector<std::uint8_t> chosen;
    plan_.hand_settled(chosen);
    walk_.settled(chosen, plan_.start_free());
    if (follow_)
        follow_settled();
}

void plan_follower::followed(void *owner, void *item)
{
    plan_follower &f = *static_cast<plan_follower *>(owner);
    std::unique_ptr<move_batch> b(static_cast<move_batch *>(item));
    if (!b->in_plan)
        f.add(*b), f.plan_.hand_settled(b->chosen), b->start_free = f.plan_.start_free();
    f.walk_.settled(b->chosen, b->start_free);
    if (f.waiting_.size() >= KEPT)
        b->drop_answers();
    f.waiting_.push_back(std::move(b));
    f.follow_settled();
}

void plan_follower::follow_settled()
{
    while (!waiting_.empty()) {
        move_batch &b = *waiting_.front();
        if (b.answers.empty())
            b.solve(machine_, threaded_);
        for (; at_ < b.size(); ++at_) {
            if (b.planned(at_) && !walk_.any())
                return;
            if (file_at_ < b.files.size() && b.files[file_at_].first == at_)
                file_ = b.files[file_at_++].second;
            const char *fault = nullptr;
            if (b.flags[at_] & move_batch::ERROR)
                fault = fault_at_ < b.faults.size() ? b.faults[fault_at_++].c_str() : "";
            follow_(owner_, b, at_, file_, fault);
        }
        spares_.keep(std::move(waiting_.front()));
        waiting_.pop_front();
        at_ = file_at_ = fault_at_ = 0;
    }
}
