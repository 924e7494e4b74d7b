// What a machine is: two rotary axes, each in the head or the table, and
// the tool axis at the zero pose. The built-in machines and the machine
// files both become this record; one forward and one inverse serve every
// machine, with the true pi and sines and cosines of whole degrees exact.
// Pure computation; forward and inverse allocate nothing.
//
// Convention: a positive angle turns the tool relative to the part by the
// right-hand rule about its axis, head or table alike. The tool axis in
// part coordinates is d = R(x, angle x) R(y, angle y) tool, y being the
// axis that acts first (two head axes: the carried one; two table axes:
// the carrier; one of each: the head's). x is free at a pole.
#pragma once

#include <string>

#include "geometry/inverse.h"
#include "geometry/machines.h"

using vec3 = direction_cosines;

struct rotary_axis {
    std::string letter; // the column's name
    axis_side side;
    vec3 written;       // as the table or the file gives it
    vec3 axis;          // of unit length
    vec3 exact;         // as written but scaled by a power of two, and
    double square;      // its squared length: simple axes turn exactly
    bool endless;       // no travel: turns without end
    angle_range travel; // inclusive, degrees; unused when endless
    double speed = 0;   // degrees per minute at most; 0: not given
};

// A machine: what it is called and where it was read, its two axes in the
// order written (first and second field), and what follows from them.
// Where the axes lie and how far the slides go, in `inch` or mm: what a
// machine file may add. Without it the axes pass through the machine zero.
struct linear_travel {
    bool bounded = false; // else no limit
    double lower = 0, upper = 0;
};
struct machine_geometry {
    bool given = false; // any point, origin or [linear] key written
    bool inch = false;
    vec3 origin = {0, 0, 0}; // the part's zero at the zero pose, machine coordinates
    vec3 point[2] = {};      // on each axis at the zero pose: machine coordinates
                             // for a table axis, from the gauge point for a head's
    linear_travel linear[3]; // X, Y, Z
    double speed[3] = {};    // X, Y, Z: the unit per minute at most; 0: not given
};

struct machine_record {
    std::string id, name;
    std::string file; // where it was read; empty: built in
    int entry = 0;    // menu entry of a built-in, else 0
    vec3 tool_written = {0, 0, 1}, tool = {0, 0, 1};
    rotary_axis axes[2];
    int carrier = -1;          // 0 or 1 when both axes are on one side
    bool answers_only = false; // the travels bound the answers, not a machine
    int acting_first = 0;      // the field of y; the other field is x
    // For the inverse, filled with the rest by complete(): y.tool, x.y,
    // |x cross y|^2, |y cross tool|^2, and the degrees about y from the
    // tool to x.
    double y_tool = 0, x_y = 0, across_x_y = 0, across_y_tool = 0;
    double x_from_tool = 0;
    machine_geometry geometry;
};

// The built-in machine of a menu entry, as a record.
machine_record builtin_record(const machine &m);

// Fills acting_first and the unit vectors from what is written. Returns
// null when the record is sound, else what is wrong with it.
const char *complete(machine_record &m);

// Sine and cosine of whole degrees, reduced in degrees: exact 0 and 1 at
// multiples of 90.
struct sin_cos {
    double s, c;
};
sin_cos sin_cos_degrees(double degrees);

// The tool axis at these angles; NaN for non-finite angles.
vec3 forward(const machine_record &m, angle_pair angles);

// Whether each angle lies within its travel (an endless axis always does).
bool in_travel(const machine_record &m, angle_pair angles);

// Turns of a limited axis listed for one angle: all of a travel of up to
// two turns, else the three nearest the previous pose.
inline constexpr int LISTED_TURNS = 3;

// What a choice over the whole path needs beyond the answer: whether the x
// angle is free (a pole); with no solution inside, every pose that exceeds
// the travel least; each pose's branch, and the branches' own angles in
// degrees, which are the same whatever turns were listed.
inline constexpr int OUTSIDE_CANDIDATES = 8;
struct candidate_poses {
    bool pole;
    int outside_count;
    angle_pair outside[OUTSIDE_CANDIDATES];
    double branch_angles[2][2]; // [branch][field]
    unsigned char solution_branch[MAX_SOLUTIONS], outside_branch[OUTSIDE_CANDIDATES];
};
// Every solution inside the travel, the one nearest `previous`, or the
// least excess; as the per-scheme inverse answers it. An endless axis
// takes the turn nearest `previous`; a wide travel lists the three turns
// nearest `previous` rather than all.
inverse_answer inverse(const machine_record &m, vec3 direction, angle_pair previous, candidate_poses *more = nullptr);

// The inverse in two parts: what depends on the direction alone (the
// costly part, which other threads may work out ahead), then the choice
// by the pose before. inverse() is the one after the other.
struct inverse_start {
    vec3 direction;      // normalised; as given when it has no length
    bool error, reached; // no direction; a direction the machine reaches
    double angle[2][2];  // the two branches, [branch][field]; on a pole x is noise
    bool pole, meet;     // x is free; the branches may give the same pose
    // The turns each branch's angles may take, when they do not hang on
    // the pose before (no pole, no endless axis, no more than listed).
    bool listed;
    struct turn_list {
        double value[LISTED_TURNS];
        int count;
        bool inside;
    } turns[2][2]; // [branch][field]
};
inverse_start inverse_begin(const machine_record &m, vec3 direction);
inverse_answer inverse_finish(const machine_record &m, const inverse_start &start, angle_pair previous,
                              candidate_poses *more = nullptr);
// What inverse_finish chooses among, when a start lists its turns: up to
// MAX_SOLUTIONS poses written, and the status (ok, outside; error or
// unreachable with none). -1 when the choice hangs on the pose before.
int inverse_listed(const machine_record &m, const inverse_start &start, angle_pair *poses, inverse_status &status);
// The choice: the first of the poses nearest `previous`; -1 for none.
int nearest_pose(const angle_pair *poses, int count, angle_pair previous);

// The pose that continues `previous` most smoothly, travel ignored; NaN
// for an error or an unreachable direction.
angle_pair nearest_unlimited(const machine_record &m, vec3 direction, angle_pair previous);

// The direction along which the x angle is free (and its opposite).
vec3 pole_axis(const machine_record &m);

// The answer range of a field: its travel, or no bound for an endless axis.
angle_range answer_range(const machine_record &m, int field);

// Vector helpers, inline: the path's followers call them millions of times.
inline double dot(const vec3 &a, const vec3 &b)
{
    return a.i * b.i + a.j * b.j + a.k * b.k;
}
inline vec3 cross(const vec3 &a, const vec3 &b)
{
    return {a.j * b.k - a.k * b.j, a.k * b.i - a.i * b.k, a.i * b.j - a.j * b.i};
}
// Degrees between two unit vectors, accurate near 0 and 180.
double degrees_between(const vec3 &a, const vec3 &b);
// How near, in degrees, the great-circle arc from a to b (unit vectors)
// passes the pole line, either way along it.
double arc_to_pole(const vec3 &a, const vec3 &b, const vec3 &pole);
