// The options post settles and the writer of the program's blocks, move
// by move, from where the program is.
#pragma once

#include <cmath>
#include <utility>

#include <vector>

#include "geometry/pose.h"
#include "path/timing.h"
#include "post/post.h"
#include "programs/nc_writer.h"
#include "verify/cl_path.h"

// The options settled: a flag, else the [post] table, else the default;
// lengths in the CL file's unit.
struct settings {
    bool cl_inch, inch;
    double scale; // the program's unit per the CL file's
    nc_dialect dialect;
    bool tcp;
    double tool_length, tolerance, angle_tolerance, retract;
    int decimals, feed;
    std::string program;
};
settings settle_post(const post_options &o, bool cl_inch);

// Whether two axes turning at once by at most `swing` degrees may take the
// tool axis off the great circle by half the angle tolerance.
bool axis_may_leave(double swing, double angle_tolerance);

// How far the end of an arc lies from the circle its start and centre make.
double off_circle(const arc_frame &f, const vec3 &end);

struct poster {
    poster(const post_options &o_, const settings &s_, const placement &place_, nc_writer &w_)
        : o(o_), s(s_), m(*o_.target), place(place_), w(w_), speeds(speeds_of(m, place_)),
          unit_(std::pow(10.0, s_.decimals))
    {
    }
    const post_options &o;
    const settings &s;
    const machine_record &m;
    placement place;
    nc_writer &w;
    axis_speeds speeds;
    program_time timed;
    block_time last = {}; // of the block being written
    long line = 0;        // the CL move being written
    int file = 0;         // and its file, of the CL files in order
    // Where the program is.
    bool placed = false;
    whole_pose pose = {};
    vec3 axis = {0, 0, 1};
    double feed = 0, rpm = 0;
    bool per_revolution = false, clockwise = true;
    int tool = 0;
    bool tool_pending = false;
    long split = 0, added = 0, moves = 0, feed_moves = 0;
    std::vector<std::pair<int, long>> retracts; // file and line

    // A block to the tip and angles; under inverse time the time the tip
    // takes along its part of the path at the feed, and a block an axis's
    // speed holds back as slow as that axis allows.
    void block(const vec3 &tip, angle_pair a, bool rapid, double path_length);

    // How far the tip leaves the path between blocks as written: their
    // ends rounded, and without TCPM the sweep of a rotary between them.
    whole_pose written = {};
    bool any_written = false;
    const double unit_; // of the last decimal written
    double largest = 0;
    long largest_line = 0;
    int largest_file = 0;
    void measure(const double (&axes)[5], const whole_pose &exact, bool rapid);
    void deviated(double d);

    // The block's time counted, and its feed per minute in the program's
    // unit, slowed where an axis holds it back.
    double feed_of(const whole_pose &to, bool rapid, double path_length, const double *extent = nullptr);

    // An arc as one circular block where the rotaries stand still and it
    // lies flat in a main plane of the coordinates written (Heidenhain's
    // the working plane of a spindle along Z); false where it does not.
    bool circular(const arc_frame &f, const vec3 &end, angle_pair a, double tolerance);

    // How far the tip may go up the tool axis from `tip`, the retract at
    // most, with the slides inside their travel: the slides move linearly
    // with it at fixed angles.
    long shortened = 0;
    double shortened_most = 0;
    double reach_up(const vec3 &tip, const vec3 &tool_axis, angle_pair a);

    void tool_call();
};
