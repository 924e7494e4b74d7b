#include "geometry/kinematics.h"

#include <cmath>
#include <numbers>

namespace {

constexpr double PI = std::numbers::pi;
constexpr double RADIANS_PER_DEGREE = PI / 180, DEGREES_PER_RADIAN = 180 / PI;
// Axes closer to parallel than this leave one degree of freedom.
constexpr double PARALLEL = 1e-9;
// A direction this near the directions the machine reaches is reached.
constexpr double REACH_TOLERANCE = 1e-9;

vec3 scaled(const vec3 &v, double f)
{
    return {v.i * f, v.j * f, v.k * f};
}

vec3 sum(const vec3 &a, const vec3 &b)
{
    return {a.i + b.i, a.j + b.j, a.k + b.k};
}

// Of unit length; false for zero or non-finite. Scaled first, so that
// tiny and huge vectors survive.
bool normalise(vec3 &d)
{
    if (!std::isfinite(d.i) || !std::isfinite(d.j) || !std::isfinite(d.k))
        return false;
    const double a = std::fabs(d.i), b = std::fabs(d.j), c = std::fabs(d.k);
    const double largest = a > b ? (a > c ? a : c) : (b > c ? b : c);
    if (largest == 0)
        return false;
    d = scaled(d, 1 / largest);
    d = scaled(d, 1 / std::sqrt(dot(d, d)));
    return true;
}

// Rodrigues: v turned about k, which need not be of unit length. Taking
// the axis as written, (0, 1, 1) say, keeps whole quarter turns exact.
vec3 rotate(const vec3 &v, const rotary_axis &axis, sin_cos a)
{
    const vec3 &k = axis.exact;
    return sum(sum(scaled(v, a.c), scaled(cross(k, v), a.s / std::sqrt(axis.square))),
               scaled(k, dot(k, v) * (1 - a.c) / axis.square));
}

double held(double v, angle_range range)
{
    return v < range.lower ? range.lower : v > range.upper ? range.upper : v;
}

double excess(double v, angle_range range)
{
    return v < range.lower ? range.lower - v : v > range.upper ? v - range.upper : 0;
}

double distance(angle_pair a, angle_pair b)
{
    return std::fabs(a.first - b.first) + std::fabs(a.second - b.second);
}

double field(angle_pair p, int f)
{
    return f == 0 ? p.first : p.second;
}

// floor, ceil and round as plain arithmetic: without SSE4.1 they are
// calls, and the inverse takes several. Doubles this large are whole.
double down(double x)
{
    if (!(std::fabs(x) < 1e15))
        return x;
    const double t = static_cast<double>(static_cast<long long>(x));
    return t > x ? t - 1 : t;
}

double up(double x)
{
    return -down(-x);
}

double nearest_whole(double x)
{
    return down(x + 0.5);
}

double nearest_turn(double degrees, double to)
{
    return std::isfinite(to) ? degrees + 360.0 * nearest_whole((to - degrees) / 360) : degrees;
}

// The two branches in degrees, by field; on a pole the x angle is noise.
struct branches {
    double angle[2][2]; // [branch][field]
    bool pole, reached;
    bool meet; // the two may give the same pose
};

branches solve(const machine_record &m, const vec3 &d)
{
    const int yf = m.acting_first, xf = 1 - yf;
    const vec3 &x = m.axes[xf].axis, &y = m.axes[yf].axis;
    // w = R(y) t is where the tool points before x turns it: on the cone
    // about y through t and on the cone about x through d. With
    // w = a x + b y + c (x cross y), the two cones give a and b, and the
    // unit length c; c is worked from cross products, so that it stays
    // accurate as d nears x.
    const double alpha = m.y_tool, beta = dot(x, d), gamma = m.x_y, square = m.across_x_y;
    const vec3 xd = cross(x, d);
    const double across_d = dot(xd, xd);
    const double off = gamma - alpha * beta;
    const double g = m.across_y_tool * across_d - off * off;
    const double a = (beta - gamma * alpha) / square, b = (alpha - gamma * beta) / square;
    const double c = g > 0 ? std::sqrt(g) / square : 0;
    branches out;
    out.pole = across_d < POLE_TOLERANCE * POLE_TOLERANCE;
    // The branches are mirror images across the plane of x and y. About y,
    // w lies atan2(-+c, a) on from x; about x, d lies atan2(+-c, b) on from
    // w, beyond the turn from y to d. So three atan2 serve both.
    const double to_d = std::atan2(dot(x, cross(y, d)), dot(y, d) - gamma * beta) * DEGREES_PER_RADIAN;
    // With y square to both the tool and x (most machines), b is 0.
    const double about_y = std::atan2(c, a) * DEGREES_PER_RADIAN;
    const double about_x = b == 0 && c > 0 ? 90 : std::atan2(c, b) * DEGREES_PER_RADIAN;
    for (int n = 0; n < 2; ++n) {
        const double sign = n == 0 ? 1 : -1;
        out.angle[n][yf] = m.x_from_tool + sign * about_y;
        out.angle[n][xf] = to_d + sign * about_x;
    }
    out.reached = true;
    out.meet = out.pole || c < 1e-6;
    if (g < 0) {
        // Beyond the cones' touching, or on it but for rounding.
        const vec3 back = forward(m, {out.angle[0][0], out.angle[0][1]});
        const vec3 gap = {back.i - d.i, back.j - d.j, back.k - d.k};
        out.reached = std::sqrt(dot(gap, gap)) <= REACH_TOLERANCE;
    }
    return out;
}

// The turns of an angle by whole 360 degrees that an axis takes: inside
// its travel (put on a bound when within BOUND_TOLERANCE of it), or, when
// none is, the nearest on either side. An endless axis: the nearest turn.
using turns = inverse_start::turn_list;

// Returns whether the turns listed hang on `previous`.
bool turns_of(double degrees, const rotary_axis &axis, double previous, turns &t)
{
    t.inside = true;
    if (axis.endless) {
        t.value[0] = nearest_turn(degrees, previous) + 0.0;
        t.count = 1;
        return true;
    }
    const angle_range r = axis.travel;
    const double low = r.lower - BOUND_TOLERANCE, high = r.upper + BOUND_TOLERANCE;
    // The first whole turn m with degrees + 360 m >= low; the quotient may
    // be one off.
    double first = up((low - degrees) * (1.0 / 360));
    if (degrees + 360 * first < low)
        ++first;
    else if (degrees + 360 * (first - 1) >= low)
        --first;
    if (!(degrees + 360 * first <= high)) {
        t.inside = false;
        t.value[0] = degrees + 360 * (first - 1);
        t.value[1] = degrees + 360 * first;
        t.count = 2;
        return false;
    }
    bool by_previous = false;
    if (degrees + 360 * (first + LISTED_TURNS) <= high) {
        by_previous = true;
        // More turns than listed: those nearest the previous pose.
        const double last = down((high - degrees) * (1.0 / 360));
        const double near = std::isfinite(previous) ? nearest_whole((previous - degrees) * (1.0 / 360)) - 1 : first;
        first = near < first ? first : near > last - (LISTED_TURNS - 1) ? last - (LISTED_TURNS - 1) : near;
    }
    t.count = 0;
    for (double turn = first; t.count < LISTED_TURNS && degrees + 360 * turn <= high; ++turn)
        t.value[t.count++] = held(degrees + 360 * turn, r) + 0.0; // no -0
    return by_previous;
}

bool same_pair(angle_pair a, angle_pair b)
{
    return std::fabs(a.first - b.first) <= BOUND_TOLERANCE && std::fabs(a.second - b.second) <= BOUND_TOLERANCE;
}

} // namespace

