// The nine machines of the menu, in menu order, and the scheme each one
// runs. The menu, the command line and the tests all read this table.
#pragma once

#include "geometry/schemes.h"

inline constexpr int MACHINE_COUNT = 9;

struct machine {
    int entry;           // menu entry, 1 to 9
    const char *id;      // what the command line takes, lower case
    const char *aliases; // further ids, space-separated; may be empty
    const char *name;    // plain ASCII
    int scheme;          // scheme_table[scheme - 1]
};

// clang-format off
inline constexpr machine machine_table[MACHINE_COUNT] = {
    {1, "ma655c5",         "fp14v7 fsqv80kr", "MA655c5, FP14V7, FSQV80KR", 1},
    {2, "dmu-50ev",        "",                "DMU-50eV",                  2},
    {3, "dmu-125pa",       "",                "DMU-125PA",                 3},
    {4, "dmu-125pb",       "",                "DMU-125PB",                 4},
    {5, "dmu-200pb",       "",                "DMU-200PB",                 4},
    {6, "rfp-6k",          "",                "RFP-6K",                    5},
    {7, "nc-1325ip",       "",                "NC-1325IP",                 6},
    {8, "variaxis-630-5x", "",                "Variaxis 630-5x",           7},
    {9, "spherical",       "",                "spherical (Phi, Theta)",    8},
};
// clang-format on

static_assert([] {
    for (int n = 0; n < MACHINE_COUNT; ++n)
        if (machine_table[n].entry != n + 1 || machine_table[n].scheme < 1 || machine_table[n].scheme > SCHEME_COUNT)
            return false;
    return true;
}());

// The entry number ("3") or an id or alias, any case; null when none fits.
const machine *find_machine(const char *text);

inline const axis_scheme &scheme_of(const machine &m)
{
    return scheme_table[m.scheme - 1];
}
