// toolaxis verify: whether an NC program moves the tool tip along a CL
// file's path with its tool axis, block by block, on a machine. Both
// files stream; what is kept is a window of the path around the point
// the program has reached.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdio>
#include <vector>

#include "geometry/kinematics.h"

struct verify_options {
    const machine_record *target;
    double tool_length = 0; // in the CL file's unit
    bool origin_given = false;
    vec3 origin = {};              // in the CL file's unit
    double tolerance = NAN;        // NaN: 0.01 mm or 0.0004 inch
    double angle_tolerance = 0.01; // degrees
    int dialect = 0;               // DIALECT_FROM_FILE, DIALECT_ISO, DIALECT_HEIDENHAIN
    bool tcp = false;              // the whole program runs with TCPM
    int circle = 0;                // CIRCLE_FROM_FILE, CIRCLE_CW, CIRCLE_CCW
    int threads = 1;               // at work, the caller's among them
    std::size_t batch_lines = 0;   // lines a batch of the program holds; 0: the usual
};

// The CL files are read in order as one path.
int run_verify(const verify_options &options, const std::vector<const char *> &cl_paths, const char *nc_path,
               std::FILE *out, std::FILE *err);
