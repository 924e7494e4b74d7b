#include "base/pipeline.h"

#include "base/platform.h"

pipeline::pipeline(int threads, std::vector<stage> stages, void *owner, std::vector<void *> batches)
    : stages_(std::move(stages)), owner_(owner), batches_(std::move(batches)), slots_(batches_.size()),
      next_in_order_(stages_.size())
{
    const int count = static_cast<int>(stages_.size());
    for (slot &s : slots_)
        s.done.store(count, std::memory_order_relaxed); // free
    for (int n = 1; n < threads; ++n)
        if (beside *b = start_beside(work, this))
            helpers_.push_back(b);
}

bool pipeline::step()
{
    const int count = static_cast<int>(stages_.size());
    const std::size_t first = retired_.load(std::memory_order_acquire);
    const std::size_t last = handed_.load(std::memory_order_acquire);
    for (std::size_t i = first; i < last; ++i) {
        slot &s = slots_[i % slots_.size()];
        const auto ready = [&](int at) {
            return at < count && (!stages_[at].ordered || next_in_order_[at].load(std::memory_order_acquire) == i);
        };
        if (!ready(s.done.load(std::memory_order_acquire)) || s.busy.load(std::memory_order_relaxed))
            continue;
        bool idle = false;
        if (!s.busy.compare_exchange_strong(idle, true, std::memory_order_acq_rel))
            continue;
        // Claimed: it may have moved on, or been a batch handed since.
        const int at = s.done.load(std::memory_order_acquire);
        if (!ready(at)) {
            s.busy.store(false, std::memory_order_release);
            continue;
        }
        stages_[at].run(owner_, batches_[i % slots_.size()]);
        if (stages_[at].ordered)
            next_in_order_[at].store(i + 1, std::memory_order_release);
        s.done.store(at + 1, std::memory_order_release);
        s.busy.store(false, std::memory_order_release);
        return true;
    }
    return false;
}

void pipeline::work(void *given)
{
    pipeline &p = *static_cast<pipeline *>(given);
    // Idle a while, a worker rests rather than spins: the threads that
    // read and take in order need the cores.
    for (int idle = 0; !p.ended_.load(std::memory_order_acquire);)
        if (p.step())
            idle = 0;
        else if (++idle < 64)
            let_others_run();
        else
            rest_briefly();
}

void *pipeline::next()
{
    const std::size_t n = handed_.load(std::memory_order_relaxed);
    const int count = static_cast<int>(stages_.size());
    for (;;) {
        const std::size_t oldest = retired_.load(std::memory_order_relaxed);
        if (n - oldest < slots_.size())
            break;
        if (slots_[oldest % slots_.size()].done.load(std::memory_order_acquire) == count)
            retired_.store(oldest + 1, std::memory_order_release);
        else if (!step())
            let_others_run();
    }
    return batches_[n % slots_.size()];
}

void pipeline::hand()
{
    const std::size_t n = handed_.load(std::memory_order_relaxed);
    slot &s = slots_[n % slots_.size()];
    if (helpers_.empty()) {
        // One thread: every stage now, in order.
        for (const stage &st : stages_)
            st.run(owner_, batches_[n % slots_.size()]);
        handed_.store(n + 1, std::memory_order_relaxed);
        retired_.store(n + 1, std::memory_order_relaxed);
        return;
    }
    s.done.store(0, std::memory_order_release);
    handed_.store(n + 1, std::memory_order_release);
}

void pipeline::finish()
{
    const int count = static_cast<int>(stages_.size());
    for (;;) {
        const std::size_t oldest = retired_.load(std::memory_order_relaxed);
        if (oldest == handed_.load(std::memory_order_relaxed))
            break;
        if (slots_[oldest % slots_.size()].done.load(std::memory_order_acquire) == count)
            retired_.store(oldest + 1, std::memory_order_release);
        else if (!step())
            let_others_run();
    }
    ended_.store(true, std::memory_order_release);
    for (beside *b : helpers_)
        wait_beside(b);
    helpers_.clear();
}

int default_threads()
{
    const int cores = usable_cores();
    return cores > 0 ? cores : 1;
}
