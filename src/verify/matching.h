// Feed blocks of a program matched to a CL file's path in order: where
// each puts the tip and the tool axis against the window of the path
// around the point reached, and the moves the program reaches.
#pragma once

#include <cmath>
#include <vector>

#include "geometry/pose.h"
#include "verify/cl_path.h"

// How many points of the path ahead a block is looked for, and how many
// behind are kept to tell a block out of order from one off the path.
inline constexpr long LOOKAHEAD = 256, LOOKBEHIND = 256;
inline constexpr int SHOWN = 10; // faults listed

enum fault_kind { OFF_PATH, AXIS_OFF, NOT_REACHED, OUT_OF_ORDER, FAULT_KINDS };
inline const char *const FAULT_NAMES[FAULT_KINDS] = {"off the path", "axis off", "move not reached", "out of order"};

// A move of the CL files: the file, in order from 0, and its line there.
struct cl_place {
    int file;
    long line;
};

struct fault_example {
    unsigned kinds; // a bit per fault_kind
    long nc_line;
    cl_place cl;
    double distance, angle;
};

// What a point of a segment is: how far from the tip, and where along.
struct nearest_point {
    double distance, at;
};

// Feed blocks matched to the path in order, moves marked as reached; on
// lines of its own, as it changes with every block.
class alignas(64) follower {
public:
    follower(cl_source &cl, double tolerance, double angle_tolerance);

    void block(long line, const vec3 &tip, const vec3 &axis);
    // A rapid block: the tool has left the path, anywhere.
    void rapid() { left_ = true; }

    // The program's end: the moves not reached yet never will be.
    void finish(long last_line);

    long checked() const { return checked_; }
    long reached() const { return reached_; }
    long faults() const { return faults_; }
    const long *counts() const { return counts_; }
    int shown() const { return shown_; }
    const fault_example &example(int n) const { return examples_[n]; }

private:
    // Whether the path's axis `at` along p is within the angle of `axis`.
    // Where the axes at both ends plainly are, every axis between them is:
    // those within less than 90 degrees of one make a convex cap, and the
    // margin, a thousandth of the limit, is far beyond the rounding of the
    // axis between (from a limit of a millionth of a degree).
    bool axis_within(const path_point &p, double at, const vec3 &axis) const;
    // Or at the best point of a straight segment whose tip is within the
    // tolerance of the block's, from `low` along the path on (all of it
    // where the tip stands and the axis turns): a short move that turns
    // far slides its axis a long way for a rounding of the tip.
    // From segment k, where the block matches: the run of segments after
    // it that stay within the tolerance, the nearest of them the block's.
    void run_on(long k, const vec3 &tip, const vec3 &axis, double low, long &found, nearest_point &match,
                long &last_near);
    // best: where along the path the block is then taken to be.
    bool axis_within_reach(const path_point &p, double at, const vec3 &axis, const vec3 &tip, double low,
                           double &best) const;

    bool have(long k);
    path_point &at(long k) { return window_[static_cast<std::size_t>(k - base_)]; }

    void decide(long k);

    void trim();
    void trim_all();

    void note(unsigned kinds, long nc_line, cl_place cl, double distance, double angle);

    cl_source &cl_;
    const double tolerance_, angle_tolerance_, tangent_square_;
    const bool by_ends_; // axis_within() may judge by the ends
    // The points kept, from base_ on, in a ring that grows to the most
    // ever kept and then allocates no more.
    struct ring {
        std::vector<path_point> room = std::vector<path_point>(1024);
        std::size_t first = 0, count = 0, mask = 1023; // room's size less one
        std::size_t size() const { return count; }
        bool empty() const { return count == 0; }
        path_point &operator[](std::size_t n) { return room[(first + n) & mask]; }
        // A point at the end, to be filled.
        path_point &append()
        {
            if (count == room.size()) {
                std::vector<path_point> more(2 * room.size());
                for (std::size_t n = 0; n < count; ++n)
                    more[n] = (*this)[n];
                room.swap(more), first = 0, mask = room.size() - 1;
            }
            return room[(first + count++) & mask];
        }
        void pop_back() { --count; }
        void pop_front() { first = (first + 1) & mask, --count; }
    };
    ring window_;
    long base_ = 0;    // the index of the window's first point
    long segment_ = 0; // where the program has reached
    double position_ = -INFINITY;
    bool left_ = false; // a rapid block since the last feed block
    long decided_ = 0;  // the points before it are reached or not
    long checked_ = 0, reached_ = 0, faults_ = 0;
    long counts_[FAULT_KINDS] = {};
    int shown_ = 0;
    fault_example examples_[SHOWN] = {};
    long last_line_ = 0;
    bool any_block_ = false;
    vec3 last_tip_ = {}, last_axis_ = {};
};
