// Work handed from one thread to another that stays: the next items are
// prepared while the ones before are taken, in order. Waits yield, for a
// thread woken for every item costs more than the overlap gains.
#pragma once

#include <atomic>
#include <cstddef>

struct beside;

class relay {
public:
    using taker = void (*)(void *owner, void *item);
    // threaded: false takes each item as it is handed, on the caller.
    relay(taker take, void *owner, bool threaded = true);
    ~relay() { end(); }
    relay(const relay &) = delete;
    relay &operator=(const relay &) = delete;

    // Items held at once, this one among them: the taker's work comes in
    // bursts (a plan's moves followed once settled), and the hand goes on.
    static constexpr std::size_t DEPTH = 8;
    // Returns once every item handed before the last DEPTH - 1 is taken.
    void hand(void *item);
    // Returns once every item handed is taken; then no thread is left.
    void end();

private:
    static void work(void *given);

    taker take_;
    void *owner_;
    void *items_[DEPTH] = {};
    alignas(64) std::atomic<std::size_t> handed_{0};
    alignas(64) std::atomic<std::size_t> taken_{0};
    alignas(64) std::atomic<bool> ended_{false};
    beside *helper_; // null: each item is taken as it is handed
};
