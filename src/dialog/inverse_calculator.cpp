#include "dialog/dialog.h"

#ifndef TOOLAXIS_VERSION
#define TOOLAXIS_VERSION "0.0.0"
#endif

namespace {

// The calculator's entries; the spherical one turned the other way.
constexpr menu_entry inverse_menu_table[MENU_COUNT] = {
    menu_table[0], menu_table[1], menu_table[2],
    menu_table[3], menu_table[4], menu_table[5],
    menu_table[6], menu_table[7], {cp1251<"Сферические (i,j,k) -> (f,t)">, menu_table[8].scheme},
};
static_assert(fits_the_menu(inverse_menu_table));

constexpr report INVERSE_CALCULATOR = {
    cp1251<"\n toolaxis " TOOLAXIS_VERSION " - расчет углов осей по направлению оси инструмента">,
    cp1251<"\n Расчет углов осей - по заданным i,j,k">,
    inverse_menu_table,
    run_inverse_screen,
};

} // namespace

int run_inverse_calculator()
{
    return run_report(INVERSE_CALCULATOR);
}
