// The scheme menu: nine entries, each a text and the scheme it opens.
#pragma once

#include "base/cp1251.h"
#include "geometry/machines.h"
#include "host/calls/host_calls.h"

struct menu_entry {
    const char *text;
    int scheme;
};

inline constexpr int MENU_COUNT = MACHINE_COUNT;

// Which scheme an entry opens is the machine table's; the texts are the menu's.
// clang-format off
inline constexpr menu_entry menu_table[MENU_COUNT] = {
    {cp1251<"MA655c5,ФП14V7,FSQV80KR - оси A,B">,   machine_table[0].scheme},
    {cp1251<"DMU-50eV оси B(стол),C(стол)">,        machine_table[1].scheme},
    {cp1251<"DMU-125PA оси A(голова),C(стол)">,     machine_table[2].scheme},
    {cp1251<"DMU-125PB оси B(голова),C(стол)">,     machine_table[3].scheme},
    {cp1251<"DMU-200PB оси B(голова),C(стол)">,     machine_table[4].scheme},
    {cp1251<"RFP-6K оси A(голова),C(голова)">,      machine_table[5].scheme},
    {cp1251<"NC-1325IP оси B(голова),C(голова)">,   machine_table[6].scheme},
    {cp1251<"Variaxis 630-5x оси A(стол),C(стол)">, machine_table[7].scheme},
    {cp1251<"Сферические (r,f,t) -> (i,j,k)">,      machine_table[8].scheme},
};
// clang-format on

// Every text fits its slot with its terminator; every scheme exists.
constexpr bool fits_the_menu(const menu_entry (&menu)[MENU_COUNT])
{
    for (const menu_entry &entry : menu)
        if (text_length(entry.text) >= MENU_SLOT || entry.scheme < 1 || entry.scheme > SCHEME_COUNT)
            return false;
    return true;
}
static_assert(fits_the_menu(menu_table));
