// The time a program takes at its programmed feeds, each block no faster
// than the machine's axes allow where the machine file gives their speeds.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "geometry/pose.h"

// X, Y, Z and the two rotaries, per minute in the unit worked (degrees for
// the rotaries); 0 where the machine file gives none.
struct axis_speeds {
    double of[5];
    bool any() const { return of[0] > 0 || of[1] > 0 || of[2] > 0 || of[3] > 0 || of[4] > 0; }
};
axis_speeds speeds_of(const machine_record &m, const placement &p); // in p's unit
// Whether the machine file gives any axis its speed.
inline bool gives_speeds(const machine_record &m)
{
    const double *s = m.geometry.speed;
    return s[0] > 0 || s[1] > 0 || s[2] > 0 || m.axes[0].speed > 0 || m.axes[1].speed > 0;
}

// A line of the CL files or programs: "name:line" by the files' names, or
// "CL line N" where files is null (one file).
std::string line_place(const std::vector<const char *> *files, int file, long line);

// A block's minutes: a feed block's along its part of the path at the
// feed (one that moves no slide: its turn at the rotaries' speed, or at
// the feed read as degrees per minute), or longer where an axis would
// need more; a rapid block's at the axes' speeds, NaN where an axis that
// moves has none. held: the axis that holds a feed block back, or -1;
// slack: how much more than its speed an axis may seem to need first (a
// program's rounded numbers); extent: how far each slide goes as its speed
// counts it, where not straight from one pose to the other (an arc), or null.
struct block_time {
    double minutes, programmed;
    int held;
};
block_time time_of(const axis_speeds &s, const whole_pose &from, const whole_pose &to, bool rapid, double path_length,
                   double per_minute, double slack = 1e-9, const double *extent = nullptr);

// The blocks' times added up, and those held back counted by axis. The
// sums are kept in whole units of a nanominute, so that batches added
// apart and merged in order give the same figures as one pass.
struct program_time {
    long long feed_units = 0, rapid_units = 0;
    bool rapid_untimed = false;
    long untimed = 0; // feed blocks without a feed known
    int untimed_file = 0;
    long untimed_line = 0;
    long held[5] = {}, held_blocks = 0;
    double slowest = 1; // the share of its feed the slowest block keeps
    int slowest_file = 0;
    long slowest_line = 0;
    void add(const block_time &t, bool rapid, int file, long line);
    void add_untimed(int file, long line);
    void merge(const program_time &later);
    // The "time" and "held back" lines; first, second: the rotaries'
    // letters; files: the names lines are shown with, or null for "CL line".
    void report(std::FILE *out, const axis_speeds &s, const char *first, const char *second,
                const std::vector<const char *> *files) const;
};
