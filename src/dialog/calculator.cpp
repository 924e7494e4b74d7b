#include "dialog/dialog.h"

#ifndef TOOLAXIS_VERSION
#define TOOLAXIS_VERSION "0.0.0"
#endif

namespace {

constexpr report CALCULATOR = {
    cp1251<"\n toolaxis " TOOLAXIS_VERSION " - расчет направляющих косинусов оси инструмента">,
    cp1251<"\n Расчет i,j,k - по заданным углам A,B,C">,
    menu_table,
    run_scheme_screen,
};

} // namespace

int run_calculator()
{
    return run_report(CALCULATOR);
}
