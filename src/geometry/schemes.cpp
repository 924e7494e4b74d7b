#include "geometry/schemes.h"

#include <cmath>

#include "base/cp1251.h"

double deg_to_rad(double degrees)
{
    return degrees * PI_APPROX / 180;
}

namespace {

struct sin_cos {
    double s, c;
};

sin_cos angle(double degrees)
{
    const double radians = deg_to_rad(degrees);
    return {std::sin(radians), std::cos(radians)};
}

// Scheme 1: A and B both in the head.
direction_cosines head_a_head_b(double a_deg, double b_deg)
{
    const sin_cos a = angle(a_deg), b = angle(b_deg);
    return {b.s * a.c, -(a.s), b.c * a.c};
}

// Scheme 2: B table tilting about an axis at 45 degrees, C table.
direction_cosines inclined_table_b_table_c(double b_deg, double c_deg)
{
    const sin_cos b = angle(b_deg), c = angle(c_deg);
    const double h = (b.c + 1) * 0.5;
    const double s = b.s * std::cos(QUARTER_PI_APPROX);
    return {c.s * h + (c.c * s - c.s * b.c), c.s * s + (c.c * b.c - c.c * h), (b.c + 1) / 2};
}

// Schemes 3 and 7: A in the head or the table, C in the table.
direction_cosines a_table_c(double a_deg, double c_deg)
{
    const sin_cos a = angle(a_deg), c = angle(c_deg);
    return {c.s * a.s, c.c * (-(a.s)), a.c};
}

// Scheme 4: B head nutating about an axis at 45 degrees, C table.
direction_cosines inclined_head_b_table_c(double b_deg, double c_deg)
{
    const sin_cos b = angle(b_deg), c = angle(c_deg);
    const double h = (b.c + 1) * 0.5;
    const double s = b.s * std::cos(QUARTER_PI_APPROX);
    return {(c.s * b.c + c.c * s) - c.s * h, c.s * s + (c.c * h - c.c * b.c), (b.c + 1) / 2};
}

// Scheme 5: A and C both in the head.
direction_cosines head_a_head_c(double a_deg, double c_deg)
{
    const sin_cos a = angle(a_deg), c = angle(c_deg);
    return {c.s * (-(a.s)), c.c * a.s, a.c};
}

// Scheme 6, B and C in the head, and scheme 8, spherical (Phi, Theta).
direction_cosines tilt_then_turn(double tilt_deg, double turn_deg)
{
    const sin_cos tilt = angle(tilt_deg), turn = angle(turn_deg);
    return {turn.c * tilt.s, turn.s * tilt.s, tilt.c};
}

// clang-format off
constexpr axis_limit A_21_5 = {-21.5, 21.5, cp1251<"\n\t\t!Warning! Лимит оси A =-21.5..21.5    для - ФП-14V7, MA665C5">};
constexpr axis_limit B_21_5 = {-21.5, 21.5, cp1251<"\n\t\t!Warning! Лимит оси B =-21.5..21.5    для - ФП-14V7, MA665C5">};
constexpr axis_limit B_0_180 = {0, 180, cp1251<"\n\t\t!Warning! Лимит оси B = 0...180">};
constexpr axis_limit C_360 = {-360, 360, cp1251<"\n\t\t!Warning! Лимит оси C = -360...360">};
constexpr axis_limit A_120_10 = {-120, 10, cp1251<"\n\t\t!Warning! Лимит оси A = -120...10">};
constexpr axis_limit A_30 = {-30, 30, cp1251<"\n\t\t!Warning! Лимит оси A = -30...30">};
constexpr axis_limit C_270 = {-270, 270, cp1251<"\n\t\t!Warning! Лимит оси C = -270...270">};
constexpr axis_limit B_105 = {-105, 105, cp1251<"\n\t\t!Warning! Лимит оси B = -105...105">};
constexpr axis_limit C_200 = {-200, 200, cp1251<"\n\t\t!Warning! Лимит оси C = -200...200">};
constexpr axis_limit A_120_30 = {-120, 30, cp1251<"\n\t\t!Warning! Лимит оси A = -120...30">};

constexpr direction_cosines X = {1, 0, 0}, MINUS_X = {-1, 0, 0}, Y = {0, 1, 0}, Z = {0, 0, 1};
constexpr direction_cosines HEAD_45 = {0, 1, 1}, TABLE_45 = {0, 1, -1}; // in the YZ plane

constexpr const char *LABEL_A = "angle A=", *LABEL_B = "angle B=", *LABEL_C = "angle C=";
constexpr line_format ECHO_A = "\n A= %.3f ", ECHO_B = "\n B= %.3f ", ECHO_C = "\n C= %.3f ";

} // namespace

