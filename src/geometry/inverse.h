// From a tool axis back to the machine's angles: every pair of angles that
// gives the direction, and the one the machine takes. Pure computation,
// nothing of the host, no allocation.
#pragma once

#include "geometry/schemes.h"

// Worst first, as an answer takes the first that applies.
enum inverse_status { INVERSE_ERROR, INVERSE_UNREACHABLE, INVERSE_OUTSIDE, INVERSE_POLE, INVERSE_OK };

// "ok", "pole", "outside", "unreachable", "error".
const char *status_name(inverse_status status);

struct angle_pair {
    double first, second; // degrees, first field first
};

// Within this transverse length of the second axis, the second angle is free.
inline constexpr double POLE_TOLERANCE = 1e-9;
// An angle this far beyond a bound is taken as on it.
inline constexpr double BOUND_TOLERANCE = 1e-5;
// Two branches, at most three turns of each axis inside its travel.
inline constexpr int MAX_SOLUTIONS = 18;

struct inverse_answer {
    inverse_status status;
    direction_cosines direction; // normalised; as given for an error
    angle_pair chosen;           // none for an error or unreachable
    int solution_count;          // solutions inside both ranges, chosen among them
    angle_pair solutions[MAX_SOLUTIONS];
};

struct angle_range {
    double lower, upper;
};

// The scheme's travel of a field; the spherical scheme answers Phi in
// 0...180 and Theta in -180...180.
angle_range answer_range(const axis_scheme &scheme, int field);

// The solution nearest `previous` (|d first| + |d second|) among those
// inside both ranges, or the one that exceeds them least.
inverse_answer inverse(const axis_scheme &scheme, direction_cosines direction, angle_pair previous);

// Whether the listing's own check finds the angle in range; true for a
// field without a range.
bool in_travel(const axis_scheme &scheme, int field, double degrees);
