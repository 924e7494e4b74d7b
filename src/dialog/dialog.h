// The dialog flow: report header, scheme menu, scheme screen.
#pragma once

#include "geometry/schemes.h"

inline constexpr const char *RULE_LINE = "\n#============================================================\n";

// One run once the host interface is open; returns 0.
int run_calculator();

// Asks for the scheme's angles until the user leaves; returns 0.
int run_scheme_screen(const axis_scheme &scheme);