double degrees_between(const vec3 &a, const vec3 &b)
{
    const vec3 c = cross(a, b);
    return std::atan2(std::sqrt(dot(c, c)), dot(a, b)) * DEGREES_PER_RADIAN;
}

double arc_to_pole(const vec3 &a, const vec3 &b, const vec3 &pole)
{
    double nearest = 180;
    const vec3 n = cross(a, b);
    const double length = std::sqrt(dot(n, n));
    for (double sign : {1.0, -1.0}) {
        const vec3 p = scaled(pole, sign);
        nearest = std::fmin(nearest, std::fmin(degrees_between(a, p), degrees_between(b, p)));
        if (length < 1e-12)
            continue;
        const vec3 u = scaled(n, 1 / length);
        const vec3 q = sum(p, scaled(u, -dot(p, u)));
        if (dot(q, q) < 1e-24)
            continue;
        const vec3 foot = scaled(q, 1 / std::sqrt(dot(q, q)));
        if (std::fabs(degrees_between(a, foot) + degrees_between(foot, b) - degrees_between(a, b)) < 1e-9)
            nearest = std::fmin(nearest, degrees_between(p, foot));
    }
    return nearest;
}

machine_record builtin_record(const machine &m)
{
    const axis_scheme &s = scheme_of(m);
    machine_record r;
    r.id = m.id;
    r.name = m.name;
    r.entry = m.entry;
    r.carrier = s.carrier;
    for (int f = 0; f < 2; ++f) {
        rotary_axis &a = r.axes[f];
        a.letter = s.axes[f];
        a.side = s.sides[f];
        a.written = s.turns_about[f];
        a.endless = false;
        a.travel = answer_range(s, f);
        r.answers_only = s.limits[f] == nullptr;
    }
    complete(r);
    return r;
}

