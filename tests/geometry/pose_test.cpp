// The whole pose against a model of its own: 4x4 transforms of the
// machine's physical chain (the head's carrier turns the carried axis and
// the spindle, the table's carrier turns the carried table and the part),
// with its axes through their points; poses worked out by hand; the
// deviation against dense sampling.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <string>

#include "geometry/pose.h"

namespace {

constexpr double PI = 3.14159265358979323846;

struct mat4 {
    double m[4][4];
};

mat4 identity()
{
    mat4 r = {};
    for (int n = 0; n < 4; ++n)
        r.m[n][n] = 1;
    return r;
}

mat4 product(const mat4 &a, const mat4 &b)
{
    mat4 r = {};
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            for (int k = 0; k < 4; ++k)
                r.m[i][j] += a.m[i][k] * b.m[k][j];
    return r;
}

mat4 translation(const vec3 &t)
{
    mat4 r = identity();
    r.m[0][3] = t.i, r.m[1][3] = t.j, r.m[2][3] = t.k;
    return r;
}

// Right-handed turn by `degrees` about the line through p along u.
mat4 turn_about(vec3 u, const vec3 &p, double degrees)
{
    const double n = std::sqrt(u.i * u.i + u.j * u.j + u.k * u.k);
    u = {u.i / n, u.j / n, u.k / n};
    const double a = degrees * PI / 180, c = std::cos(a), s = std::sin(a), t = 1 - c;
    mat4 r = identity();
    const double m[3][3] = {{t * u.i * u.i + c, t * u.i * u.j - s * u.k, t * u.i * u.k + s * u.j},
                            {t * u.i * u.j + s * u.k, t * u.j * u.j + c, t * u.j * u.k - s * u.i},
                            {t * u.i * u.k - s * u.j, t * u.j * u.k + s * u.i, t * u.k * u.k + c}};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            r.m[i][j] = m[i][j];
    return product(translation(p), product(r, translation({-p.i, -p.j, -p.k})));
}

// The inverse of a rigid motion.
mat4 rigid_inverse(const mat4 &a)
{
    mat4 r = identity();
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            r.m[i][j] = a.m[j][i];
    for (int i = 0; i < 3; ++i)
        r.m[i][3] = -(r.m[i][0] * a.m[0][3] + r.m[i][1] * a.m[1][3] + r.m[i][2] * a.m[2][3]);
    return r;
}

vec3 apply(const mat4 &a, const vec3 &v, double w = 1)
{
    return {a.m[0][0] * v.i + a.m[0][1] * v.j + a.m[0][2] * v.k + a.m[0][3] * w,
            a.m[1][0] * v.i + a.m[1][1] * v.j + a.m[1][2] * v.k + a.m[1][3] * w,
            a.m[2][0] * v.i + a.m[2][1] * v.j + a.m[2][2] * v.k + a.m[2][3] * w};
}

double gap(const vec3 &a, const vec3 &b)
{
    return std::fmax(std::fabs(a.i - b.i), std::fmax(std::fabs(a.j - b.j), std::fabs(a.k - b.k)));
}

double angle(angle_pair a, int f)
{
    return f == 0 ? a.first : a.second;
}

struct machine_case {
    const char *what;
    axis_side sides[2];
    vec3 axes[2];
    int carrier; // when both are on one side
    vec3 tool, points[2], origin;
    double tool_length;
};

// clang-format off
const machine_case MACHINES[] = {
    {"two head axes, C carries A",   {ON_HEAD, ON_HEAD},   {{-1, 0, 0}, {0, 0, 1}}, 1, {0, 0, 1}, {{0, 12, 180}, {3, -4, 0}}, {40, -25, 310}, 120},
    {"two head axes, B carries A",   {ON_HEAD, ON_HEAD},   {{0, 1, 0}, {1, 0, 0}},  0, {0, 0, 1}, {{5, 0, 150}, {0, 7, 90}}, {0, 0, 0}, 80},
    {"two table axes, A carries C",  {ON_TABLE, ON_TABLE}, {{1, 0, 0}, {0, 0, 1}},  0, {0, 0, 1}, {{0, 0, 100}, {15, -20, 0}}, {200, 150, 75}, 95},
    {"inclined table, B carries C",  {ON_TABLE, ON_TABLE}, {{0, 1, -1}, {0, 0, 1}}, 0, {0, 0, 1}, {{-30, 60, 120}, {10, 10, -5}}, {-50, 20, 40}, 60},
    {"head A, table C",              {ON_HEAD, ON_TABLE},  {{1, 0, 0}, {0, 0, 1}},  -1, {0, 0, 1}, {{0, 0, 210}, {300, 250, 0}}, {300, 250, 80}, 133},
    {"inclined head B, table C",     {ON_HEAD, ON_TABLE},  {{0, 1, 1}, {0, 0, 1}},  -1, {0, 0, 1}, {{2, -3, 170}, {-5, 8, 1}}, {11, -13, 17}, 77},
    {"table A written second, head B", {ON_TABLE, ON_HEAD}, {{1, 0, 0}, {0, 1, 0}}, -1, {0, 0, 1}, {{0, 40, 90}, {0, 0, 140}}, {0, 40, 60}, 100},
    {"a tool along X, table and head", {ON_HEAD, ON_TABLE}, {{0, 1, 0}, {0, 0, 1}}, -1, {1, 0, 0}, {{0, 0, 50}, {10, 20, 30}}, {1, 2, 3}, 45},
};
// clang-format on

machine_record record_of(const machine_case &c)
{
    machine_record m;
    m.id = "case";
    m.name = std::string(c.what);
    m.tool_written = c.tool;
    m.carrier = c.carrier;
    for (int f = 0; f < 2; ++f) {
        m.axes[f].letter.assign(1, f == 0 ? 'P' : 'Q');
        m.axes[f].side = c.sides[f];
        m.axes[f].written = c.axes[f];
        m.axes[f].endless = true;
        m.geometry.point[f] = c.points[f];
    }
    m.geometry.given = true;
    m.geometry.origin = c.origin;
    EXPECT_EQ(complete(m), nullptr) << c.what;
    return m;
}

// The tip in part coordinates by the physical chain: the head axis
// nearer the frame carries the other and the spindle; the table axis
// nearer the frame carries the other and the part. A table axis turns
// the part by minus its angle.
vec3 model_tip(const machine_case &c, const vec3 &position, angle_pair angles)
{
    mat4 head = identity(), table = identity();
    int heads[2], tables[2], h = 0, t = 0; // nearer the frame first
    for (int f = 0; f < 2; ++f) {
        const bool outer = c.sides[0] != c.sides[1] || c.carrier == f;
        int *list = c.sides[f] == ON_HEAD ? heads : tables;
        int &count = c.sides[f] == ON_HEAD ? h : t;
        if (outer && count == 1)
            list[1] = list[0], list[0] = f;
        else
            list[count] = f;
        ++count;
    }
    for (int n = 0; n < h; ++n)
        head = product(head, turn_about(c.axes[heads[n]], c.points[heads[n]], angle(angles, heads[n])));
    for (int n = 0; n < t; ++n)
        table = product(table, turn_about(c.axes[tables[n]], c.points[tables[n]], -angle(angles, tables[n])));
    const double size = std::sqrt(c.tool.i * c.tool.i + c.tool.j * c.tool.j + c.tool.k * c.tool.k);
    const vec3 tip_from_gauge = apply(
        head, {-c.tool.i * c.tool_length / size, -c.tool.j * c.tool_length / size, -c.tool.k * c.tool_length / size});
    const vec3 in_machine = {position.i + tip_from_gauge.i, position.j + tip_from_gauge.j,
                             position.k + tip_from_gauge.k};
    const vec3 part = apply(rigid_inverse(table), in_machine);
    return {part.i - c.origin.i, part.j - c.origin.j, part.k - c.origin.k};
}

TEST(whole_pose, tip_as_the_physical_chain_puts_it_and_back)
{
    std::mt19937 random(19);
    std::uniform_real_distribution<double> angle_of(-200, 200), length_of(-800, 800);
    for (const machine_case &c : MACHINES) {
        const machine_record m = record_of(c);
        const placement p = placement_of(m, false, c.tool_length, nullptr);
        double worst = 0, worst_back = 0;
        for (int n = 0; n < 2000; ++n) {
            const vec3 position = {length_of(random), length_of(random), length_of(random)};
            const angle_pair angles = {angle_of(random), angle_of(random)};
            const vec3 tip = tip_of(m, p, position, angles);
            worst = std::fmax(worst, gap(tip, model_tip(c, position, angles)));
            worst_back = std::fmax(worst_back, gap(position_of(m, p, tip, angles), position));
        }
        EXPECT_LT(worst, 1e-9) << c.what;
        EXPECT_LT(worst_back, 1e-9) << c.what;
    }
}

TEST(whole_pose, the_inverse_direction_and_the_position_give_the_pose_back)
{
    std::mt19937 random(20);
    std::uniform_real_distribution<double> angle_of(-170, 170), length_of(-500, 500);
    for (const machine_case &c : MACHINES) {
        const machine_record m = record_of(c);
        const placement p = placement_of(m, false, c.tool_length, nullptr);
        for (int n = 0; n < 300; ++n) {
            const angle_pair angles = {angle_of(random), angle_of(random)};
            const vec3 position = {length_of(random), length_of(random), length_of(random)};
            const vec3 tip = model_tip(c, position, angles);
            const inverse_answer a = inverse(m, forward(m, angles), angles);
            ASSERT_TRUE(a.status == INVERSE_OK || a.status == INVERSE_POLE) << c.what;
            if (a.status == INVERSE_POLE)
                continue;
            EXPECT_NEAR(a.chosen.first, angles.first, 1e-6) << c.what;
            EXPECT_NEAR(a.chosen.second, angles.second, 1e-6) << c.what;
            EXPECT_LT(gap(position_of(m, p, tip, a.chosen), position), 1e-7) << c.what;
        }
    }
}

machine_record hand_machine(axis_side first_side, vec3 first_axis, vec3 first_point, axis_side second_side,
                            vec3 second_axis, vec3 second_point, int carrier)
{
    const machine_case c = {"by hand",
                            {first_side, second_side},
                            {first_axis, second_axis},
                            carrier,
                            {0, 0, 1},
                            {first_point, second_point},
                            {0, 0, 0},
                            0};
    return record_of(c);
}

TEST(whole_pose, by_hand)
{
    // A trunnion table, its A centre 100 mm above the table, C on it through
    // the machine zero, the part's zero on the table's centre. At A -90 the
    // table has turned the part +90 about X: its zero, 100 below the centre,
    // comes out 100 toward +Y at the centre's height.
    const machine_record trunnion = hand_machine(ON_TABLE, {1, 0, 0}, {0, 0, 100}, ON_TABLE, {0, 0, 1}, {0, 0, 0}, 0);
    const placement flat = placement_of(trunnion, false, 0, nullptr);
    EXPECT_LT(gap(position_of(trunnion, flat, {0, 0, 0}, {-90, 0}), {0, 100, 100}), 1e-12);
    // The part's point (10, 0, 0) turned by C 90 first: to (0, -10, 0) of the
    // table... seen from the machine, C turns the part -90 about Z.
    EXPECT_LT(gap(position_of(trunnion, flat, {10, 0, 0}, {0, 90}), {0, -10, 0}), 1e-12);
    // With a tool of 50 the gauge point stands 50 above the tip.
    const placement tooled = placement_of(trunnion, false, 50, nullptr);
    EXPECT_LT(gap(position_of(trunnion, tooled, {0, 0, 0}, {-90, 0}), {0, 100, 150}), 1e-12);

    // A B head pivoting 150 mm above the gauge point, a tool of 100: at B 90
    // the tool lies along X at the pivot's height, its tip 250 toward -X.
    const machine_record head = hand_machine(ON_HEAD, {0, 1, 0}, {0, 0, 150}, ON_TABLE, {0, 0, 1}, {0, 0, 0}, -1);
    const placement pivot = placement_of(head, false, 100, nullptr);
    EXPECT_LT(gap(tip_of(head, pivot, {500, 0, 300}, {90, 0}), {250, 0, 450}), 1e-12);
    EXPECT_LT(gap(tip_of(head, pivot, {500, 0, 300}, {0, 0}), {500, 0, 200}), 1e-12);
    // An origin moves the part's zero, units scale the machine's lengths.
    const vec3 origin = {1, 2, 3};
    const placement moved = placement_of(head, false, 100, &origin);
    EXPECT_LT(gap(tip_of(head, moved, {500, 0, 300}, {0, 0}), {499, -2, 197}), 1e-12);
    machine_record inch = head;
    inch.geometry.inch = true;
    inch.geometry.point[0] = {0, 0, 10};
    const placement in_mm = placement_of(inch, false, 0, nullptr);
    EXPECT_LT(gap(tip_of(inch, in_mm, {0, 0, 0}, {90, 0}), {-254, 0, 254}), 1e-12);
}

TEST(whole_pose, linear_travel_is_exceeded_by_how_much)
{
    machine_record m = hand_machine(ON_HEAD, {1, 0, 0}, {}, ON_TABLE, {0, 0, 1}, {}, -1);
    m.geometry.linear[0] = {true, -100, 100};
    m.geometry.linear[2] = {true, 0, 500};
    const placement p = placement_of(m, false, 0, nullptr);
    double over[3];
    EXPECT_FALSE(linear_excess(p, {100, 1e9, 0}, over));
    EXPECT_TRUE(linear_excess(p, {-112.5, 0, 501}, over));
    EXPECT_EQ(over[0], -12.5);
    EXPECT_EQ(over[1], 0);
    EXPECT_EQ(over[2], 1);
    EXPECT_TRUE(linear_excess(p, {NAN, 0, 0}, over));
    // In inches the bounds are the millimetres' over 25.4.
    const placement inch = placement_of(m, true, 0, nullptr);
    EXPECT_FALSE(linear_excess(inch, {3.9, 0, 19.6}, over));
    EXPECT_TRUE(linear_excess(inch, {4, 0, 0}, over));
}

// The largest distance by brute force: the tip at many points of the move.
double sampled_deviation(const machine_record &m, const placement &p, const vec3 &m0, angle_pair a0, const vec3 &m1,
                         angle_pair a1, int samples)
{
    const vec3 q0 = tip_of(m, p, m0, a0), q1 = tip_of(m, p, m1, a1);
    const vec3 d = {q1.i - q0.i, q1.j - q0.j, q1.k - q0.k};
    const double square = d.i * d.i + d.j * d.j + d.k * d.k;
    double largest = 0;
    for (int n = 0; n <= samples; ++n) {
        const double t = static_cast<double>(n) / samples;
        const vec3 q = tip_of(m, p, {m0.i + (m1.i - m0.i) * t, m0.j + (m1.j - m0.j) * t, m0.k + (m1.k - m0.k) * t},
                              {a0.first + (a1.first - a0.first) * t, a0.second + (a1.second - a0.second) * t});
        const vec3 r = {q.i - q0.i, q.j - q0.j, q.k - q0.k};
        double s = square > 0 ? (r.i * d.i + r.j * d.j + r.k * d.k) / square : 0;
        s = s < 0 ? 0 : s > 1 ? 1 : s;
        const vec3 off = {r.i - d.i * s, r.j - d.j * s, r.k - d.k * s};
        largest = std::fmax(largest, std::sqrt(off.i * off.i + off.j * off.j + off.k * off.k));
    }
    return largest;
}

TEST(deviation, within_its_bound_of_dense_sampling)
{
    std::mt19937 random(7);
    std::uniform_real_distribution<double> turn(-20, 20), slide(-30, 30), place(-300, 300);
    for (const machine_case &c : MACHINES) {
        const machine_record m = record_of(c);
        const placement p = placement_of(m, false, c.tool_length, nullptr);
        for (int n = 0; n < 50; ++n) {
            // The last moves turn up to 100 degrees at once: the bound on
            // the tip's speed must hold for those too.
            const double wide = n < 40 ? 1 : 5;
            const vec3 m0 = {place(random), place(random), place(random)};
            const vec3 m1 = {m0.i + slide(random), m0.j + slide(random), m0.k + slide(random)};
            const angle_pair a0 = {turn(random) * 4, turn(random) * 4};
            const angle_pair a1 = {a0.first + turn(random) * wide, a0.second + turn(random) * wide};
            const double within = 0.0001;
            const double d = deviation(m, p, pose_at(m, p, m0, a0), pose_at(m, p, m1, a1), within);
            const double dense = sampled_deviation(m, p, m0, a0, m1, a1, 100000);
            EXPECT_NEAR(d, dense, within) << c.what;
        }
    }
}

TEST(deviation, known_answers)
{
    // A table tilting 10 degrees about a line 200 mm from the tip, which
    // stays put on the part: the tip leaves it by the sagitta of the arc.
    const machine_record table = hand_machine(ON_TABLE, {1, 0, 0}, {0, 0, 0}, ON_TABLE, {0, 0, 1}, {0, 0, 0}, 0);
    const placement p = placement_of(table, false, 0, nullptr);
    const vec3 tip = {0, 0, 200};
    const vec3 m0 = position_of(table, p, tip, {0, 0}), m1 = position_of(table, p, tip, {10, 0});
    EXPECT_NEAR(deviation(table, p, pose_at(table, p, m0, {0, 0}), pose_at(table, p, m1, {10, 0}), 1e-6),
                200 * (1 - std::cos(5 * PI / 180)), 1e-6);
    // A head whose pivots lie at the tip turns the tool about it: none.
    const machine_record head = hand_machine(ON_HEAD, {0, 1, 0}, {0, 0, -120}, ON_HEAD, {0, 0, 1}, {0, 0, -120}, 1);
    const placement at_tip = placement_of(head, false, 120, nullptr);
    EXPECT_LT(deviation(head, at_tip, pose_at(head, at_tip, {0, 0, 0}, {0, 0}),
                        pose_at(head, at_tip, {10, 5, -3}, {40, 90}), 1e-6),
              1e-9);
    // The slides alone move the tip straight.
    EXPECT_EQ(deviation(table, p, pose_at(table, p, m0, {30, 40}), pose_at(table, p, m1, {30, 40}), 1e-6), 0);
}

// How many doubles lie between two, in units in the last place.
long ulps_apart(double a, double b)
{
    long long x, y;
    std::memcpy(&x, &a, sizeof x), std::memcpy(&y, &b, sizeof y);
    return static_cast<long>(x > y ? x - y : y - x);
}

TEST(turn_of, quarter_turns_exact_and_the_library_within_two_ulps_elsewhere)
{
    const struct {
        double degrees, s, c;
    } exact[] = {{0, 0, 1},     {90, 1, 0},  {180, 0, -1}, {270, -1, 0}, {-90, -1, 0},
                 {-180, 0, -1}, {360, 0, 1}, {-720, 0, 1}, {450, 1, 0},  {36000090, 1, 0}};
    for (const auto &e : exact) {
        const sin_cos t = turn_of(e.degrees);
        EXPECT_EQ(t.s, e.s) << e.degrees;
        EXPECT_EQ(t.c, e.c) << e.degrees;
    }
    // No -0 of +0, nor +0 of -0: either may end a coordinate written.
    EXPECT_TRUE(std::signbit(turn_of(-0.0).s));
    EXPECT_FALSE(std::signbit(turn_of(0.0).s));
    EXPECT_TRUE(std::isnan(turn_of(NAN).s));
    EXPECT_TRUE(std::isnan(turn_of(INFINITY).c));

    // Against the library's sine and cosine in long double of the angle
    // reduced to within an eighth of a turn, then turned on by quarters.
    constexpr long double LONG_PI = 3.14159265358979323846264338327950288L;
    std::mt19937_64 random(7);
    std::uniform_real_distribution<double> wide(-2000, 2000), narrow(-1e-6, 1e-6);
    for (int n = 0; n < 200000; ++n) {
        // A quarter of them about the eighths, where the reduction hands over.
        const double degrees = n % 4 == 0 ? 45.0 * (n % 97 - 48) + narrow(random) : wide(random);
        const long double r = std::remainder(static_cast<long double>(degrees), 360.0L);
        const long double quarters = std::nearbyint(r / 90);
        const long double x = (r - 90 * quarters) * (LONG_PI / 180);
        long double s = std::sin(x), c = std::cos(x);
        for (int q = (static_cast<int>(quarters) + 4) % 4; q > 0; --q) {
            const long double was = s;
            s = c, c = -was;
        }
        const sin_cos t = turn_of(degrees);
        ASSERT_LE(ulps_apart(t.s, static_cast<double>(s)), 2) << degrees;
        ASSERT_LE(ulps_apart(t.c, static_cast<double>(c)), 2) << degrees;
    }
    // Beyond a billion degrees, the library's own.
    EXPECT_EQ(turn_of(1e12 + 90).s, sin_cos_degrees(1e12 + 90).s);
}

} // namespace
