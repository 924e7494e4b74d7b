#include "path/survey.h"

#include <cmath>

#include "cli/platform.h"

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

void plan_follower::take(std::unique_ptr<move_batch> batch)
{
    for (std::size_t n = 0; n < batch->size(); ++n)
        if (batch->planned(n))
            plan_.add(batch->candidates(n));
    if (!follow_)
        return;
    if (waiting_.size() >= KEPT)
        batch->drop_answers();
    waiting_.push_back(std::move(batch));
    follow_settled();
}

void plan_follower::finish()
{
    plan_.finish();
    if (follow_)
        follow_settled();
}

void plan_follower::follow_settled()
{
    while (!waiting_.empty()) {
        move_batch &b = *waiting_.front();
        if (b.answers.empty())
            b.solve(machine_, threaded_);
        for (; at_ < b.size(); ++at_) {
            const bool planned = b.planned(at_);
            if (planned && plan_.settled() <= taken_)
                return;
            taken_ += planned;
            if (file_at_ < b.files.size() && b.files[file_at_].first == at_)
                file_ = b.files[file_at_++].second;
            const char *fault = nullptr;
            if (b.flags[at_] & move_batch::ERROR)
                fault = fault_at_ < b.faults.size() ? b.faults[fault_at_++].c_str() : "";
            follow_(owner_, b, at_, file_, fault);
        }
        waiting_.pop_front();
        at_ = file_at_ = fault_at_ = 0;
    }
}

void plan_feed::finish()
{
    relay_.end();
    if (batch_->size() > 0)
        follower_.take(std::move(batch_));
}

void plan_feed::take(void *owner, void *item)
{
    static_cast<plan_feed *>(owner)->follower_.take(std::unique_ptr<move_batch>(static_cast<move_batch *>(item)));
}
