#include "base/relay.h"

#include "base/platform.h"

relay::relay(taker take, void *owner, bool threaded)
    : take_(take), owner_(owner), helper_(threaded ? start_beside(work, this) : nullptr)
{
}

void relay::hand(void *item)
{
    const std::size_t n = handed_.load(std::memory_order_relaxed);
    if (!helper_) {
        take_(owner_, item);
        handed_.store(n + 1, std::memory_order_relaxed);
        return;
    }
    items_[n % DEPTH] = item;
    handed_.store(n + 1, std::memory_order_release);
    while (taken_.load(std::memory_order_acquire) + DEPTH < n + 2)
        let_others_run();
}

void relay::end()
{
    if (!helper_)
        return;
    ended_.store(true, std::memory_order_release);
    wait_beside(helper_);
    helper_ = nullptr;
}

void relay::work(void *given)
{
    relay &r = *static_cast<relay *>(given);
    for (std::size_t n = 0;; ++n) {
        while (r.handed_.load(std::memory_order_acquire) <= n) {
            if (r.ended_.load(std::memory_order_acquire) && r.handed_.load(std::memory_order_acquire) <= n)
                return;
            let_others_run();
        }
        r.take_(r.owner_, r.items_[n % DEPTH]);
        r.taken_.store(n + 1, std::memory_order_release);
    }
}
