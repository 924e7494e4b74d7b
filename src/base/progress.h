// A progress line on standard error: a few times a second, after the first.
#pragma once

#include <chrono>
#include <cstdio>

#include "base/platform.h"

class progress_line {
public:
    explicit progress_line(bool on, std::FILE *err, long long total) : on_(on), err_(err), total_(total) {}
    void tick(long long bytes, long moves)
    {
        if (!on_ || (moves & 4095) != 0)
            return;
        const auto now = clock::now();
        if (now - start_ < std::chrono::seconds(1) || now - last_ < std::chrono::milliseconds(250))
            return;
        last_ = now;
        const double seconds = std::chrono::duration<double>(now - start_).count();
        const double share = total_ > 0 ? static_cast<double>(bytes) / static_cast<double>(total_) : 0;
        char bar[31];
        for (int n = 0; n < 30; ++n)
            bar[n] = n < static_cast<int>(share * 30) ? '#' : '.';
        bar[30] = '\0';
        char text[96];
        if (total_ > 0)
            std::snprintf(text, sizeof text, "[%s] %3.0f%%  %.2f M moves/s ", bar, share * 100, moves / seconds / 1e6);
        else
            std::snprintf(text, sizeof text, "%.0f MB read  %.2f M moves/s ", static_cast<double>(bytes) / 1e6,
                          moves / seconds / 1e6);
        draw_progress(err_, text);
        drawn_ = true;
    }
    void clear()
    {
        if (drawn_)
            draw_progress(err_, "");
        drawn_ = false;
    }

private:
    using clock = std::chrono::steady_clock;
    bool on_;
    std::FILE *err_;
    long long total_;
    clock::time_point start_ = clock::now(), last_ = start_;
    bool drawn_ = false;
};
