// Pieces of the listing the scenarios expect, written out by hand.
#pragma once

#include <string>
#include <vector>

#include "fake_host/fake_host.h"

#include "fake_host/win1251.h"

// Begins and ends with a newline, so a heading set between two of them gets lines of its own. The
// fake host compares each write with these same bytes followed by "$$" to recognise the closing
// text.
inline const std::string RULE = "\n#============================================================\n";
inline const std::string CLOSING = RULE + "$$";
// Equals the default release in fake_script. The two must change together, or scenarios that leave
// the release alone stop matching.
inline const std::string RELEASE = "V18.0.4.2";

// The report header; the credit and computation lines are the calculator's
// unless given.
inline std::string header(const std::string &release = RELEASE,
                          const char *credit = "toolaxis " TOOLAXIS_VERSION
                                               " - расчет направляющих косинусов оси инструмента",
                          const char *computation = "Расчет i,j,k - по заданным углам A,B,C")
{
    return to_1251("\n Релиз Unigraphics - ") + release + " " + to_1251("\n Дата: ") + "DATE\n " +
           "\n#============================================================" + to_1251("\n ") + to_1251(credit) +
           to_1251("\n ") + to_1251(computation) + RULE;
}

inline std::string screen(const char *heading)
{
    return RULE + to_1251(heading) + RULE;
}

inline std::string warning(const char *text)
{
    return to_1251(std::string("\n\t\t!Warning! Лимит оси ") + text);
}

// The headings of schemes 1 to 7, the same on both user functions' screens.
inline const char *const H1 = "\t\tMA655c5,ФП14V7,FSQV80KR - оси A,B (голова)";
inline const char *const H2 = "\t\tDMU-50eV оси B(стол),C(стол)";
inline const char *const H3 = "\t\tDMU-125PA оси A(голова),C(стол)";
inline const char *const H4 = "\t\tDMU-125P и DMU-200P оси B(голова),C(стол)";
inline const char *const H5 = "\t\tRFP-6K оси A(голова),C(голова)";
inline const char *const H6 = "\t\tNC-1325IP оси B(голова),C(голова)";
inline const char *const H7 = "\t\tVariaxis 630-5x оси A(стол),C(стол)";

inline fake_script menu_then_values(std::vector<int> menu, std::vector<value_reply> values)
{
    // The host codes, release and failure message keep their defaults. Once the answers given here
    // are used up, the fake answers Cancel, so a script need not spell out the way back to the
    // menu and out of it.
    fake_script s;
    s.menu = std::move(menu);
    s.values = std::move(values);
    return s;
}
