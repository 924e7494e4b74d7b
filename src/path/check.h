// toolaxis check: every move of APT / CL files through the inverse, as a
// batch of toolaxis inverse would take them, or every block of NC
// programs with the angles they write; limits, poles and jumps counted,
// a summary, and optionally a CSV row per move and a plot.
#pragma once

#include <cmath>
#include <cstdio>
#include <vector>

#include "geometry/kinematics.h"

enum { UNITS_FROM_FILE, UNITS_MM, UNITS_INCH };
enum { INPUT_FROM_CONTENT, INPUT_CL, INPUT_NC };
enum { DIALECT_FROM_FILE, DIALECT_ISO, DIALECT_HEIDENHAIN };

struct check_options {
    const machine_record *target;
    angle_pair from;       // the pose before the first move
    bool from_given;       // else a plan chooses the start
    double max_step;       // degrees a rotary axis may turn in one feed move
    int digits;            // CSV numbers; < 0: shortest text that reads back
    const char *csv_path;  // null: no CSV
    const char *plot_path; // null: no plot
    bool progress;         // draw a progress line on standard error
    bool plan;             // choose the poses over the whole path
    // The tip followed too: positions, linear travel, deviation.
    bool positions = false;
    double tool_length = 0; // in the unit worked in
    bool origin_given = false;
    vec3 origin = {};                     // instead of the machine's, in the unit worked in
    int units = 0;                        // UNITS_FROM_FILE, UNITS_MM, UNITS_INCH
    int circle = 0;                       // CIRCLE_FROM_FILE, CIRCLE_CW, CIRCLE_CCW
    double tolerance = NAN;               // NaN: 0.01 mm or 0.0004 inch
    bool tcp = false;                     // the control keeps the tip on the line
    const char *linearize_path = nullptr; // null: no copy with moves split
    int input = INPUT_FROM_CONTENT;       // CL files or NC programs
    int dialect = DIALECT_FROM_FILE;      // of NC programs
    int threads = 1;                      // at work, the caller's among them
    std::size_t batch_size = 0;           // records a batch holds, bytes a piece of a CL file; 0: the usual
    // The CSV's rows as their bytes in memory (record_batch::row_values),
    // no header: for post, on the same machine, read back at once.
    bool raw_rows = false;
};

// Within this many degrees of the pole a path swings the second axis.
inline constexpr double POLE_ZONE = 5;

int run_check(const check_options &options, const std::vector<const char *> &files, std::FILE *out, std::FILE *err);
