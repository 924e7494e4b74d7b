// Pieces of the listing the scenarios expect, written out by hand.
#pragma once

#include <string>

#include "fake_host/win1251.h"

inline const std::string RULE = "\n#============================================================\n";
inline const std::string CLOSING = RULE + "$$";
inline const std::string RELEASE = "V18.0.4.2";

// The report header; the credit and computation lines are the calculator's
// unless given.
inline std::string header(const std::string &release = RELEASE,
                          const char *credit = "toolaxis " TOOLAXIS_VERSION
                                               " - расчет направляющих косинусов оси инструмента",
                          const char *computation = "Расчет i,j,k - по заданным углам A,B,C")
{
    return to_1251("\n Релиз Unigraphics - ") + release + " " + to_1251("\n Дата: ") + "DATE\n " +
           "\n#============================================================" + to_1251("\n ") +
           to_1251(credit) + to_1251("\n ") + to_1251(computation) + RULE;
}

inline std::string screen(const char *heading)
{
    return RULE + to_1251(heading) + RULE;
}

inline std::string warning(const char *text)
{
    return to_1251(std::string("\n\t\t!Warning! Лимит оси ") + text);
}
