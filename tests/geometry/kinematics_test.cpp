// The kinematics of any machine: the built-ins against their schemes'
// formulas and the rotation model, random machines against a model of
// their own (rotation matrices, the acting order worked out here from
// sides and carrier), the inverse against a scan-and-bisect solver.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "geometry/kinematics.h"
#include "geometry/model.h"

namespace {

using model::vec;

// Largest difference in any one component, so a limit on it bounds i, j and k separately; it is
// not the Euclidean distance. (0, 0, 1) against (0.002, 0, 0.999) gives 0.002.
double gap(const vec3 &a, const vec3 &b)
{
    return std::fmax(std::fabs(a.i - b.i), std::fmax(std::fabs(a.j - b.j), std::fabs(a.k - b.k)));
}

vec3 of(const vec &v)
{
    return {v.x, v.y, v.z};
}

vec as_vec(const vec3 &v)
{
    return {v.i, v.j, v.k};
}

// Divides by the length with no check for zero, so the vector must have a direction. The written
// axes and tool of a record may have any length, which is why the model passes them through here
// before turning about them.
vec unit(vec v)
{
    const double n = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    return {v.x / n, v.y / n, v.z / n};
}

// Lets loops and the acting order address the pair by axis index: 0 is first, any other value is
// second.
double field(angle_pair p, int f)
{
    return f == 0 ? p.first : p.second;
}

// The tool axis by the convention, worked out here: the axis nearer the
// tool turns it first.
vec model_tool_axis(const machine_record &m, angle_pair angles)
{
    const auto &a = m.axes;
    int first;
    if (a[0].side != a[1].side)
        first = a[0].side == ON_HEAD ? 0 : 1;
    else if (a[0].side == ON_HEAD)
        first = m.carrier == 0 ? 1 : 0; // the carried head axis is nearer the tool
    else
        first = m.carrier; // the carrier table axis is nearer the frame, so the part sees it first
    const int last = 1 - first;
    const vec w =
        model::apply(model::about(unit(as_vec(a[first].written)), field(angles, first)), unit(as_vec(m.tool_written)));
    return model::apply(model::about(unit(as_vec(a[last].written)), field(angles, last)), w);
}

std::vector<double> grid(double low, double high)
{
    std::vector<double> v;
    for (double x = low - 40; x <= high + 40; x += (high - low + 80) / 17)
        v.push_back(x);
    // The even steps would rarely land on the bounds or on quarter turns, where signs flip and
    // poles lie, so these are added outright. 1e-7 sits just beside zero.
    for (double x : {low, high, 0.0, 90.0, -90.0, 180.0, -180.0, 360.0, 1e-7})
        v.push_back(x);
    return v;
}

// The scheme's own formula with the true pi: its degrees are turned into
// radians by PI_APPROX, so the angle is scaled to cancel that.
direction_cosines formula_true_pi(const axis_scheme &s, double first, double second)
{
    constexpr double SCALE = 3.14159265358979323846 / PI_APPROX;
    return s.formula(first * SCALE, second * SCALE);
}

TEST(builtin_machines, forward_is_the_scheme_formula_with_the_true_pi)
{
    for (const machine &entry : machine_table) {
        const machine_record m = builtin_record(entry);
        const axis_scheme &s = scheme_of(entry);
        // The inclined schemes also take cos 45 by PI_APPROX, 4.6e-9 off.
        const double allowed = s.number == 2 || s.number == 4 ? 1e-8 : 1e-12;
        double worst_formula = 0, worst_model = 0;
        for (double first : grid(answer_range(s, 0).lower, answer_range(s, 0).upper))
            for (double second : grid(answer_range(s, 1).lower, answer_range(s, 1).upper)) {
                const vec3 d = forward(m, {first, second});
                worst_formula = std::fmax(worst_formula, gap(d, formula_true_pi(s, first, second)));
                // The model is a second witness: a mistake shared by forward and the scheme
                // formula would still show up against it.
                worst_model = std::fmax(worst_model, gap(d, of(model::spindle(s.number, first, second))));
            }
        EXPECT_LT(worst_formula, allowed) << entry.id;
        EXPECT_LT(worst_model, 1e-12) << entry.id;
    }
}

TEST(builtin_machines, inverse_answers_as_the_scheme_inverse_does)
{
    const angle_pair previous[] = {{0, 0}, {-15, 200}, {10, -300}, {-100, 90}};
    int compared = 0;
    for (const machine &entry : machine_table) {
        const machine_record m = builtin_record(entry);
        const axis_scheme &s = scheme_of(entry);
        for (double first : grid(answer_range(s, 0).lower, answer_range(s, 0).upper))
            for (double second : grid(answer_range(s, 1).lower, answer_range(s, 1).upper))
                for (const angle_pair &p : previous) {
                    // At a tie two poses are equally far from the previous one and rounding alone
                    // would decide which is chosen, so two correct solvers could differ. The odd
                    // offsets move the grid's round angles away from that.
                    const direction_cosines d = s.formula(first + 0.37, second - 0.61); // off the ties
                    const inverse_answer old = inverse(s, d, p), now = inverse(m, d, p);
                    const std::string at = std::string(entry.id) + " at " + std::to_string(first) + ", " +
                                           std::to_string(second) + " after " + std::to_string(p.first) + ", " +
                                           std::to_string(p.second);
                    // Fatal on a mismatch, because the comparisons below only make sense when both
                    // solvers reached the same verdict. An unreachable direction has no pose to
                    // compare, so it is then skipped; a pose outside the travel is still compared.
                    ASSERT_STREQ(status_name(now.status), status_name(old.status)) << at;
                    if (old.status == INVERSE_UNREACHABLE)
                        continue;
                    EXPECT_NEAR(now.chosen.first, old.chosen.first, 1e-5) << at;
                    EXPECT_NEAR(now.chosen.second, old.chosen.second, 1e-5) << at;
                    EXPECT_EQ(now.solution_count, old.solution_count) << at;
                    ++compared;
                }
    }
    std::printf("%d rows answered alike\n", compared);
}

TEST(builtin_machines, exact_at_whole_quarter_turns)
{
    const machine_record m = builtin_record(machine_table[2]); // DMU-125PA
    const vec3 d = forward(m, {0, 90});
    // EXPECT_EQ on doubles is exact here. Going through radians would leave a residue, as the sine
    // of the double nearest pi is about 1.2e-16 and not 0.
    EXPECT_EQ(d.i, 0);
    EXPECT_EQ(d.j, 0);
    EXPECT_EQ(d.k, 1);
    // -0.0 compares equal to 0, so the checks above would let a negative zero through; only the
    // sign bit tells them apart.
    EXPECT_FALSE(std::signbit(d.i) || std::signbit(d.j));
    const vec3 e = forward(m, {-90, 180});
    EXPECT_EQ(e.i, 0);
    EXPECT_EQ(e.j, -1);
    EXPECT_EQ(e.k, 0);
    // Axes at 45 degrees, as written: quarter turns still exact.
    const vec3 b = forward(builtin_record(machine_table[3]), {180, 90});
    EXPECT_EQ(b.i, -1);
    EXPECT_EQ(b.j, 0);
    EXPECT_EQ(b.k, 0);
    EXPECT_FALSE(std::signbit(b.j) || std::signbit(b.k));
    const inverse_answer a = inverse(m, {0, -1, 0}, {0, 0});
    EXPECT_EQ(a.chosen.first, -90);
    // From a previous angle of 0, 180 and -180 are the same position and equally near, so either
    // sign is accepted.
    EXPECT_EQ(std::fabs(a.chosen.second), 180);
    // 1e15 * 360 is exactly representable as a double, so it is still a whole number of turns and
    // has to come out as exactly as 0 does.
    for (double x : {-720.0, -450.0, -270.0, -180.0, -90.0, 0.0, 90.0, 180.0, 270.0, 1e15 * 360}) {
        const sin_cos sc = sin_cos_degrees(x);
        // Together with the next check this leaves a sine of exactly 0 with a cosine of exactly 1
        // or -1, or a sine of exactly 1 or -1.
        EXPECT_EQ(sc.s * sc.s + sc.c * sc.c, 1) << x;
        EXPECT_TRUE(sc.s == 0 || std::fabs(sc.s) == 1) << x;
    }
    // Away from quarter turns the result must equal the library sine of the true-pi radians to the
    // last bit.
    EXPECT_EQ(sin_cos_degrees(30).s, std::sin(3.14159265358979323846 / 6));
}

// A machine drawn at random: axes on the sphere, every side and carrier,
// a tool off the axes, travel limited, wide or endless.
machine_record random_machine(std::mt19937_64 &rng, int kind)
{
    std::normal_distribution<double> normal;
    std::uniform_real_distribution<double> uniform(0, 1);
    const auto direction = [&] {
        // Three independent normal draws favour no direction, unlike three uniform ones, which
        // would crowd towards the corners of a cube. The random length afterwards makes sure
        // nothing relies on unit vectors being written.
        vec3 v = {normal(rng), normal(rng), normal(rng)};
        const double scale = 0.1 + 3 * uniform(rng); // any length
        return vec3{v.i * scale, v.j * scale, v.k * scale};
    };
    machine_record m;
    m.id = "random";
    m.name = "random";
    const axis_side sides[4][2] = {{ON_HEAD, ON_HEAD}, {ON_TABLE, ON_TABLE}, {ON_HEAD, ON_TABLE}, {ON_TABLE, ON_HEAD}};
    for (;;) {
        m.tool_written = kind % 3 == 0 ? vec3{0, 0, 1} : direction();
        for (int f = 0; f < 2; ++f) {
            rotary_axis &a = m.axes[f];
            a.letter.assign(1, f == 0 ? 'P' : 'Q');
            a.side = sides[kind % 4][f];
            a.written = direction();
            // 0 is limited travel, 1 wide, 2 endless. Adding f gives the two axes of one machine
            // different sorts.
            const int travel = (kind / 4 + f) % 3;
            a.endless = travel == 2;
            const double low = -30 - 400 * uniform(rng);
            // A limited range starts between -430 and -30 and is 60 to 560 degrees wide. It can
            // therefore hold no turn of a given angle, exactly one, or two, and the solver has to
            // cope with each.
            a.travel = travel == 0 ? angle_range{low, low + 60 + 500 * uniform(rng)} : angle_range{-99999, 99999};
        }
        m.carrier = sides[kind % 4][0] == sides[kind % 4][1] ? static_cast<int>(kind / 2 % 2) : -1;
        // A null result means the record is sound. A refused draw is repeated with fresh random
        // numbers but the same kind, so the caller still gets the combination asked for.
        if (!complete(m))
            return m;
    }
}

// Every pose of the model giving d, first the angle that acts first by a
// scan and bisection, then the other as a turn about its axis.
std::vector<angle_pair> model_poses(const machine_record &m, const vec3 &d)
{
    // y is the axis that acts first and x the one that acts last. Turning about x cannot change
    // the component along x, so that component depends on the y angle alone. This splits the
    // problem into a search in one unknown and then a plain turn. The direction d must have unit
    // length, as the turned tool does.
    const int yf = m.acting_first, xf = 1 - yf;
    const vec x = unit(as_vec(m.axes[xf].written));
    const auto dot = [](vec a, vec b) { return a.x * b.x + a.y * b.y + a.z * b.z; };
    const vec want = as_vec(d);
    const auto pose = [&](double y_angle) {
        angle_pair p = {0, 0};
        (yf == 0 ? p.first : p.second) = y_angle;
        return p;
    };
    // Zero where the y turn alone gives the tool the wanted component along x. The x angle is left
    // at 0 in the pose, since it has no effect on this value.
    const auto along = [&](double y_angle) { return dot(model_tool_axis(m, pose(y_angle)), x) - dot(want, x); };
    std::vector<double> ys;
    const double step = 0.1;
    for (double lo = -180; lo < 180; lo += step) {
        double a = lo, b = lo + step, fa = along(a), fb = along(b);
        // A root exactly on a sample is taken here, and the product test below then skips the
        // interval. If the root is at b instead, the next interval starts at that same value and
        // takes it, so it is not counted twice.
        if (fa == 0)
            ys.push_back(a);
        if (fa * fb >= 0)
            continue;
        // Eighty halvings of a 0.1 degree interval go far below the spacing of doubles, so the
        // root ends up as exact as the arithmetic allows.
        for (int n = 0; n < 80; ++n) {
            const double mid = (a + b) / 2, fm = along(mid);
            // Keeps the half in which the sign changes. fa has to follow a whenever a moves,
            // because it is the value the next midpoint is compared with.
            if (fm * fa <= 0)
                b = mid;
            else
                a = mid, fa = fm;
        }
        ys.push_back((a + b) / 2);
    }
    std::vector<angle_pair> out;
    for (double y_angle : ys) {
        const vec v = model_tool_axis(m, pose(y_angle));
        // Dropping the part along x leaves the tool and the wanted direction in the plane that x
        // turns, where the angle between them is the x angle.
        const vec vp = {v.x - dot(v, x) * x.x, v.y - dot(v, x) * x.y, v.z - dot(v, x) * x.z};
        const vec dp = {want.x - dot(want, x) * x.x, want.y - dot(want, x) * x.y, want.z - dot(want, x) * x.z};
        const vec c = {vp.y * dp.z - vp.z * dp.y, vp.z * dp.x - vp.x * dp.z, vp.x * dp.y - vp.y * dp.x};
        // The cross product taken along x gives the sine and the dot product the cosine, both
        // scaled by the same lengths, which cancel in atan2. The result is signed and runs from
        // -180 to 180 degrees; whole turns are left to model_nearest.
        const double x_angle = std::atan2(dot(x, c), dot(vp, dp)) * 180 / model::PI;
        angle_pair p;
        (yf == 0 ? p.first : p.second) = y_angle;
        (xf == 0 ? p.first : p.second) = x_angle;
        out.push_back(p);
    }
    return out;
}

// Least |d first| + |d second| over every turn inside the travel; -1 when
// no pose lies inside.
double model_nearest(const machine_record &m, const std::vector<angle_pair> &poses, angle_pair previous)
{
    double best = -1;
    for (const angle_pair &p : poses) {
        double total = 0;
        bool inside = true;
        for (int f = 0; f < 2 && inside; ++f) {
            const rotary_axis &a = m.axes[f];
            const double v = field(p, f), to = field(previous, f);
            if (a.endless) {
                // Rounding picks the whole turn nearest the previous angle without a loop. With v
                // = 90 and to = 3600100 that is 10000 turns, giving 3600090 and a distance of 10.
                total += std::fabs(v + 360 * std::round((to - v) / 360) - to);
                continue;
            }
            double nearest = -1;
            // Starts at the lowest turn inside the travel and steps up to its end. For v = 170 and
            // a travel of -200 to 200, the ceiling of -370 / 360 is -1, so -190 and 170 are tried.
            // If the first turn already exceeds the upper bound, nearest stays -1 and the pose is
            // out.
            for (double t = v + 360 * std::ceil((a.travel.lower - v) / 360); t <= a.travel.upper; t += 360)
                if (nearest < 0 || std::fabs(t - to) < nearest)
                    nearest = std::fabs(t - to);
            inside = nearest >= 0;
            total += nearest;
        }
        // The axes are minimised separately, which is enough because the total is a plain sum and
        // one axis's turn does not restrict the other's.
        if (inside && (best < 0 || total < best))
            best = total;
    }
    return best;
}

TEST(random_machines, forward_agrees_with_the_rotation_model)
{
    std::mt19937_64 rng(13);
    std::uniform_real_distribution<double> angle(-400, 400);
    double worst = 0;
    for (int n = 0; n < 400; ++n) {
        const machine_record m = random_machine(rng, n);
        for (int k = 0; k < 20; ++k) {
            // The angles run past a full turn in both directions, so whole turns are covered as
            // well.
            const angle_pair p = {angle(rng), angle(rng)};
            worst = std::fmax(worst, gap(forward(m, p), of(model_tool_axis(m, p))));
        }
    }
    EXPECT_LT(worst, 1e-13);
}

TEST(random_machines, every_solution_gives_the_direction_and_the_nearest_is_chosen)
{
    std::mt19937_64 rng(7);
    std::uniform_real_distribution<double> angle(-200, 200);
    int checked = 0, outside = 0, unreachable = 0;
    double worst = 0;
    for (int n = 0; n < 240; ++n) {
        const machine_record m = random_machine(rng, n);
        for (int k = 0; k < 12; ++k) {
            // Half the directions are poses of the machine, half anywhere.
            const angle_pair pose = {angle(rng), angle(rng)};
            const vec3 d = k % 2 ? forward(m, pose) : vec3{angle(rng) / 200, angle(rng) / 200, angle(rng) / 200};
            const angle_pair previous = {angle(rng), angle(rng)};
            const inverse_answer a = inverse(m, d, previous);
            const std::vector<angle_pair> poses = model_poses(m, a.direction);
            const std::string at = "machine " + std::to_string(n) + " direction " + std::to_string(k);
            if (a.status == INVERSE_UNREACHABLE) {
                // The scan finds no pose, or one only at the edge.
                for (const angle_pair &p : poses)
                    EXPECT_GT(gap(of(model_tool_axis(m, p)), a.direction), 1e-10) << at;
                ++unreachable;
                continue;
            }
            ASSERT_NE(a.status, INVERSE_ERROR) << at;
            EXPECT_LT(gap(forward(m, a.chosen), a.direction), 1e-12) << at;
            for (int s = 0; s < a.solution_count; ++s) {
                worst = std::fmax(worst, gap(forward(m, a.solutions[s]), a.direction));
                EXPECT_TRUE(in_travel(m, a.solutions[s])) << at;
            }
            const double nearest = model_nearest(m, poses, previous);
            if (nearest < 0) {
                EXPECT_EQ(a.status, INVERSE_OUTSIDE) << at;
                ++outside;
                continue;
            }
            ASSERT_TRUE(a.status == INVERSE_OK || a.status == INVERSE_POLE) << at;
            EXPECT_NEAR(std::fabs(a.chosen.first - previous.first) + std::fabs(a.chosen.second - previous.second),
                        nearest, 1e-6)
                << at;
            ++checked;
        }
    }
    EXPECT_LT(worst, 1e-12);
    EXPECT_GT(checked, 1000);
    std::printf("%d chosen poses met the model; %d outside, %d unreachable\n", checked, outside, unreachable);
}

// The turns a start lists ahead, before the pose before is known, give
// the answer worked out with it, bit for bit, candidates and all; so do
// the poses listed and chosen among once it is known.
TEST(random_machines, turns_listed_ahead_answer_as_those_worked_out)
{
    std::mt19937_64 rng(29);
    std::uniform_real_distribution<double> angle(-400, 400);
    int listed = 0, not_listed = 0;
    // Compares bits, not values: a NaN matches an identical NaN, which == would refuse, and 0.0
    // differs from -0.0, which == would accept.
    const auto same = [](double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; };
    for (int n = 0; n < 300; ++n) {
        const machine_record m = n < 8 ? builtin_record(machine_table[n]) : random_machine(rng, n);
        for (int k = 0; k < 16; ++k) {
            const angle_pair pose = {angle(rng), angle(rng)};
            // k = 15 is the zero vector, which has no direction; k = 3, 7 and 11 use the pose with
            // both angles at zero; the rest come from random poses. The test for 15 has to stand
            // first, as 15 % 4 is also 3.
            const vec3 d = k == 15 ? vec3{0, 0, 0} : k % 4 == 3 ? forward(m, {0, 0}) : forward(m, pose);
            const inverse_start start = inverse_begin(m, d);
            inverse_start worked = start;
            // Clearing the flag on a copy makes inverse_finish work the turns out from the
            // previous pose, while everything else in the start stays the same. A difference can
            // then come only from the listing.
            worked.listed = false;
            (start.listed ? listed : not_listed)++;
            // A previous pose somewhere else, one at the very pose sought, and one that is not a
            // number, where every comparison of distances is false.
            for (const angle_pair previous : {angle_pair{angle(rng), angle(rng)}, pose, angle_pair{NAN, NAN}}) {
                candidate_poses more_ahead, more_worked;
                const inverse_answer a = inverse_finish(m, start, previous, &more_ahead);
                const inverse_answer b = inverse_finish(m, worked, previous, &more_worked);
                const std::string at = "machine " + std::to_string(n) + " direction " + std::to_string(k);
                ASSERT_EQ(a.status, b.status) << at;
                ASSERT_TRUE(same(a.chosen.first, b.chosen.first) && same(a.chosen.second, b.chosen.second)) << at;
                ASSERT_EQ(a.solution_count, b.solution_count) << at;
                for (int s = 0; s < a.solution_count; ++s)
                    ASSERT_TRUE(same(a.solutions[s].first, b.solutions[s].first) &&
                                same(a.solutions[s].second, b.solutions[s].second) &&
                                more_ahead.solution_branch[s] == more_worked.solution_branch[s])
                        << at;
                ASSERT_EQ(more_ahead.outside_count, more_worked.outside_count) << at;
                for (int s = 0; s < more_ahead.outside_count; ++s)
                    ASSERT_TRUE(same(more_ahead.outside[s].first, more_worked.outside[s].first) &&
                                same(more_ahead.outside[s].second, more_worked.outside[s].second))
                        << at;
                // The poses listed, chosen among later, give the same answer.
                angle_pair poses[MAX_SOLUTIONS];
                inverse_status status;
                const int count = inverse_listed(m, start, poses, status);
                // A negative count is the refusal to list, and it must occur exactly when the
                // direction was reached but its turns were not listed ahead. A start that was not
                // reached still gives a count and a status.
                ASSERT_EQ(count < 0, start.reached && !start.listed) << at;
                if (count >= 0) {
                    const int nearest = nearest_pose(poses, count, previous);
                    // With no pose to choose, the answer is NaN in both angles, and the bitwise
                    // comparison below expects the same from inverse_finish.
                    const angle_pair chosen = nearest >= 0 ? poses[nearest] : angle_pair{NAN, NAN};
                    ASSERT_EQ(status, a.status) << at;
                    ASSERT_TRUE(same(chosen.first, a.chosen.first) && same(chosen.second, a.chosen.second)) << at;
                }
            }
        }
    }
    // Both routes must really have been taken among the 4800 starts; otherwise the comparison
    // above would prove nothing about one of them.
    EXPECT_GT(listed, 50);
    EXPECT_GT(not_listed, 50);
}

// One row of the table below. The entry counts from 1, so entry 3 is machine_table[2], which
// leaves 0 free for the nutating head.
struct special_case {
    const char *what;
    int entry; // built-in; 0: the nutating head below
    vec3 d;
    angle_pair previous;
    inverse_status status;
    double first, second; // NaN: not checked
};

// A 45 degree nutating head B on a C table, and an endless C: below the
// horizon is out of its reach.
machine_record nutating_head()
{
    machine_record m;
    // The axis stands 45 degrees from Z, so a tool along Z gets k = (1 + cos B) / 2: 1 at B = 0,
    // 0.5 at 90 and 0 at 180. It never goes negative, and turning C about Z does not change k.
    m.axes[0] = {.letter = "B", .side = ON_HEAD, .written = {0, 1, 1}, .endless = false, .travel = {0, 180}};
    m.axes[1] = {.letter = "C", .side = ON_TABLE, .written = {0, 0, 1}, .endless = true};
    complete(m);
    return m;
}

TEST(kinematics, special_directions)
{
    const double NaN = NAN;
    // At a pole one angle has no effect on the direction, so the previous value is kept, or moved
    // to the nearest bound: 250 becomes 200 in the second row. The rows at 5e-10 and 2e-9 lie on
    // either side of the 1e-9 tolerance. A length of 1e-300 would vanish if squared directly, so
    // it must be scaled first. From 3600100 the endless C goes to 3600000, 100 degrees away, since
    // the next turn, 3600360, is 260 away.
    const special_case cases[] = {
        {"pole keeps the free angle", 3, {0, 0, 1}, {-10, 77}, INVERSE_POLE, 0, 77},
        {"pole, kept angle held to the travel", 7, {0, 0, 1}, {0, 250}, INVERSE_POLE, 0, 200},
        {"pole within 1e-9", 3, {5e-10, 0, 1}, {0, 44}, INVERSE_POLE, 0, 44},
        {"just beyond the pole the angle is solved", 3, {2e-9, 0, 1}, {0, 44}, INVERSE_OK, 0, 90},
        {"A-B head: the pole lies along Y", 1, {0, 1, 0}, {5, 7}, INVERSE_OUTSIDE, -90, 7},
        {"inclined table below the horizon", 2, {0.5, 0, -0.5}, {0, 0}, INVERSE_UNREACHABLE, NaN, NaN},
        {"inclined table, horizon within 1e-9", 2, {0, -1, -5e-10}, {0, 0}, INVERSE_OK, 180, 0},
        {"inclined table, k = 0 is B = 180 exactly", 2, {0, -1, 0}, {0, 0}, INVERSE_OK, 180, 0},
        {"inclined head, spindle down", 4, {0, 0, -1}, {0, 0}, INVERSE_UNREACHABLE, NaN, NaN},
        {"spherical straight down", 9, {0, 0, -1}, {0, 15}, INVERSE_POLE, 180, 15},
        {"DMU-125PA straight down: outside, C kept", 3, {0, 0, -1}, {0, 15}, INVERSE_OUTSIDE, -180, 15},
        {"bound hit exactly", 3, {0, 0.8660254037844386, -0.5}, {0, 0}, INVERSE_OK, -120, 0},
        {"zero vector", 3, {0, 0, 0}, {0, 0}, INVERSE_ERROR, NaN, NaN},
        {"infinite component", 3, {INFINITY, 0, 1}, {0, 0}, INVERSE_ERROR, NaN, NaN},
        {"length 1e-300", 3, {-0.5e-300, 0, 0.8660254037844386e-300}, {0, 0}, INVERSE_OK, -30, 90},
        {"endless C winds on from far", 0, {0, 1, 0}, {90, 3600100}, INVERSE_OK, 180, 3600000},
        {"endless C, nutating head's pole", 0, {0, 0, 1}, {40, -12345.5}, INVERSE_POLE, 0, -12345.5},
        {"nutating head below the horizon", 0, {0, 0.6, -0.8}, {0, 0}, INVERSE_UNREACHABLE, NaN, NaN},
    };
    for (const special_case &c : cases) {
        const machine_record m = c.entry ? builtin_record(machine_table[c.entry - 1]) : nutating_head();
        const inverse_answer a = inverse(m, c.d, c.previous);
        EXPECT_STREQ(status_name(a.status), status_name(c.status)) << c.what;
        if (!std::isnan(c.first)) {
            EXPECT_NEAR(a.chosen.first, c.first, 1e-6) << c.what;
        }
        if (!std::isnan(c.second)) {
            EXPECT_NEAR(a.chosen.second, c.second, 1e-6) << c.what;
        }
    }
}

// A C of +-99,999 degrees: the turn nearest the previous pose, however far
// wound, without listing the 555 turns.
TEST(kinematics, wide_travel_takes_the_nearest_turn)
{
    machine_record m = builtin_record(machine_table[2]);
    m.axes[1].travel = {-99999, 99999};
    const vec3 d = forward(m, {-30, 90});
    for (double wound : {0.0, 50000.0, -99990.0, 99999.0, 1e9}) {
        const inverse_answer a = inverse(m, d, {-30, wound});
        ASSERT_EQ(a.status, INVERSE_OK) << wound;
        // For 50000 the rounding gives 139 turns, so 50130. From 99999 it would give 278 turns and
        // 100170, past the bound, so the last turn inside is expected instead: 90 + 277 * 360 =
        // 99810. The same holds for 1e9.
        const double want = wound >= 99999 ? 99810 : 90 + 360 * std::round((wound - 90) / 360);
        EXPECT_NEAR(a.chosen.second, want, 1e-9) << wound;
        EXPECT_LE(a.solution_count, MAX_SOLUTIONS);
    }
}

TEST(kinematics, sound_records_only)
{
    machine_record m = builtin_record(machine_table[2]);
    // Each copy breaks one rule and leaves the rest of the record sound, so a refusal can be put
    // down to that change. Here the second axis points along the first, only longer: with both
    // turning about one line, most directions could not be reached.
    machine_record parallel = m;
    parallel.axes[1].written = {2, 0, 0};
    EXPECT_NE(complete(parallel), nullptr);
    machine_record idle = m;
    // Turning a tool about its own axis leaves its direction unchanged, so the first axis would do
    // nothing.
    idle.tool_written = {1, 0, 0}; // along A, which turns first
    EXPECT_NE(complete(idle), nullptr);
    machine_record carried = m;
    carried.carrier = 0; // head and table: no carrier
    EXPECT_NE(complete(carried), nullptr);
    machine_record zero = m;
    zero.axes[0].written = {0, 0, 0};
    EXPECT_NE(complete(zero), nullptr);
    // The untouched record passes, which shows that the refusals above come from the changes and
    // not from the record they started from.
    EXPECT_EQ(complete(m), nullptr);
}

} // namespace
