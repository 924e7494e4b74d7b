// The formulas against a model built from rotation matrices of each
// machine's axes, with the true pi, and the scheme data against the
// machines' ranges.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <string>

#include "fake_host/win1251.h"
#include "geometry/model.h"
#include "geometry/schemes.h"

namespace {

TEST(formulas, agree_with_the_rotation_model_over_a_grid)
{
    const double irregular[] = {-721.3, -123.4, -21.5, -0.001, 7.3, 33.3, 89.99, 181.7, 1234.5};
    std::vector<double> angles(std::begin(irregular), std::end(irregular));
    for (int a = -360; a <= 360; a += 15)
        angles.push_back(a);
    for (const axis_scheme &scheme : scheme_table)
        for (double first : angles)
            for (double second : angles) {
                const direction_cosines got = scheme.formula(first, second);
                const model::vec want = model::spindle(scheme.number, first, second);
                const std::string where = "scheme " + std::to_string(scheme.number) + " at " + std::to_string(first) +
                                          ", " + std::to_string(second);
                // PI_APPROX moves results in the eighth decimal, no more.
                EXPECT_NEAR(got.i, want.x, 1e-6) << where;
                EXPECT_NEAR(got.j, want.y, 1e-6) << where;
                EXPECT_NEAR(got.k, want.z, 1e-6) << where;
            }
}

struct printed_case {
    int scheme;
    double first, second;
    const char *text; // "%.5f %.5f %.5f"
};

// Comparing text rather than numbers also pins the sign of zero: "-0.00000" and "0.00000" are
// equal as doubles but not in a listing. Reordering a formula's products or signs can change it.
TEST(formulas, print_the_known_cases)
{
    const printed_case cases[] = {
        {2, 90, 0, "0.70711 -0.50000 0.50000"},   {4, 90, 0, "0.70711 0.50000 0.50000"},
        {2, 180, 0, "0.00000 -1.00000 0.00000"},  {4, 180, 0, "0.00000 1.00000 0.00000"},
        {4, 180, 90, "-1.00000 0.00000 0.00000"}, {3, -30, 90, "-0.50000 0.00000 0.86603"},
        {8, 90, 90, "0.00000 1.00000 0.00000"},   {1, 0, 0, "0.00000 -0.00000 1.00000"},
        {2, 0, 0, "0.00000 0.00000 1.00000"},     {3, 0, 0, "0.00000 -0.00000 1.00000"},
        {4, 0, 0, "0.00000 0.00000 1.00000"},     {5, 0, 0, "-0.00000 0.00000 1.00000"},
        {6, 0, 0, "0.00000 0.00000 1.00000"},     {7, 0, 0, "0.00000 -0.00000 1.00000"},
        {8, 0, 0, "0.00000 0.00000 1.00000"},
    };
    for (const printed_case &c : cases) {
        // Scheme numbers start at 1 and the table at 0; this indexing needs the table kept in
        // order of number.
        const direction_cosines d = scheme_table[c.scheme - 1].formula(c.first, c.second);
        char text[64];
        std::snprintf(text, sizeof text, "%.5f %.5f %.5f", d.i, d.j, d.k);
        EXPECT_STREQ(text, c.text) << "scheme " << c.scheme << " at " << c.first << ", " << c.second;
    }
}

// The exact comparisons fail if the constant is replaced by a more precise pi, even though the
// grid test above would still pass.
TEST(formulas, carry_the_approximate_pi)
{
    EXPECT_EQ(deg_to_rad(180), 3.1415926);
    EXPECT_EQ(deg_to_rad(-90), -3.1415926 * 90 / 180);
    // With the true pi both would be within 1e-16 of zero.
    EXPECT_NEAR(scheme_table[2].formula(-30, 90).j, 1.3397e-8, 1e-12);
    // Half of 3.1415926 is 2.6795e-8 short of a right angle, so its cosine is that much instead of
    // 0. In the scheme 3 case the sine of 30 degrees halves it to 1.3397e-8.
    EXPECT_NEAR(scheme_table[7].formula(90, 90).k, 2.6795e-8, 1e-12);
    // The inclined schemes use the cosine of PI_APPROX / 4, not sqrt(0.5).
    EXPECT_EQ(scheme_table[3].formula(90, 0).i, std::sin(3.1415926 / 2) * std::cos(3.1415926 / 4));
}

// Index 0 of each array belongs to the first angle and index 1 to the second, as in the scheme's
// limits.
struct range_case {
    int scheme;
    double lower[2], upper[2];
    const char *warning[2]; // after "\n\t\t!Warning! Лимит оси "
};

TEST(scheme_table, holds_each_machines_ranges_and_warnings)
{
    const range_case cases[] = {
        {1,
         {-21.5, -21.5},
         {21.5, 21.5},
         {"A =-21.5..21.5    для - ФП-14V7, MA665C5", "B =-21.5..21.5    для - ФП-14V7, MA665C5"}},
        {2, {0, -360}, {180, 360}, {"B = 0...180", "C = -360...360"}},
        {3, {-120, -360}, {10, 360}, {"A = -120...10", "C = -360...360"}},
        {4, {0, -360}, {180, 360}, {"B = 0...180", "C = -360...360"}},
        {5, {-30, -270}, {30, 270}, {"A = -30...30", "C = -270...270"}},
        {6, {-105, -200}, {105, 200}, {"B = -105...105", "C = -200...200"}},
        {7, {-120, -360}, {30, 360}, {"A = -120...30", "C = -360...360"}},
    };
    const double inf = std::numeric_limits<double>::infinity();
    for (const range_case &c : cases) {
        const axis_scheme &scheme = scheme_table[c.scheme - 1];
        EXPECT_EQ(scheme.number, c.scheme);
        for (int field = 0; field < 2; ++field) {
            const axis_limit *limit = scheme.limits[field];
            ASSERT_NE(limit, nullptr) << c.scheme;
            const double lo = c.lower[field], hi = c.upper[field];
            EXPECT_TRUE(passes(*limit, lo) && passes(*limit, hi) && passes(*limit, (lo + hi) / 2)) << c.scheme;
            EXPECT_FALSE(passes(*limit, std::nextafter(lo, -inf))) << c.scheme;
            EXPECT_FALSE(passes(*limit, std::nextafter(hi, inf))) << c.scheme;
            EXPECT_FALSE(passes(*limit, std::numeric_limits<double>::quiet_NaN())) << c.scheme;
            EXPECT_EQ(limit->warning, to_1251(std::string("\n\t\t!Warning! Лимит оси ") + c.warning[field]))
                << c.scheme;
        }
    }
    EXPECT_EQ(scheme_table[7].limits[0], nullptr);
    EXPECT_EQ(scheme_table[7].limits[1], nullptr);
}

} // namespace