constexpr axis_scheme scheme_table[SCHEME_COUNT] = {
    {1, {"A", "B"}, {ON_HEAD, ON_HEAD}, {X, Y}, 1,
     cp1251<"\t\tMA655c5,ФП14V7,FSQV80KR - оси A,B (голова)">,
     {LABEL_A, LABEL_B}, {ECHO_A, ECHO_B}, {&A_21_5, &B_21_5}, head_a_head_b},
    {2, {"B", "C"}, {ON_TABLE, ON_TABLE}, {TABLE_45, Z}, 0,
     cp1251<"\t\tDMU-50eV оси B(стол),C(стол)">,
     {LABEL_B, LABEL_C}, {ECHO_B, ECHO_C}, {&B_0_180, &C_360}, inclined_table_b_table_c},
    {3, {"A", "C"}, {ON_HEAD, ON_TABLE}, {X, Z}, -1,
     cp1251<"\t\tDMU-125PA оси A(голова),C(стол)">,
     {LABEL_A, LABEL_C}, {ECHO_A, ECHO_C}, {&A_120_10, &C_360}, a_table_c},
    {4, {"B", "C"}, {ON_HEAD, ON_TABLE}, {HEAD_45, Z}, -1,
     cp1251<"\t\tDMU-125P и DMU-200P оси B(голова),C(стол)">,
     {LABEL_B, LABEL_C}, {ECHO_B, ECHO_C}, {&B_0_180, &C_360}, inclined_head_b_table_c},
    {5, {"A", "C"}, {ON_HEAD, ON_HEAD}, {MINUS_X, Z}, 1,
     cp1251<"\t\tRFP-6K оси A(голова),C(голова)">,
     {LABEL_A, LABEL_C}, {ECHO_A, ECHO_C}, {&A_30, &C_270}, head_a_head_c},
    {6, {"B", "C"}, {ON_HEAD, ON_HEAD}, {Y, Z}, 1,
     cp1251<"\t\tNC-1325IP оси B(голова),C(голова)">,
     {LABEL_B, LABEL_C}, {ECHO_B, ECHO_C}, {&B_105, &C_200}, tilt_then_turn},
    {7, {"A", "C"}, {ON_TABLE, ON_TABLE}, {X, Z}, 0,
     cp1251<"\t\tVariaxis 630-5x оси A(стол),C(стол)">,
     {LABEL_A, LABEL_C}, {ECHO_A, ECHO_C}, {&A_120_30, &C_360}, a_table_c},
    {8, {"Phi", "Theta"}, {ON_HEAD, ON_HEAD}, {Y, Z}, 1,
     cp1251<"\t\tПеревод: Сферические координаты -> (i,j,k)">,
     {cp1251<"\"Фи\" Phi=">, cp1251<"\"Тета\" Theta=">},
     {"\n Phi= %.3f ", "\n Theta= %.3f "}, {nullptr, nullptr}, tilt_then_turn},
};
// clang-format on

// The value dialog takes labels in 16-byte slots, terminator included.
static_assert([] {
    for (const axis_scheme &scheme : scheme_table)
        for (const char *label : scheme.labels)
            if (text_length(label) >= 16)
                return false;
    return true;
}());
static_assert([] {
    for (int n = 0; n < SCHEME_COUNT; ++n)
        if (scheme_table[n].number != n + 1)
            return false;
    return true;
}());