const char *complete(machine_record &m)
{
    m.tool = m.tool_written;
    for (rotary_axis &a : m.axes) {
        a.axis = a.written;
        if (!normalise(a.axis))
            return "a rotation axis is zero or not finite";
        const double largest =
            std::fmax(std::fabs(a.written.i), std::fmax(std::fabs(a.written.j), std::fabs(a.written.k)));
        int exponent;
        std::frexp(largest, &exponent);
        a.exact = scaled(a.written, std::ldexp(1.0, -exponent));
        a.square = dot(a.exact, a.exact);
    }
    if (!normalise(m.tool))
        return "the tool axis is zero or not finite";
    const vec3 between = cross(m.axes[0].axis, m.axes[1].axis);
    if (std::sqrt(dot(between, between)) < PARALLEL)
        return "the two axes are parallel: they turn the tool one way only";
    const bool one_side = m.axes[0].side == m.axes[1].side;
    if (one_side != (m.carrier == 0 || m.carrier == 1))
        return one_side ? "both axes are on one side: say which carries the other" : "a carrier on different sides";
    if (!one_side)
        m.acting_first = m.axes[0].side == ON_HEAD ? 0 : 1;
    else
        m.acting_first = m.axes[0].side == ON_HEAD ? 1 - m.carrier : m.carrier;
    const vec3 &y = m.axes[m.acting_first].axis, &x = m.axes[1 - m.acting_first].axis;
    const vec3 along = cross(m.tool, y);
    if (std::sqrt(dot(along, along)) < PARALLEL)
        return "the tool lies along the axis that turns first: that angle would turn nothing";
    m.y_tool = dot(y, m.tool), m.x_y = dot(x, y);
    const vec3 x_cross_y = cross(x, y);
    m.across_x_y = dot(x_cross_y, x_cross_y), m.across_y_tool = dot(along, along);
    m.x_from_tool = std::atan2(dot(y, cross(m.tool, x)), dot(m.tool, x) - m.y_tool * m.x_y) * DEGREES_PER_RADIAN;
    return nullptr;
}

sin_cos sin_cos_degrees(double degrees)
{
    if (!std::isfinite(degrees))
        return {NAN, NAN};
    double r = std::fmod(degrees, 360.0); // exact
    if (r > 180)
        r -= 360;
    else if (r < -180)
        r += 360;
    const double quarter = std::round(r / 90); // -2 to 2
    const double x = (r - 90 * quarter) * RADIANS_PER_DEGREE;
    const double s = std::sin(x), c = std::cos(x);
    switch (static_cast<int>(quarter)) {
    case 1: return {c, -s};
    case -1: return {-c, s};
    case 2:
    case -2: return {-s, -c};
    default: return {s, c};
    }
}

