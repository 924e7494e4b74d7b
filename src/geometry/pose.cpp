#include "geometry/pose.h"

#include <cmath>

namespace {

constexpr double RADIANS_PER_DEGREE = 3.14159265358979323846 / 180;
// Samples of one move's deviation at most, whatever it asks: enough for
// 1e-4 on moves of a 20 m machine turning a quarter turn.
constexpr int MOST_SAMPLES = 1 << 14;

// The sines and cosines of a pose's angles, worked out once.
struct pose_turns {
    sin_cos of[2];
};

// The sine and cosine of x within an eighth of a turn either side of 0,
// within an ulp: polynomials (those of fdlibm), without the call and the
// range checks of the library's, which a whole pose pays twice a move.
sin_cos eighth_turn(double x)
{
    const double z = x * x, w = z * z;
    const double rs = 8.33333333332248946124e-03 + z * (-1.98412698298579493134e-04 + z * 2.75573137070700676789e-06) +
                      z * w * (-2.50507602534068634195e-08 + z * 1.58969099521155010221e-10);
    const double rc =
        z * (4.16666666666666019037e-02 + z * (-1.38888888888741095749e-03 + z * 2.48015872894767294178e-05)) +
        w * w * (-2.75573143513906633035e-07 + z * (2.08757232129817482790e-09 + z * -1.13596475577881948265e-11));
    const double half = 0.5 * z, rest = 1 - half;
    // The sign copied, for the sum would make -0 of +0.
    return {std::copysign(x + z * x * (-1.66666666666666324348e-01 + z * rs), x),
            rest + (((1 - rest) - half) + z * rc)};
}

// Adding and taking away 1.5 * 2^52 rounds to a whole number (half to
// even), without a branch or a call.
constexpr double WHOLE = 6755399441055744.0;

} // namespace

// Reduced in degrees by plain arithmetic and without a branch (the
// angles of a path fall on all sides of a quarter turn).
sin_cos turn_of(double degrees)
{
    if (!(std::fabs(degrees) < 1e9))
        return sin_cos_degrees(degrees);
    const double r = degrees - 360 * ((degrees * (1.0 / 360) + WHOLE) - WHOLE); // about -180 to 180, exact
    const double quarter = (r * (1.0 / 90) + WHOLE) - WHOLE;                    // -2 to 2
    const sin_cos e = eighth_turn((r - 90 * quarter) * RADIANS_PER_DEGREE);
    // Turned on by quarters: {s, c}, {c, -s}, {-s, -c}, {-c, s}.
    static constexpr double SINE_SIGN[4] = {1, 1, -1, -1}, COSINE_SIGN[4] = {1, -1, -1, 1};
    const int n = static_cast<int>(quarter) & 3;
    const bool swapped = n & 1;
    return {(swapped ? e.c : e.s) * SINE_SIGN[n], (swapped ? e.s : e.c) * COSINE_SIGN[n]};
}

namespace {

pose_turns turns_of(angle_pair angles)
{
    return {{turn_of(angles.first), turn_of(angles.second)}};
}

// Here rather than the kinematics' own, so that they inline.
double inner(const vec3 &a, const vec3 &b)
{
    return a.i * b.i + a.j * b.j + a.k * b.k;
}

vec3 outer(const vec3 &a, const vec3 &b)
{
    return {a.j * b.k - a.k * b.j, a.k * b.i - a.i * b.k, a.i * b.j - a.j * b.i};
}

// v turned about the line through `at` along the axis (Rodrigues, with
// the axis of unit length: positions need no exact quarter turns).
// Always inlined: a pose turns four times, and the calls were a twentieth
// of the time a check following the tip takes on one thread.
[[gnu::always_inline]] inline vec3 turned_about(const vec3 &v, const rotary_axis &axis, const vec3 &at, sin_cos angle)
{
    const vec3 &k = axis.axis, w = minus(v, at);
    const vec3 across = outer(k, w);
    const double along = inner(k, w) * (1 - angle.c);
    return {at.i + w.i * angle.c + across.i * angle.s + k.i * along,
            at.j + w.j * angle.c + across.j * angle.s + k.j * along,
            at.k + w.k * angle.c + across.k * angle.s + k.k * along};
}

// The tip relative to the gauge point: -L tool turned by the head's axes,
// the one acting first first.
vec3 tool_offset(const machine_record &m, const placement &p, const pose_turns &t)
{
    vec3 v = times(m.tool, -p.tool_length);
    for (int f : {m.acting_first, 1 - m.acting_first})
        if (m.axes[f].side == ON_HEAD)
            v = turned_about(v, m.axes[f], p.point[f], t.of[f]);
    return v;
}

vec3 tip_at(const machine_record &m, const placement &p, const vec3 &position, const pose_turns &t)
{
    vec3 w = plus(position, tool_offset(m, p, t));
    for (int f : {m.acting_first, 1 - m.acting_first})
        if (m.axes[f].side == ON_TABLE)
            w = turned_about(w, m.axes[f], p.point[f], t.of[f]);
    return minus(w, p.origin);
}

// The part's point `tip` in machine coordinates, turned by the table.
vec3 on_table(const machine_record &m, const placement &p, const vec3 &tip, const pose_turns &t)
{
    vec3 w = plus(p.origin, tip);
    for (int f : {1 - m.acting_first, m.acting_first})
        if (m.axes[f].side == ON_TABLE)
            w = turned_about(w, m.axes[f], p.point[f], {-t.of[f].s, t.of[f].c});
    return w;
}

} // namespace

