// Batches of work through stages on a pool of threads. A parallel stage
// takes any batch that is ready for it, on any thread; an ordered stage
// takes the batches one at a time in the order they were handed, so what
// it keeps from batch to batch is the same however many threads there
// are. A batch's slot is free again once every stage has taken it, so
// the batches in flight are as many as the slots. Waits yield, as the
// relay's do.
#pragma once

#include <atomic>
#include <cstddef>
#include <vector>

struct beside;

class pipeline {
public:
    struct stage {
        void (*run)(void *owner, void *batch);
        bool ordered;
    };
    // threads: the threads at work, the caller's among them; with 1 every
    // stage runs on the caller as each batch is handed. batches: the slots.
    pipeline(int threads, std::vector<stage> stages, void *owner, std::vector<void *> batches);
    ~pipeline() { finish(); }
    pipeline(const pipeline &) = delete;
    pipeline &operator=(const pipeline &) = delete;

    // A batch to fill; the caller helps with the work while none is free.
    void *next();
    // The batch next() gave, filled.
    void hand();
    // Returns once every batch handed has passed every stage; then no
    // thread is left.
    void finish();
    // One stage of one batch, if any is ready: for a thread that waits on
    // something else meanwhile.
    bool step();

private:
    static void work(void *given);

    struct alignas(64) slot {
        std::atomic<int> done{0}; // stages the batch in it has passed
        std::atomic<bool> busy{false};
    };
    const std::vector<stage> stages_;
    void *const owner_;
    const std::vector<void *> batches_;
    std::vector<slot> slots_;
    std::vector<std::atomic<std::size_t>> next_in_order_; // per stage: the batch it takes next
    alignas(64) std::atomic<std::size_t> handed_{0};
    alignas(64) std::atomic<std::size_t> retired_{0};
    alignas(64) std::atomic<bool> ended_{false};
    std::vector<beside *> helpers_;
};

// The threads a command works with when none are asked for: the cores
// the process may use.
int default_threads();

// The batches a pipeline on this many threads keeps in flight: enough for
// every thread to have one while the ordered stages wait on theirs.
inline std::size_t slots_for(int threads)
{
    return threads > 1 ? 2 * static_cast<std::size_t>(threads) + 2 : 1;
}

// The slots a pipeline is handed: each batch of a vector that outlives it.
template <typename batch> std::vector<void *> slots_of(std::vector<batch> &batches)
{
    std::vector<void *> slots;
    for (batch &b : batches)
        slots.push_back(&b);
    return slots;
}
