#include "geometry/inverse.h"

#include <cmath>
#include <numbers>

namespace {

constexpr double PI = std::numbers::pi; // atan2 answers in true radians

// The inverse of deg_to_rad, so that an angle put back gives the radians
// (to the last bit or so: a product, not a quotient, for speed).
constexpr double DEGREES_PER_RADIAN = 180 / PI_APPROX;

double rad_to_deg(double radians)
{
    return radians * DEGREES_PER_RADIAN;
}

// The two mirrored branches in radians; at a pole their second is free.
struct branches {
    double first[2], second[2];
    bool pole;
};

// The direction is of unit length: no overflow for hypot to guard against.
double across(double a, double b)
{
    return std::sqrt(a * a + b * b);
}

// The same turn from the other side: atan2(-y, -x) from atan2(y, x).
double opposite(double radians)
{
    return radians > 0 ? radians - PI : radians + PI;
}

// Tilt from +Z in 0...pi, and whether the direction lies along Z.
double tilt(const direction_cosines &d, bool &pole)
{
    const double transverse = across(d.i, d.j);
    pole = transverse < POLE_TOLERANCE;
    return std::atan2(transverse, d.k);
}

// Scheme 1: (sin B cos A, -sin A, cos B cos A); B free along Y.
bool head_a_head_b(const direction_cosines &d, branches &b)
{
    const double transverse = across(d.i, d.k);
    const double a = std::atan2(-d.j, transverse);
    const double second = std::atan2(d.i, d.k);
    b = {{a, a >= 0 ? PI - a : -PI - a}, {second, opposite(second)}, transverse < POLE_TOLERANCE};
    return true;
}

// Schemes 3 and 7: (sin C sin A, -cos C sin A, cos A).
bool a_table_c(const direction_cosines &d, branches &b)
{
    const double a = tilt(d, b.pole);
    b.first[0] = a, b.second[0] = std::atan2(d.i, -d.j);
    b.first[1] = -a, b.second[1] = opposite(b.second[0]);
    return true;
}

// Scheme 5: (-sin C sin A, cos C sin A, cos A).
bool head_a_head_c(const direction_cosines &d, branches &b)
{
    const double a = tilt(d, b.pole);
    b.first[0] = a, b.second[0] = std::atan2(-d.i, d.j);
    b.first[1] = -a, b.second[1] = opposite(b.second[0]);
    return true;
}

// Schemes 6 and 8: (cos C sin B, sin C sin B, cos B).
bool tilt_then_turn(const direction_cosines &d, branches &b)
{
    const double a = tilt(d, b.pole);
    b.first[0] = a, b.second[0] = std::atan2(d.j, d.i);
    b.first[1] = -a, b.second[1] = opposite(b.second[0]);
    return true;
}

// Schemes 2 and 4: (s, -+u) turned by C, and k, with s = sin B cos45,
// u = (1 - cos B) / 2 = sin^2(B/2) and k = cos^2(B/2). cos45 is the cosine
// of QUARTER_PI_APPROX, so the formula's vector is not quite of unit length:
// B is solved from the ratio of the horizontal part to k, which the length
// does not change. With t = tan(B/2): t^2 (4 cos45^2 + t^2) = (transverse / k)^2.
// sign is -1 for the table's B (scheme 2), +1 for the head's (scheme 4).
bool inclined_b(const direction_cosines &d, branches &b, double sign)
{
    if (d.k < -POLE_TOLERANCE)
        return false; // below the horizon
    const double k = d.k > 0 ? d.k : 0;
    const double transverse = across(d.i, d.j);
    b.pole = transverse < POLE_TOLERANCE;
    const double c2 = std::cos(QUARTER_PI_APPROX) * std::cos(QUARTER_PI_APPROX);
    const double half =
        std::atan2(transverse, std::sqrt(k * (2 * c2 * k + std::sqrt(4 * c2 * c2 * k * k + transverse * transverse))));
    // s and u as the forward formula makes them from this B; the mirrored
    // B = -B has -s and the same u.
    const double radians = deg_to_rad(rad_to_deg(2 * half));
    const double u = sign * (1 - std::cos(radians)) / 2;
    for (int n = 0; n < 2; ++n) {
        b.first[n] = n == 0 ? 2 * half : -2 * half;
        const double s = (n == 0 ? 1 : -1) * std::sin(radians) * std::cos(QUARTER_PI_APPROX);
        b.second[n] = std::atan2(s * d.j - u * d.i, s * d.i + u * d.j);
    }
    return true;
}

bool inclined_table_b(const direction_cosines &d, branches &b)
{
    return inclined_b(d, b, -1);
}

bool inclined_head_b(const direction_cosines &d, branches &b)
{
    return inclined_b(d, b, 1);
}

using scheme_formula = bool (*)(const direction_cosines &, branches &);

// By scheme number, 1 to 8.
constexpr scheme_formula INVERSES[SCHEME_COUNT] = {
    head_a_head_b, inclined_table_b, a_table_c, inclined_head_b,
    head_a_head_c, tilt_then_turn,   a_table_c, tilt_then_turn,
};

constexpr angle_range SPHERICAL_RANGES[2] = {{0, 180}, {-180, 180}};

// Finite, non-zero, scaled first so that tiny and huge vectors survive.
bool normalise(direction_cosines &d)
{
    if (!std::isfinite(d.i) || !std::isfinite(d.j) || !std::isfinite(d.k))
        return false;
    const double a = std::fabs(d.i), b = std::fabs(d.j), c = std::fabs(d.k);
    const double largest = a > b ? (a > c ? a : c) : (b > c ? b : c);
    if (largest == 0)
        return false;
    d = {d.i / largest, d.j / largest, d.k / largest};
    const double scale = 1 / std::sqrt(d.i * d.i + d.j * d.j + d.k * d.k);
    d = {d.i * scale, d.j * scale, d.k * scale};
    return true;
}

// The turns of an angle by whole 360 degrees that lie inside the range, put
// on the bound when within BOUND_TOLERANCE of it; when none does, the
// nearest turn on either side.
struct turns {
    double value[3];
    int count;
    bool inside;
};

// Plain comparisons: std::fmin and std::fmax are calls here.
double held(double v, angle_range range)
{
    return v < range.lower ? range.lower : v > range.upper ? range.upper : v;
}

void turns_of(double degrees, angle_range range, turns &t)
{
    t.count = 0;
    t.inside = true;
    double below = -INFINITY, above = INFINITY;
    // Angles come in (-180, 180] and ranges lie within -360...360.
    for (int m = -2; m <= 2; ++m) {
        const double v = degrees + 360.0 * m;
        if (v < range.lower - BOUND_TOLERANCE) {
            below = v;
        } else if (v > range.upper + BOUND_TOLERANCE) {
            if (above == INFINITY)
                above = v;
        } else if (t.count < 3) {
            t.value[t.count++] = held(v, range) + 0.0; // no -0
        }
    }
    if (t.count == 0) {
        t.inside = false;
        t.value[t.count++] = below;
        t.value[t.count++] = above;
    }
}

double excess(double v, angle_range range)
{
    return v < range.lower ? range.lower - v : v > range.upper ? v - range.upper : 0;
}

double distance(angle_pair a, angle_pair b)
{
    return std::fabs(a.first - b.first) + std::fabs(a.second - b.second);
}

bool same_pair(angle_pair a, angle_pair b)
{
    return std::fabs(a.first - b.first) <= BOUND_TOLERANCE && std::fabs(a.second - b.second) <= BOUND_TOLERANCE;
}

} // namespace

