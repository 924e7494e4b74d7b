// The whole pose: where the tool tip is, not only where it points. The
// machine position M (X, Y, Z) names the spindle's gauge point; the tool
// of length L points from its tip toward the spindle, so at the zero pose
// the tip lies at -L tool from M. The head's axes turn the tool about
// lines through their points, which move with M; the table's turn the
// part about lines fixed in the machine, the other way. In the part's
// coordinates the tip is q = T^-1 (M + H(-L tool)) - origin.
#pragma once

#include <cmath>

#include "geometry/kinematics.h"

inline constexpr double MM_PER_INCH = 25.4;

// Points and offsets added, taken apart and scaled.
inline vec3 plus(const vec3 &a, const vec3 &b)
{
    return {a.i + b.i, a.j + b.j, a.k + b.k};
}
inline vec3 minus(const vec3 &a, const vec3 &b)
{
    return {a.i - b.i, a.j - b.j, a.k - b.k};
}
inline vec3 times(const vec3 &v, double f)
{
    return {v.i * f, v.j * f, v.k * f};
}
inline double length(const vec3 &v)
{
    return std::sqrt(dot(v, v));
}

// Of unit length; a zero vector stays as it is.
inline vec3 unit_of(const vec3 &v)
{
    const double size = length(v);
    return size > 0 ? times(v, 1 / size) : v;
}

// The sine and cosine of degrees, as a pose turns by them: quarter turns
// exact, as the kinematics' own, and within an ulp or two of the library's
// elsewhere.
sin_cos turn_of(double degrees);

// A machine's geometry in the unit a command works in, and the tool length.
struct placement {
    vec3 origin;
    vec3 point[2];
    double tool_length;
    linear_travel linear[3];
    double pivots_apart; // how far the two axes' points lie apart
    double speed[3];     // X, Y, Z per minute at most; 0: not given
};
// inch: the unit worked in; origin: given instead of the machine's, or null.
placement placement_of(const machine_record &m, bool inch, double tool_length, const vec3 *origin);

// The tip in part coordinates, at a machine position and angles.
vec3 tip_of(const machine_record &m, const placement &p, const vec3 &position, angle_pair angles);
// The machine position that puts the tip at `tip` with these angles.
vec3 position_of(const machine_record &m, const placement &p, const vec3 &tip, angle_pair angles);

// How far each coordinate of a position lies beyond its travel, signed
// (below the lower bound negative); 0 inside. Whether any does. Inline:
// a check asks it of every move, in order.
inline bool linear_excess(const placement &p, const vec3 &position, double (&over)[3])
{
    const double v[3] = {position.i, position.j, position.k};
    bool any = false;
    for (int a = 0; a < 3; ++a) {
        const linear_travel &l = p.linear[a];
        over[a] = !l.bounded ? 0 : v[a] < l.lower ? v[a] - l.lower : v[a] > l.upper ? v[a] - l.upper : 0;
        any = any || over[a] != 0 || std::isnan(v[a]);
    }
    return any;
}

// A whole pose: the machine position and angles, the tip they put in part
// coordinates, and how far the tip lies from the farther axis point.
struct whole_pose {
    vec3 position;
    angle_pair angles;
    vec3 tip;
    double reach;
};
whole_pose pose_at(const machine_record &m, const placement &p, const vec3 &position, angle_pair angles);
// The pose that puts the tip at `tip` with these angles.
whole_pose pose_for(const machine_record &m, const placement &p, const vec3 &tip, angle_pair angles);

// The largest distance of the tip from the straight segment between its
// ends while the machine moves position and angles linearly together from
// one pose to the other; exact to within `within`. It stops once it
// knows the answer is above `enough`, with what it found; `spent`, when
// given, is raised by the samples it took.
double deviation(const machine_record &m, const placement &p, const whole_pose &from, const whole_pose &to,
                 double within, double enough = INFINITY, long *spent = nullptr);