placement placement_of(const machine_record &m, bool inch, double tool_length, const vec3 *origin)
{
    const machine_geometry &g = m.geometry;
    const double scale = (g.inch ? MM_PER_INCH : 1) / (inch ? MM_PER_INCH : 1);
    placement p;
    p.origin = origin ? *origin : times(g.origin, scale);
    for (int f = 0; f < 2; ++f)
        p.point[f] = times(g.point[f], scale);
    p.tool_length = tool_length;
    p.pivots_apart = length(minus(p.point[0], p.point[1]));
    for (int a = 0; a < 3; ++a) {
        p.linear[a] = g.linear[a];
        p.linear[a].lower *= scale, p.linear[a].upper *= scale;
        p.speed[a] = g.speed[a] * scale;
    }
    return p;
}

vec3 tip_of(const machine_record &m, const placement &p, const vec3 &position, angle_pair angles)
{
    return tip_at(m, p, position, turns_of(angles));
}

vec3 position_of(const machine_record &m, const placement &p, const vec3 &tip, angle_pair angles)
{
    const pose_turns t = turns_of(angles);
    return minus(on_table(m, p, tip, t), tool_offset(m, p, t));
}

// How far a tip in machine coordinates lies from the farther point of the
// two axes at that position: what bounds its speed as they turn.
double reach_of(const machine_record &m, const placement &p, const vec3 &position, const vec3 &machine_tip)
{
    double square = 0;
    for (int f = 0; f < 2; ++f) {
        const vec3 off = minus(machine_tip, m.axes[f].side == ON_HEAD ? plus(position, p.point[f]) : p.point[f]);
        const double here = inner(off, off);
        square = here > square ? here : square;
    }
    return std::sqrt(square);
}

whole_pose pose_at(const machine_record &m, const placement &p, const vec3 &position, angle_pair angles)
{
    const pose_turns t = turns_of(angles);
    return {position, angles, tip_at(m, p, position, t),
            reach_of(m, p, position, plus(position, tool_offset(m, p, t)))};
}

whole_pose pose_for(const machine_record &m, const placement &p, const vec3 &tip, angle_pair angles)
{
    const pose_turns t = turns_of(angles);
    const vec3 w = on_table(m, p, tip, t), position = minus(w, tool_offset(m, p, t));
    return {position, angles, tip, reach_of(m, p, position, w)};
}

double deviation(const machine_record &m, const placement &p, const whole_pose &from, const whole_pose &to,
                 double within, double enough, long *spent)
{
    const angle_pair a0 = from.angles, a1 = to.angles;
    const double turn = (std::fabs(a1.first - a0.first) + std::fabs(a1.second - a0.second)) * RADIANS_PER_DEGREE;
    if (turn == 0)
        return 0; // the slides alone: the tip runs straight
    const vec3 slide = minus(to.position, from.position);
    // Between samples h apart the distance rises above theirs by at most
    // K h^2 / 8, K bounding the tip's acceleration: turn^2 r + 2 turn v,
    // v the slides' travel, r its distance from any axis on the way: at
    // most the reach at an end, what the slides and a head's turn carry it
    // (the tip swings by at most turn times its reach), and how far the
    // axes' points lie apart, twice (a carried axis's point turns with its
    // carrier). Doubled, for rounding. The ends lie on the segment: a move
    // whose K / 8 is within needs no sample.
    const double v = length(slide);
    const double reach = from.reach > to.reach ? from.reach : to.reach;
    const double r = reach * (1 + (turn < 2 ? turn : 2)) + v + 2 * p.pivots_apart;
    const double bound = 2 * (turn * turn * r + 2 * turn * v);
    if (bound <= 8 * within)
        return 0;
    const double wanted = std::sqrt(bound / (8 * within));
    int samples = 2;
    while (samples < MOST_SAMPLES && samples < wanted)
        samples *= 2;
    if (spent)
        *spent += samples; // at the most
    const vec3 along = minus(to.tip, from.tip);
    const double square = inner(along, along);
    double largest = 0;
    // The middle first, then the quarters, and so on: the largest, most
    // often near the middle, is met early.
    for (int step = samples / 2; step > 0; step /= 2)
        for (int n = step; n < samples; n += 2 * step) {
            const double t = static_cast<double>(n) / samples;
            const vec3 position = plus(from.position, times(slide, t));
            const angle_pair angles = {a0.first + (a1.first - a0.first) * t, a0.second + (a1.second - a0.second) * t};
            const vec3 q = minus(tip_of(m, p, position, angles), from.tip);
            double s = square > 0 ? inner(q, along) / square : 0;
            s = s < 0 ? 0 : s > 1 ? 1 : s;
            const double d = length(minus(q, times(along, s)));
            if (!(d <= largest))
                largest = d; // NaN too: a path without a number is no path
            if (!(largest <= enough))
                return largest;
        }
    return largest;
}
