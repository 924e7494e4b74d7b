// The unit a CL file is written in, from its records.
#pragma once

#include <cstdio>

enum units_source { UNITS_UNKNOWN, UNITS_RECORD, UNITS_FEDRAT };

struct cl_units {
    units_source source = UNITS_UNKNOWN;
    bool inch = false;
    // The first FEDRAT/ that names a unit, kept while no UNITS/ is found.
    bool fedrat_found = false, fedrat_inch = false;
};

// Reads the file for the first UNITS/ record, noting the first FEDRAT/
// with a unit on the way; stops at the UNITS/ record. False when the
// file could not be read.
bool scan_units(std::FILE *in, cl_units &units);
