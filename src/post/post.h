// toolaxis post: CL files written as the NC program of a machine, ISO or
// Heidenhain, TCPM on or off, with the angles of the whole path's plan.
#pragma once

#include <cmath>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "geometry/kinematics.h"
#include "machines/post_table.h"
#include "programs/nc_reader.h"

// What the command asks: a value not given is the machine file's [post]
// table's, else the default. Lengths given are in the CL file's unit, the
// table's in the machine file's.
struct post_options {
    const machine_record *target;
    const post_table *table = nullptr;
    angle_pair from = {0, 0};
    bool from_given = false;
    double max_step = 5; // degrees a rotary may turn on a feed move before the tool retracts
    bool origin_given = false;
    vec3 origin = {};
    int circle = 0;
    std::optional<double> tool_length;
    std::optional<bool> tcp;
    std::optional<nc_dialect> dialect;     // ISO
    std::optional<bool> inch;              // the program's unit; the CL file's
    std::optional<double> tolerance;       // 0.01 mm, 0.0004 inch
    std::optional<double> angle_tolerance; // 0.01 degrees
    std::optional<int> decimals;           // 3 in mm, 4 in inch
    std::optional<int> feed;               // FEED_PER_MINUTE, FEED_INVERSE_TIME; inverse time in ISO without TCPM
    std::optional<double> retract;         // 50 mm, 2 inch
    std::optional<std::string> program;    // 1
    const char *output = nullptr;          // null: standard output
    int threads = 1;
};

// Exit statuses as check's: 0 written, 1 a move no pose reaches (nothing
// written), 2 a usage or reading fault (nothing written). out: the
// program where no output file is named, else the summary, which then
// goes to err.
int run_post(const post_options &o, const std::vector<const char *> &files, std::FILE *out, std::FILE *err);
