// toolaxis check: every move of APT / CL files through the inverse, as a
// batch of toolaxis inverse would take them, with limits, poles and jumps
// counted, a summary, and optionally a CSV row per move and a plot.
#pragma once

#include <cstdio>
#include <vector>

#include "geometry/kinematics.h"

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
};

// Within this many degrees of the pole a path swings the second axis.
inline constexpr double POLE_ZONE = 5;

int run_check(const check_options &options, const std::vector<const char *> &files, std::FILE *out,
              std::FILE *err);
