// toolaxis post: CL files written as the NC program of a machine, ISO or
// Heidenhain, TCPM on or off, with the angles of the whole path's plan.
#pragma once

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "geometry/kinematics.h"
#include "programs/nc_reader.h"

struct post_options {
    const machine_record *target;
    angle_pair from = {0, 0};
    bool from_given = false;
    double max_step = 5; // degrees a rotary may turn on a feed move before the tool retracts
    double tool_length = 0;
    bool origin_given = false;
    vec3 origin = {};
    int circle = 0;
    bool tcp = false;
    nc_dialect dialect = NC_ISO;
    double tolerance = NAN; // NaN: 0.01 mm, 0.0004 inch
    int decimals = -1;      // -1: 3 in mm, 4 in inch
    int feed = -1;          // FEED_PER_MINUTE, FEED_INVERSE_TIME; -1: inverse time in ISO without TCPM
    double retract = NAN;   // NaN: 50 mm, 2 inch
    std::string program = "1";
    const char *output = nullptr; // null: standard output
    int threads = 1;
};

// Exit statuses as check's: 0 written, 1 a move no pose reaches (nothing
// written), 2 a usage or reading fault (nothing written).
int run_post(const post_options &o, const std::vector<const char *> &files, std::FILE *err);
