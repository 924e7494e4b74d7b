// The time a program takes at its programmed feeds, each block no faster
// than the machine's axes allow where the machine file gives their speeds.
#pragma once

#include <cstdio>

#include "geometry/pose.h"

// X, Y, Z and the two rotaries, per minute in the unit worked (degrees for
// the rotaries); 0 where the machine file gives none.
struct axis_speeds {
    double of[5];
    bool any() const { return of[0] > 0 || of[1] > 0 || of[2] > 0 || of[3] > 0 || of[4] > 0; }
};
axis_speeds speeds_of(const machine_record &m, bool inch);

// A block's minutes: a feed block's along its part of the path at the
// feed (one that moves no slide: its turn at the rotaries' speed, or at
// the feed read as degrees per minute), or longer where an axis would
// need more; a rapid block's at the axes' speeds, NaN where an axis that
// moves has none. held: the axis that holds a feed block back, or -1.
struct block_time {
    double minutes, programmed;
    int held;
};
block_time time_of(const axis_speeds &s, const whole_pose &from, const whole_pose &to, bool rapid, double path_length,
                   double per_minute);

// The blocks' times added up, and those held back counted by axis.
struct program_time {
    double feed_minutes = 0, rapid_minutes = 0;
    bool rapid_untimed = false;
    long held[5] = {}, held_blocks = 0;
    double slowest = 1; // the share of its feed the slowest block keeps
    long slowest_line = 0;
    void add(const block_time &t, bool rapid, long line);
    // The "time" and "held back" lines; first, second: the rotaries'
    // letters; lines: what the lines counted are ("CL line").
    void report(std::FILE *out, const axis_speeds &s, const char *first, const char *second, const char *lines) const;
};
