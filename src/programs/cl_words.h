// The words of CL records other than moves, which post and check both read:
// a record's fields, and what FEDRAT/ and SPINDL/ set.
#pragma once

#include <string_view>
#include <vector>

// The words after a record's slash, split at commas and trimmed.
std::vector<std::string_view> cl_fields(std::string_view arguments);
// A field's number, NaN where it is none.
double cl_number(std::string_view field);

// FEDRAT/: its number, the last given (NaN for none), and whether it is
// per revolution (MMPR, IPR: 1; MMPM, IPM: 0; neither: -1, as before).
struct cl_fedrat {
    double value;
    int per_revolution;
};
cl_fedrat read_fedrat(std::string_view arguments);

// SPINDL/: OFF; ON at the speed in force; or a speed (RPM, then the
// number, or the number alone; NaN for none) and its sense (CCLW, else
// clockwise).
struct cl_spindl {
    bool off, on;
    double rpm;
    bool clockwise;
};
cl_spindl read_spindl(std::string_view arguments);
