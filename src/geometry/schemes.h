// The eight axis schemes: their texts, axis ranges and tool-axis formulas.
// Pure computation over constant data; nothing of the host.
#pragma once

#include "base/line_format.h"

inline constexpr double PI_APPROX = 3.1415926;
inline constexpr double QUARTER_PI_APPROX = PI_APPROX / 4;
inline constexpr int SCHEME_COUNT = 8;
inline constexpr int SPHERICAL_SCHEME = 8; // the conversion, no machine: no limits

struct direction_cosines {
    double i, j, k;
};

// Angles in degrees, as entered: first field, second field.
using scheme_formula = direction_cosines (*)(double first, double second);

struct axis_limit {
    double lower, upper;
    const char *warning;
};

// Where a rotary axis sits.
enum axis_side { ON_HEAD, ON_TABLE };

struct axis_scheme {
    int number;
    const char *axes[2]; // the axis letters, first field first
    axis_side sides[2];
    // The axis each field turns about at the zero pose, any length: a
    // positive angle turns the tool about it by the right-hand rule.
    direction_cosines turns_about[2];
    int carrier; // with both axes on one side, the field that carries the other; else -1
    const char *heading;
    const char *labels[2];
    line_format formats[2];      // echo of each entered value
    const axis_limit *limits[2]; // null: the field has no range
    scheme_formula formula;
};

double deg_to_rad(double degrees);

// Fails for any value outside the bounds, NaN included.
constexpr bool passes(const axis_limit &limit, double value)
{
    return limit.lower <= value && value <= limit.upper;
}

// Numbered 1 to 8: scheme_table[number - 1].
extern const axis_scheme scheme_table[SCHEME_COUNT];