vec3 forward(const machine_record &m, angle_pair angles)
{
    const int yf = m.acting_first, xf = 1 - yf;
    const vec3 w = rotate(m.tool, m.axes[yf], sin_cos_degrees(field(angles, yf)));
    const vec3 d = rotate(w, m.axes[xf], sin_cos_degrees(field(angles, xf)));
    return {d.i + 0.0, d.j + 0.0, d.k + 0.0}; // no -0
}

angle_range answer_range(const machine_record &m, int f)
{
    return m.axes[f].endless ? angle_range{-INFINITY, INFINITY} : m.axes[f].travel;
}

bool in_travel(const machine_record &m, angle_pair angles)
{
    if (m.answers_only)
        return true;
    for (int f = 0; f < 2; ++f) {
        const double v = field(angles, f);
        if (!m.axes[f].endless && !(m.axes[f].travel.lower <= v && v <= m.axes[f].travel.upper))
            return false;
    }
    return true;
}

vec3 pole_axis(const machine_record &m)
{
    return m.axes[1 - m.acting_first].axis;
}

inverse_start inverse_begin(const machine_record &m, vec3 direction)
{
    inverse_start s = {};
    s.direction = direction;
    s.error = !normalise(direction);
    if (s.error)
        return s;
    s.direction = direction;
    const branches b = solve(m, direction);
    s.reached = b.reached, s.pole = b.pole, s.meet = b.meet;
    for (int n = 0; n < 2; ++n)
        s.angle[n][0] = b.angle[n][0], s.angle[n][1] = b.angle[n][1];
    if (!b.reached || b.pole)
        return s;
    bool by_previous = false;
    for (int n = 0; n < 2; ++n)
        for (int f = 0; f < 2; ++f)
            by_previous = turns_of(b.angle[n][f], m.axes[f], NAN, s.turns[n][f]) || by_previous;
    s.listed = !by_previous;
    return s;
}

inverse_answer inverse(const machine_record &m, vec3 direction, angle_pair previous, candidate_poses *more)
{
    return inverse_finish(m, inverse_begin(m, direction), previous, more);
}

namespace {

// The poses a start may take in the inverse's order: every solution inside
// the travel; with none, those that exceed it least; inside_found says which.
// turns: each branch's, [branch][field].
int list_poses(const machine_record &m, const inverse_start &start, const turns (&options)[2][2], angle_pair *poses,
               bool &inside_found, unsigned char *branch, candidate_poses *more)
{
    const angle_range ranges[2] = {answer_range(m, 0), answer_range(m, 1)};
    bool any_inside = false;
    for (int n = 0; n < 2; ++n)
        any_inside = any_inside || (options[n][0].inside && options[n][1].inside);
    int count = 0, least_count = 0;
    angle_pair least[MAX_SOLUTIONS];
    double best_excess = INFINITY;
    for (int n = 0; n < 2; ++n) {
        const bool inside = options[n][0].inside && options[n][1].inside;
        // With a solution inside, those beyond the travel do not matter.
        if (any_inside && !inside)
            continue;
        for (int f = 0; f < options[n][0].count; ++f)
            for (int s = 0; s < options[n][1].count; ++s) {
                const angle_pair pair = {options[n][0].value[f], options[n][1].value[s]};
                if (inside) {
                    // The branches meet at a pole and where the cones touch.
                    bool repeated = false;
                    for (int x = 0; n == 1 && start.meet && x < count && !repeated; ++x)
                        repeated = same_pair(poses[x], pair);
                    if (repeated)
                        continue;
                    if (branch)
                        branch[count] = static_cast<unsigned char>(n);
                    poses[count++] = pair;
                    continue;
                }
                const double over_first = excess(pair.first, ranges[0]), over_second = excess(pair.second, ranges[1]);
                const double over = over_first > over_second ? over_first : over_second;
                if (more && over < best_excess)
                    more->outside_count = 0;
                if (more && over <= best_excess && more->outside_count < OUTSIDE_CANDIDATES) {
                    more->outside_branch[more->outside_count] = static_cast<unsigned char>(n);
                    more->outside[more->outside_count++] = pair;
                }
                if (over < best_excess)
                    best_excess = over, least_count = 0;
                if (over == best_excess && least_count < MAX_SOLUTIONS)
                    least[least_count++] = pair;
            }
    }
    inside_found = count > 0;
    if (inside_found)
        return count;
    for (int x = 0; x < least_count; ++x)
        poses[x] = least[x];
    return least_count;
}

} // namespace

