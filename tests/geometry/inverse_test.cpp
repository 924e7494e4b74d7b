// The inverse against the forward formulas (round trips) and against an
// independent search over the rotation model: a scan of the first angle
// with the second solved as a turn about the model's second axis.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <string>
#include <vector>

#include "geometry/inverse.h"
#include "geometry/model.h"

namespace {

const double NaN = std::numeric_limits<double>::quiet_NaN();
const double INF = std::numeric_limits<double>::infinity();

// Takes the scheme's number, from 1, not its index; the number must be one the table holds.
const axis_scheme &scheme(int number)
{
    return scheme_table[number - 1];
}

// The largest difference in any one component, not the angle between the directions.
double gap(const direction_cosines &a, const direction_cosines &b)
{
    return std::fmax(std::fabs(a.i - b.i), std::fmax(std::fabs(a.j - b.j), std::fabs(a.k - b.k)));
}

// Meant for directions of ordinary length, such as the formulas give: a zero vector would divide
// by zero, and components near 1e300 would overflow when squared.
direction_cosines unit(direction_cosines d)
{
    const double n = std::sqrt(d.i * d.i + d.j * d.j + d.k * d.k);
    return {d.i / n, d.j / n, d.k / n};
}

std::string where(int number, double first, double second)
{
    char text[96];
    std::snprintf(text, sizeof text, "scheme %d from %.6f, %.6f", number, first, second);
    return text;
}

// Angles across and beyond each range, near its bounds and the poles.
std::vector<double> sample(angle_range r)
{
    std::vector<double> v;
    for (double x = r.lower - 50; x <= r.upper + 50; x += (r.upper - r.lower) / 23)
        v.push_back(x);
    for (double x : {r.lower, r.upper, r.lower + 1e-7, r.upper - 1e-7, r.lower - 1e-3, r.upper + 1e-3, 0.0, 1e-8, -1e-8,
                     1e-3, 179.999, 180.0, -180.0, 90.0, -90.0})
        v.push_back(x);
    return v;
}

TEST(inverse, gives_the_direction_back_for_every_answer)
{
    for (const axis_scheme &s : scheme_table) {
        double worst_chosen = 0, worst_any = 0;
        for (double first : sample(answer_range(s, 0)))
            for (double second : sample(answer_range(s, 1))) {
                const direction_cosines d = unit(s.formula(first, second));
                const inverse_answer a = inverse(s, d, {0, 0});
                ASSERT_NE(a.status, INVERSE_ERROR) << where(s.number, first, second);
                ASSERT_NE(a.status, INVERSE_UNREACHABLE) << where(s.number, first, second);
                const double e = gap(s.formula(a.chosen.first, a.chosen.second), d);
                worst_chosen = std::fmax(worst_chosen, e);
                EXPECT_LT(e, 1e-6) << where(s.number, first, second) << " chose " << a.chosen.first << ", "
                                   << a.chosen.second;
                for (int n = 0; n < a.solution_count; ++n) {
                    const angle_pair p = a.solutions[n];
                    const double g = gap(s.formula(p.first, p.second), d);
                    worst_any = std::fmax(worst_any, g);
                    EXPECT_LT(g, 1e-6) << where(s.number, first, second);
                    // A reported in-range angle passes the listing's own check.
                    EXPECT_TRUE(in_travel(s, 0, p.first) && in_travel(s, 1, p.second))
                        << where(s.number, first, second) << " gave " << p.first << ", " << p.second;
                }
            }
        std::printf("scheme %d: round trip within %.2g (chosen), %.2g (every solution)\n", s.number, worst_chosen,
                    worst_any);
    }
}

// The principal answer of a pair inside both ranges, no turn involved,
// gives the direction back exactly up to rounding.
TEST(inverse, principal_answer_is_exact_up_to_rounding)
{
    const struct {
        int scheme;
        double first, second;
    } cases[] = {{1, 10, -20}, {2, 37, 123},  {3, -30, 90},  {4, 100, -45}, {5, 12, 170},
                 {6, -60, 33}, {7, -100, -7}, {8, 45, -135}, {2, 1e-6, 50}, {3, -1e-6, 20}};
    for (const auto &c : cases) {
        const axis_scheme &s = scheme(c.scheme);
        const direction_cosines d = s.formula(c.first, c.second);
        const inverse_answer a = inverse(s, d, {c.first, c.second});
        EXPECT_EQ(a.status, INVERSE_OK) << where(c.scheme, c.first, c.second);
        EXPECT_LT(gap(unit(s.formula(a.chosen.first, a.chosen.second)), unit(d)), 1e-14)
            << where(c.scheme, c.first, c.second);
        EXPECT_NEAR(a.chosen.first, c.first, 1e-9 * std::fmax(1, std::fabs(c.first)));
        // Next to a pole the second angle is ill-conditioned; the direction is not.
        if (std::fabs(c.first) > 1e-3) {
            EXPECT_NEAR(a.chosen.second, c.second, 1e-9 * std::fmax(1, std::fabs(c.second)));
        }
    }
}

// Every solution of the model inside both ranges, found without the
// product's enumeration: scan the first angle for where the spindle's
// component along the second axis matches, refine by bisection, then turn
// about the second axis.
std::vector<angle_pair> model_solutions(const axis_scheme &s, direction_cosines d)
{
    using namespace model;
    // Turning about u leaves the component along u unchanged. A first angle can therefore lead to
    // the wanted direction only if it already gives that component, which reduces the search to
    // one unknown. The projections below need u to have length 1.
    const vec u = second_axis(s.number), want = {d.i, d.j, d.k};
    const auto dot = [](vec a, vec b) { return a.x * b.x + a.y * b.y + a.z * b.z; };
    // Zero where the first angle gives the wanted component; its sign changes on the way through
    // such an angle.
    const auto along = [&](double first) { return dot(spindle(s.number, first, 0), u) - dot(want, u); };
    const angle_range r0 = answer_range(s, 0), r1 = answer_range(s, 1);
    std::vector<double> firsts;
    // Each step yields at most one angle, so the step must be finer than the distance between two
    // roots. A range of -21.5 to 21.5 takes about 860 steps.
    const double step = 0.05;
    for (double a = r0.lower; a < r0.upper; a += step) {
        // The last step is cut at the bound, so no angle beyond the travel is found.
        double lo = a, hi = std::fmin(a + step, r0.upper);
        double flo = along(lo), fhi = along(hi);
        // A root exactly on a step's lower end is taken here, and the zero product below then
        // skips the bisection. A root on the upper end is left for the next step, which starts
        // there, so neither is counted twice.
        if (flo == 0)
            firsts.push_back(lo);
        if (flo * fhi >= 0)
            continue;
        // Keeps the sign change between lo and hi. A hundred halvings of 0.05 degrees go past what
        // a double can resolve, so no test for convergence is needed.
        for (int n = 0; n < 100; ++n) {
            const double mid = (lo + hi) / 2, fm = along(mid);
            (fm * flo <= 0 ? hi : lo) = mid;
            // When lo has moved to mid, flo must follow, as it stands for the value at lo.
            if (fm * flo > 0)
                flo = fm;
        }
        firsts.push_back((lo + hi) / 2);
    }
    std::vector<angle_pair> out;
    for (double first : firsts) {
        const vec v = spindle(s.number, first, 0);
        // The parts of both vectors across the axis: the turn about u has to carry vp onto dp.
        const vec vp = {v.x - dot(v, u) * u.x, v.y - dot(v, u) * u.y, v.z - dot(v, u) * u.z};
        const vec dp = {want.x - dot(want, u) * u.x, want.y - dot(want, u) * u.y, want.z - dot(want, u) * u.z};
        const vec cross = {vp.y * dp.z - vp.z * dp.y, vp.z * dp.x - vp.x * dp.z, vp.x * dp.y - vp.y * dp.x};
        // The signed angle from vp to dp about u. With u along Z, vp along X and dp along Y, the
        // cross product is Z and the dot product 0, so atan2(1, 0) gives 90. Neither vector needs
        // scaling, because atan2 uses only the ratio.
        const double theta = std::atan2(dot(u, cross), dot(vp, dp)) * 180 / PI;
        // atan2 gives one turn between -180 and 180; the others inside the travel are added here.
        // A theta of 40 with a travel of -360 to 360 gives -320 and 40.
        for (int m = -3; m <= 3; ++m) {
            const double second = theta + 360.0 * m;
            if (second >= r1.lower && second <= r1.upper)
                out.push_back({first, second});
        }
    }
    return out;
}

TEST(inverse, chooses_the_nearest_in_range_solution_of_the_model)
{
    const angle_pair previous[] = {{0, 0}, {-15, 200}, {10, -300}, {-100, 90}, {150, -170}};
    int checked = 0;
    for (const axis_scheme &s : scheme_table) {
        const angle_range r0 = answer_range(s, 0), r1 = answer_range(s, 1);
        for (double f = r0.lower - 30; f <= r0.upper + 30; f += (r0.upper - r0.lower + 60) / 7.3)
            for (double g = r1.lower - 30; g <= r1.upper + 30; g += (r1.upper - r1.lower + 60) / 5.7)
                for (const angle_pair &prev : previous) {
                    const direction_cosines d = unit(s.formula(f, g));
                    const std::vector<angle_pair> truth = model_solutions(s, d);
                    const inverse_answer a = inverse(s, d, prev);
                    const std::string at = where(s.number, f, g) + " after " + std::to_string(prev.first) + ", " +
                                           std::to_string(prev.second);
                    if (truth.empty()) {
                        EXPECT_EQ(a.status, INVERSE_OUTSIDE) << at;
                        continue;
                    }
                    ASSERT_TRUE(a.status == INVERSE_OK || a.status == INVERSE_POLE) << at;
                    double nearest = INF;
                    for (const angle_pair &t : truth)
                        nearest =
                            std::fmin(nearest, std::fabs(t.first - prev.first) + std::fabs(t.second - prev.second));
                    const double chosen =
                        std::fabs(a.chosen.first - prev.first) + std::fabs(a.chosen.second - prev.second);
                    // The model has the true pi: angles agree to about 1e-5 degrees.
                    EXPECT_NEAR(chosen, nearest, 1e-4) << at;
                    ++checked;
                }
    }
    EXPECT_GT(checked, 1000);
    std::printf("%d directions checked against the model\n", checked);
}

struct special_case {
    const char *what;
    int scheme;
    direction_cosines d;
    // Decides between turns and branches, and supplies the second angle at a pole, where the
    // direction leaves it open.
    angle_pair previous;
    inverse_status status;
    double first, second; // NaN: not checked
};

TEST(inverse, special_directions)
{
    const double h = std::sqrt(0.5);
    const special_case cases[] = {
        {"spindle up, A-C head: pole keeps C", 5, {0, 0, 1}, {10, 37}, INVERSE_POLE, 0, 37},
        {"spindle up, B-C table: pole keeps C", 2, {0, 0, 1}, {10, 300}, INVERSE_POLE, 0, 300},
        {"spindle up, inclined head: pole keeps C", 4, {0, 0, 1}, {10, -12.5}, INVERSE_POLE, 0, -12.5},
        {"pole, kept C beyond travel is held to it", 6, {0, 0, 1}, {0, 250}, INVERSE_POLE, 0, 200},
        {"pole just within 1e-9", 3, {5e-10, 0, 1}, {0, 44}, INVERSE_POLE, 0, 44},
        {"just beyond the pole, C is solved", 3, {0, 2e-9, 1}, {0, 44}, INVERSE_OK, 0, 0},
        {"just beyond the pole, other side", 3, {0, -2e-9, 1}, {0, 44}, INVERSE_OK, 0, 0},
        {"just beyond the pole, across", 3, {2e-9, 0, 1}, {0, 44}, INVERSE_OK, 0, 90},
        {"spindle up on A-B head is no pole", 1, {0, 0, 1}, {5, 5}, INVERSE_OK, 0, 0},
        {"A-B head pole lies along Y, beyond A's travel", 1, {0, 1, 0}, {5, 7}, INVERSE_OUTSIDE, -90, 7},
        {"spindle down on DMU-125PA: outside, C kept", 3, {0, 0, -1}, {0, 15}, INVERSE_OUTSIDE, -180, 15},
        {"spherical straight down: pole, Theta kept", 8, {0, 0, -1}, {0, 15}, INVERSE_POLE, 180, 15},
        {"spherical is conventional", 8, {-1, -1e-20, 0}, {0, -170}, INVERSE_OK, 90, -180},
        {"spherical takes the nearer end", 8, {-1, 0, 0}, {0, 170}, INVERSE_OK, 90, 180},
        {"spherical, Phi from +Z", 8, {0, -0.5, -0.8660254037844386}, {0, 0}, INVERSE_OK, 150, -90},
        {"DMU-50eV below the horizon", 2, {0.5, 0, -0.5}, {0, 0}, INVERSE_UNREACHABLE, NaN, NaN},
        {"DMU-125PB below the horizon", 4, {0, 0, -1}, {0, 0}, INVERSE_UNREACHABLE, NaN, NaN},
        {"DMU-50eV horizon within 1e-9", 2, {0, -1, -5e-10}, {0, 0}, INVERSE_OK, 180, 0},
        {"DMU-50eV k = 0 is B = 180, on the bound", 2, {0, -1, 0}, {0, 0}, INVERSE_OK, 180, 0},
        {"length 2", 3, {-1, 0, 1.7320508075688772}, {0, 0}, INVERSE_OK, -30, 90},
        {"length 1e-300", 3, {-0.5e-300, 0, 0.8660254037844386e-300}, {0, 0}, INVERSE_OK, -30, 90},
        {"huge length", 3, {-0.5e300, 0, 0.8660254037844386e300}, {0, 0}, INVERSE_OK, -30, 90},
        {"C takes the turn nearer the previous pose",
         3,
         {-0.5, 0, 0.8660254037844386},
         {0, -200},
         INVERSE_OK,
         -30,
         -270},
        {"zero vector", 3, {0, 0, 0}, {0, 0}, INVERSE_ERROR, NaN, NaN},
        {"NaN component", 3, {NaN, 0, 1}, {0, 0}, INVERSE_ERROR, NaN, NaN},
        {"infinite component", 3, {INF, 0, 1}, {0, 0}, INVERSE_ERROR, NaN, NaN},
        {"A-C head, mirrored branch nearer",
         5,
         {-0.2620026302, 0.2198463104, 0.9396926208},
         {-15, 200},
         INVERSE_OK,
         -20,
         230},
        {"A-C head, tilt beyond A's travel", 5, {-h * 0.5, h * 0.5, h}, {0, 0}, INVERSE_OUTSIDE, NaN, NaN},
    };
    for (const special_case &c : cases) {
        const inverse_answer a = inverse(scheme(c.scheme), c.d, c.previous);
        EXPECT_STREQ(status_name(a.status), status_name(c.status)) << c.what;
        if (!std::isnan(c.first)) {
            EXPECT_NEAR(a.chosen.first, c.first, 1e-5) << c.what;
        }
        if (!std::isnan(c.second)) {
            EXPECT_NEAR(a.chosen.second, c.second, 1e-5) << c.what;
        }
        if (c.status == INVERSE_ERROR || c.status == INVERSE_UNREACHABLE) {
            EXPECT_TRUE(std::isnan(a.chosen.first) && std::isnan(a.chosen.second)) << c.what;
        }
    }
}

// C -360...360 offers two turns of one C: exactly 360 apart.
TEST(inverse, turns_are_whole_360_degrees)
{
    const axis_scheme &s = scheme(3);
    const direction_cosines d = s.formula(-30, -110);
    // The same direction asked from two previous poses: C 250 is 50 from 200, while C -110 is 310
    // away, so the second answer takes the other turn.
    const inverse_answer low = inverse(s, d, {0, 0}), high = inverse(s, d, {0, 200});
    EXPECT_DOUBLE_EQ(low.chosen.second, -110);
    // Exact equality: the turn is a plain 360 added to the angle, not a fresh solution that could
    // differ in the last digits.
    EXPECT_EQ(high.chosen.second, low.chosen.second + 360);
    // Only the two turns count. The mirrored branch has A at +30, beyond this scheme's upper bound
    // of 10.
    EXPECT_EQ(low.solution_count, 2);
}

// A bound hit exactly passes the listing's check and is reported on it.
TEST(inverse, bounds_hit_exactly_are_inside)
{
    const struct {
        int scheme;
        double first, second;
    } cases[] = {{1, 21.5, -21.5}, {1, -21.5, 21.5}, {2, 180, 40},  {3, -120, 360},  {3, 10, -360},
                 {5, 30, 270},     {5, -30, -270},   {6, 105, 200}, {6, -105, -200}, {7, 30, 10}};
    for (const auto &c : cases) {
        const axis_scheme &s = scheme(c.scheme);
        const inverse_answer a = inverse(s, s.formula(c.first, c.second), {c.first, c.second});
        EXPECT_EQ(a.status, INVERSE_OK) << where(c.scheme, c.first, c.second);
        // A turn of 360 moves the formula's angle by about 6e-6 degrees.
        EXPECT_NEAR(a.chosen.first, c.first, 1e-5) << where(c.scheme, c.first, c.second);
        EXPECT_NEAR(a.chosen.second, c.second, 1e-5) << where(c.scheme, c.first, c.second);
        EXPECT_TRUE(in_travel(s, 0, a.chosen.first) && in_travel(s, 1, a.chosen.second))
            << where(c.scheme, c.first, c.second) << " gave " << a.chosen.first << ", " << a.chosen.second;
    }
}

TEST(inverse, angles_just_beyond_a_bound_are_reported_on_it)
{
    // k = 0 on the DMU-50eV is B = 180.0000031 by PI_APPROX: B = 180.
    EXPECT_EQ(inverse(scheme(2), {0, -1, 0}, {0, 0}).chosen.first, 180);
    // Exact comparison on purpose: an answer of 180.000003 would be near enough as an angle, yet
    // fail the travel check, so the bound itself must come back.
    EXPECT_EQ(inverse(scheme(4), {0, 1, 0}, {170, 0}).chosen.first, 180);
    EXPECT_EQ(inverse(scheme(8), {0, 0, -1}, {0, 0}).chosen.first, 180);
    // C of -360 turned from the formula's 360: within 1e-5, on the bound.
    const axis_scheme &s = scheme(3);
    // The formula's 360 is about 6e-6 degrees short of a full turn, so C solves to about -6e-6 and
    // the turn nearest -400 is about -360.000006. That is within the 1e-5 margin and is moved onto
    // the bound.
    EXPECT_EQ(inverse(s, s.formula(-30, 360), {0, -400}).chosen.second, -360);
}

// With no solution inside, the least excess wins: A -180 is 60 beyond
// -120, A 180 is 170 beyond 10.
TEST(inverse, outside_takes_the_least_excess)
{
    const axis_scheme &s = scheme(3);
    // A -150 is 30 beyond -120, while the mirrored A 150 is 140 beyond 10, so the first branch
    // must be chosen.
    const inverse_answer a = inverse(s, s.formula(-150, 20), {0, 0});
    EXPECT_EQ(a.status, INVERSE_OUTSIDE);
    EXPECT_NEAR(a.chosen.first, -150, 1e-6);
    // The solutions hold only pairs inside the travel; the least bad pair is given as chosen
    // alone.
    EXPECT_EQ(a.solution_count, 0);
    // RFP-6K, A 40 beyond its 30: the other branch is -40, as far.
    const axis_scheme &r = scheme(5);
    const inverse_answer b = inverse(r, r.formula(40, 100), {0, 0});
    EXPECT_EQ(b.status, INVERSE_OUTSIDE);
    // Both branches are 10 beyond the travel and C fits in either, so the sign of A is left open
    // and the direction is checked instead.
    EXPECT_NEAR(std::fabs(b.chosen.first), 40, 1e-6);
    EXPECT_LT(gap(r.formula(b.chosen.first, b.chosen.second), unit(r.formula(40, 100))), 1e-6);
}

} // namespace