const char *status_name(inverse_status status)
{
    switch (status) {
    case INVERSE_OK: return "ok";
    case INVERSE_POLE: return "pole";
    case INVERSE_OUTSIDE: return "outside";
    case INVERSE_UNREACHABLE: return "unreachable";
    case INVERSE_ERROR: break;
    }
    return "error";
}

angle_range answer_range(const axis_scheme &scheme, int field)
{
    const axis_limit *limit = scheme.limits[field];
    return limit ? angle_range{limit->lower, limit->upper} : SPHERICAL_RANGES[field];
}

bool in_travel(const axis_scheme &scheme, int field, double degrees)
{
    const axis_limit *limit = scheme.limits[field];
    return !limit || passes(*limit, degrees);
}

inverse_answer inverse(const axis_scheme &scheme, direction_cosines direction, angle_pair previous)
{
    // Only the first solution_count solutions are ever read: no zeroing.
    inverse_answer answer;
    answer.status = INVERSE_ERROR;
    answer.direction = direction;
    answer.chosen = {NAN, NAN};
    answer.solution_count = 0;
    if (!normalise(direction))
        return answer;
    answer.direction = direction;
    branches b;
    if (!INVERSES[scheme.number - 1](direction, b)) {
        answer.status = INVERSE_UNREACHABLE;
        return answer;
    }
    const angle_range ranges[2] = {answer_range(scheme, 0), answer_range(scheme, 1)};
    // At a pole the second axis keeps its place, held to its travel.
    const double kept = held(previous.second, ranges[1]);

    turns firsts[2], seconds[2];
    bool any_inside = false;
    for (int n = 0; n < 2; ++n) {
        turns_of(rad_to_deg(b.first[n]), ranges[0], firsts[n]);
        if (b.pole)
            seconds[n].value[0] = std::isnan(kept) ? 0.0 : kept, seconds[n].count = 1, seconds[n].inside = true;
        else
            turns_of(rad_to_deg(b.second[n]), ranges[1], seconds[n]);
        any_inside = any_inside || (firsts[n].inside && seconds[n].inside);
    }
    bool found_inside = false;
    double best_excess = INFINITY, best_distance = INFINITY;
    angle_pair seen[2 * 3 * 3];
    int seen_count = 0;
    for (int n = 0; n < 2; ++n) {
        // With a solution inside, those beyond the travel do not matter.
        if (any_inside && !(firsts[n].inside && seconds[n].inside))
            continue;
        for (int f = 0; f < firsts[n].count; ++f)
            for (int s = 0; s < seconds[n].count; ++s) {
                const angle_pair pair = {firsts[n].value[f], seconds[n].value[s]};
                bool repeated = false;
                for (int x = 0; x < seen_count && !repeated; ++x)
                    repeated = same_pair(seen[x], pair);
                if (repeated)
                    continue;
                seen[seen_count++] = pair;
                const bool inside = firsts[n].inside && seconds[n].inside;
                const double over_first = excess(pair.first, ranges[0]), over_second = excess(pair.second, ranges[1]);
                const double over = over_first > over_second ? over_first : over_second;
                const double away = distance(pair, previous);
                if (inside) {
                    answer.solutions[answer.solution_count++] = pair;
                    if (!found_inside || away < best_distance) {
                        found_inside = true;
                        best_distance = away;
                        answer.chosen = pair;
                    }
                } else if (!found_inside && (over < best_excess || (over == best_excess && away < best_distance))) {
                    best_excess = over;
                    best_distance = away;
                    answer.chosen = pair;
                }
            }
    }
    answer.status = !found_inside ? INVERSE_OUTSIDE : b.pole ? INVERSE_POLE : INVERSE_OK;
    return answer;
}