int nearest_pose(const angle_pair *poses, int count, angle_pair previous)
{
    if (count <= 0)
        return -1;
    int best = 0;
    double best_distance = distance(poses[0], previous);
    for (int x = 1; x < count; ++x) {
        const double away = distance(poses[x], previous);
        if (away < best_distance)
            best = x, best_distance = away;
    }
    return best;
}

int inverse_listed(const machine_record &m, const inverse_start &start, angle_pair *poses, inverse_status &status)
{
    status = start.error ? INVERSE_ERROR : INVERSE_UNREACHABLE;
    if (start.error || !start.reached)
        return 0;
    if (!start.listed)
        return -1;
    bool inside = false;
    const int count = list_poses(m, start, start.turns, poses, inside, nullptr, nullptr);
    status = inside ? INVERSE_OK : INVERSE_OUTSIDE;
    return count;
}

inverse_answer inverse_finish(const machine_record &m, const inverse_start &start, angle_pair previous,
                              candidate_poses *more)
{
    if (more)
        more->pole = false, more->outside_count = 0;
    inverse_answer answer;
    answer.status = INVERSE_ERROR;
    answer.direction = start.direction;
    answer.chosen = {NAN, NAN};
    answer.solution_count = 0;
    if (start.error)
        return answer;
    if (!start.reached) {
        answer.status = INVERSE_UNREACHABLE;
        return answer;
    }
    const int xf = 1 - m.acting_first;
    if (more) {
        more->pole = start.pole;
        for (int n = 0; n < 2; ++n)
            more->branch_angles[n][0] = start.angle[n][0], more->branch_angles[n][1] = start.angle[n][1];
    }
    turns worked[2][2]; // [branch][field]
    if (!start.listed) {
        // At a pole the x axis keeps its place, held to its travel.
        const double kept_at = held(field(previous, xf), answer_range(m, xf));
        const double kept = std::isnan(kept_at) ? 0.0 : kept_at;
        for (int n = 0; n < 2; ++n)
            for (int f = 0; f < 2; ++f) {
                turns &t = worked[n][f];
                if (start.pole && f == xf)
                    t.value[0] = kept, t.count = 1, t.inside = true;
                else
                    turns_of(start.angle[n][f], m.axes[f], field(previous, f), t);
            }
    }
    bool inside = false;
    // Solutions, or with none the poses that exceed the travel least.
    const int count = list_poses(m, start, start.listed ? start.turns : worked, answer.solutions, inside,
                                 more ? more->solution_branch : nullptr, more);
    const int nearest = nearest_pose(answer.solutions, count, previous);
    if (nearest >= 0)
        answer.chosen = answer.solutions[nearest];
    answer.solution_count = inside ? count : 0;
    answer.status = !inside ? INVERSE_OUTSIDE : start.pole ? INVERSE_POLE : INVERSE_OK;
    return answer;
}

angle_pair nearest_unlimited(const machine_record &m, vec3 direction, angle_pair previous)
{
    if (!normalise(direction))
        return {NAN, NAN};
    const branches b = solve(m, direction);
    if (!b.reached)
        return {NAN, NAN};
    const int xf = 1 - m.acting_first;
    angle_pair best = {NAN, NAN};
    for (int n = 0; n < 2; ++n) {
        double v[2];
        for (int f = 0; f < 2; ++f)
            v[f] = b.pole && f == xf ? field(previous, f) : nearest_turn(b.angle[n][f], field(previous, f));
        const angle_pair pair = {v[0], v[1]};
        if (n == 0 || distance(pair, previous) < distance(best, previous))
            best = pair;
    }
    return best;
}
