// The tool tip along a path: each move's machine position from the
// inverse of the whole pose, the slides' travel over moves and arcs, and
// how far the tip leaves the straight line on feed moves while the
// machine moves its axes linearly together.
#pragma once

#include <cmath>
#include <cstdio>
#include <vector>

#include "geometry/pose.h"
#include "path/timing.h"

constexpr double PI = 3.14159265358979323846;

// An arc about a centre and axis, counter-clockwise about the axis.
struct arc_record {
    vec3 centre, axis;
    double turns; // whole, before the arc's end: a helix's TIMES
};

// An arc's frame: centre in the plane of the start, radius, the start's
// direction u, v a quarter turn on, its span in radians (a whole turn
// back at the start, with a helix's turns) and its rise. Not sound, and so
// taken as straight, with a centre FARTHEST_CENTRE or more from its start
// (in either unit): beyond what the numbers can follow.
inline constexpr double FARTHEST_CENTRE = 1e8;
struct arc_frame {
    vec3 plane, k, u, v;
    double radius, span, rise;
    bool sound;
};
arc_frame frame_of(const vec3 &from, const vec3 &to, const arc_record &circle);
vec3 on_arc(const arc_frame &f, double phi);

// How far each slide goes along an arc the machine runs with its angles
// held, as its speed counts it: the fastest it moves (the circle's swing
// of that coordinate) over the whole span, with the rise; for a line this
// is how far it goes.
void arc_extents(const machine_record &m, const placement &p, const arc_frame &f, angle_pair angles,
                 double (&extent)[3]);

// How a block's feed reads: along the tip's path (a CL file, a program
// under TCPM); along the slides, a turn alone in degrees per minute (a
// program without TCPM); or as the block's 1 / minutes (G93).
enum feed_basis { FEED_ALONG_TIP, FEED_ALONG_SLIDES, FEED_AS_MINUTES };

class tip_follow {
public:
    tip_follow(const machine_record &m, const placement &p, double tolerance, bool tcp)
        : m_(m), p_(p), tolerance_(tolerance), tcp_(tcp), speeds_(speeds_of(m, p))
    {
    }

    struct move_result {
        vec3 position;
        bool outside;     // of the linear travel, at its end or along its arc
        double deviation; // NaN: none measured
    };
    // A move with angles: where the tip is and the pose it takes; arc:
    // the move's arc from the tip before, or null; straight: whether the
    // tip is meant to run on the line (not an arc taken to its end, nor
    // a block under TCPM); position: the machine position as a program
    // wrote it, else worked out from the tip; known: the pose of the tip
    // at these angles, worked out ahead, or null; known_deviation, from
    // the pose before to it; known_over, its linear_excess().
    move_result move(int file, long line, bool rapid, const vec3 &tip, angle_pair angles, const arc_record *arc,
                     bool straight = true, const vec3 *position = nullptr, const whole_pose *known = nullptr,
                     const double *known_deviation = nullptr, const vec3 *known_over = nullptr);
    // The feed of the moves taken next, per minute in the unit worked (NaN:
    // none known); the moves are timed where the machine gives speeds.
    // written: the moves are a program's, its numbers rounded, so that an
    // axis is held back only beyond a thousandth over its speed.
    void feed(double value, feed_basis basis, bool written = false)
    {
        feed_ = value, basis_ = basis, slack_ = written ? 1e-3 : 1e-9;
    }
    // A move without a pose: the next one has none before it.
    void lost() { has_before_ = false; }
    // Taken up after the pose before, as a batch's tally of its moves.
    void resume(const whole_pose &before) { has_before_ = true, before_ = before; }
    // A later batch's tally added to this one's, as if its moves were
    // taken here: its first examples after these, its largest deviation
    // only if larger.
    void merge(const tip_follow &later);

    // The pose before the move about to be taken, for splitting it.
    const whole_pose &before() const { return before_; }

    bool any_problem() const { return outside_ > 0 || beyond_ > 0; }
    // The summary's lines: the slides used, after the rotary axes; the
    // tool line; the moves outside and those that deviate.
    void used_lines(std::FILE *out) const;
    void problem_lines(std::FILE *out, const std::vector<const char *> &files) const;
    // The time lines, where the machine gives speeds.
    void time_lines(std::FILE *out, const std::vector<const char *> &files) const;
    double tolerance() const { return tolerance_; }

private:
    void use(const vec3 &position, double (&over)[3]); // tallied, over raised to its excess
    void tally(const vec3 &position);
    void arc_extremes(const vec3 &from, const vec3 &to, const arc_record &arc, angle_pair angles, double (&over)[3]);
    void time_move(int file, long line, bool rapid, const whole_pose &to, const arc_record *arc);

    static constexpr int SHOWN = 3, SHOWN_DEVIATIONS = 10;
    struct outside_example {
        int file;
        long line;
        int axis;
        double value, over;
    };
    struct deviation_example {
        int file;
        long line;
        double deviation;
    };

    const machine_record &m_;
    const placement p_;
    const double tolerance_;
    const bool tcp_;
    bool has_before_ = false;
    whole_pose before_ = {};
    double low_[3] = {INFINITY, INFINITY, INFINITY}, high_[3] = {-INFINITY, -INFINITY, -INFINITY};
    long outside_ = 0, outside_by_axis_[3] = {};
    outside_example outside_shown_[SHOWN] = {};
    long measured_ = 0, beyond_ = 0;
    double largest_ = -1;
    int largest_file_ = 0;
    long largest_line_ = 0;
    deviation_example beyond_shown_[SHOWN_DEVIATIONS] = {};
    const axis_speeds speeds_;
    double feed_ = NAN;
    feed_basis basis_ = FEED_ALONG_TIP;
    double slack_ = 1e-9;
    program_time time_;
};
