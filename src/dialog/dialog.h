// The dialog flow: report header, scheme menu, and the screen each entry
// opens: the calculator's (angles to i, j, k) or the inverse's.
#pragma once

#include "dialog/menu.h"
#include "geometry/schemes.h"

inline constexpr const char *RULE_LINE = "\n#============================================================\n";

// Texts of a pass, the same on both screens.
inline constexpr const char *ANGLES_CAPTION = cp1251<"\n Углы:.........">;
inline constexpr const char *COSINES_CAPTION = cp1251<"\n Направляющие косинусы:.........">;
inline constexpr line_format I_LINE = "\n i=%.5f ";
inline constexpr line_format J_LINE = "\n j=%.5f ";
inline constexpr line_format K_LINE = "\n k=%.5f ";
inline constexpr const char *END_OF_PASS = "\n ";

// Formats value into a line and writes it.
void write_number(const line_format &format, double value);

// What one user function's report shows around its menu.
struct report {
    const char *credit_line, *computation_line;
    const menu_entry (&menu)[MENU_COUNT];
    int (*screen)(const axis_scheme &scheme);
};

// Header, then the menu until the user leaves it, then the closing rule.
int run_report(const report &r);

// One run once the host interface is open; returns 0.
int run_calculator();
int run_inverse_calculator();

// Asks for the scheme's angles until the user leaves; returns 0.
int run_scheme_screen(const axis_scheme &scheme);

// Asks for tool axes (i, j, k) and lists the scheme's angles; returns 0.
int run_inverse_screen(const axis_scheme &scheme);
