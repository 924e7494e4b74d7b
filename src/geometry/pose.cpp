#include "geometry/pose.h"

#include <cmath>

namespace {

constexpr double RADIANS_PER_DEGREE = 3.14159265358979323846 / 180;
// Samples of one move's deviation at most, whatever it asks: enough for
// 1e-4 on moves of a 20 m machine turning a quarter turn.
constexpr int MOST_SAMPLES = 1 << 14;

vec3 plus(const vec3 &a, const vec3 &b)
{
    return {a.i + b.i, a.j + b.j, a.k + b.k};
}

vec3 minus(const vec3 &a, const vec3 &b)
{
    return {a.i - b.i, a.j - b.j, a.k - b.k};
}

vec3 times(const vec3 &v, double f)
{
    return {v.i * f, v.j * f, v.k * f};
}

double length(const vec3 &v)
{
    return std::sqrt(dot(v, v));
}

// v turned about the line through `at` along the axis.
vec3 turned_about(const vec3 &v, const rotary_axis &axis, const vec3 &at, sin_cos angle)
{
    return plus(at, turned(minus(v, at), axis, angle));
}

struct turns {
    sin_cos of[2];
};

turns turns_at(angle_pair angles)
{
    return {{sin_cos_degrees(angles.first), sin_cos_degrees(angles.second)}};
}

// The tip relative to the gauge point: -L tool turned by the head's axes,
// the one acting first first.
vec3 tool_offset(const machine_record &m, const placement &p, const turns &t)
{
    vec3 v = times(m.tool, -p.tool_length);
    for (int f : {m.acting_first, 1 - m.acting_first})
        if (m.axes[f].side == ON_HEAD)
            v = turned_about(v, m.axes[f], p.point[f], t.of[f]);
    return v;
}

vec3 tip_at(const machine_record &m, const placement &p, const vec3 &position, const turns &t)
{
    vec3 w = plus(position, tool_offset(m, p, t));
    for (int f : {m.acting_first, 1 - m.acting_first})
        if (m.axes[f].side == ON_TABLE)
            w = turned_about(w, m.axes[f], p.point[f], t.of[f]);
    return minus(w, p.origin);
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
    for (int a = 0; a < 3; ++a) {
        p.linear[a] = g.linear[a];
        p.linear[a].lower *= scale, p.linear[a].upper *= scale;
    }
    return p;
}

vec3 tip_of(const machine_record &m, const placement &p, const vec3 &position, angle_pair angles)
{
    return tip_at(m, p, position, turns_at(angles));
}

vec3 position_of(const machine_record &m, const placement &p, const vec3 &tip, angle_pair angles)
{
    const turns t = turns_at(angles);
    vec3 w = plus(p.origin, tip);
    for (int f : {1 - m.acting_first, m.acting_first})
        if (m.axes[f].side == ON_TABLE)
            w = turned_about(w, m.axes[f], p.point[f], {-t.of[f].s, t.of[f].c});
    return minus(w, tool_offset(m, p, t));
}

bool linear_excess(const placement &p, const vec3 &position, double (&over)[3])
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

double deviation(const machine_record &m, const placement &p, const vec3 &from_position, angle_pair from,
                 const vec3 &to_position, angle_pair to, double within, double enough)
{
    const double turn = (std::fabs(to.first - from.first) + std::fabs(to.second - from.second)) * RADIANS_PER_DEGREE;
    if (turn == 0)
        return 0; // the slides alone: the tip runs straight
    const vec3 a = tip_of(m, p, from_position, from), b = tip_of(m, p, to_position, to);
    const vec3 slide = minus(to_position, from_position);
    // Between samples h apart the distance rises above theirs by at most
    // K h^2 / 8, K bounding the tip's acceleration: turn^2 r + 2 turn v,
    // r bounding its distance from any axis, v the slides' travel.
    const vec3 ends[2] = {plus(from_position, tool_offset(m, p, turns_at(from))),
                          plus(to_position, tool_offset(m, p, turns_at(to)))};
    double r = 0;
    for (int e = 0; e < 2; ++e)
        for (int f = 0; f < 2; ++f) {
            const vec3 pivot = m.axes[f].side == ON_HEAD ? plus(e ? to_position : from_position, p.point[f])
                                                         : p.point[f];
            r = std::fmax(r, length(minus(ends[e], pivot)));
        }
    const double v = length(slide);
    r += v + length(minus(p.point[0], p.point[1])) + std::fabs(p.tool_length);
    const double bound = 2 * (turn * turn * r + 2 * turn * v);
    const double wanted = std::sqrt(bound / (8 * within));
    int samples = 2;
    while (samples < MOST_SAMPLES && samples < wanted)
        samples *= 2;
    const vec3 along = minus(b, a);
    const double square = dot(along, along);
    double largest = 0;
    // The middle first, then the quarters, and so on: the largest, most
    // often near the middle, is met early.
    for (int step = samples / 2; step > 0; step /= 2)
        for (int n = step; n < samples; n += 2 * step) {
            const double t = static_cast<double>(n) / samples;
            const vec3 position = plus(from_position, times(slide, t));
            const angle_pair angles = {from.first + (to.first - from.first) * t,
                                       from.second + (to.second - from.second) * t};
            const vec3 q = minus(tip_of(m, p, position, angles), a);
            double s = square > 0 ? dot(q, along) / square : 0;
            s = s < 0 ? 0 : s > 1 ? 1 : s;
            const double d = length(minus(q, times(along, s)));
            if (!(d <= largest))
                largest = d; // NaN too: a path without a number is no path
            if (!(largest <= enough))
                return largest;
        }
    return largest;
}
