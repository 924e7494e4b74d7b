#include <cstring>

#include "cp1251.h"
#include "dialog/dialog.h"
#include "dialog/line.h"
#include "geometry/machines.h"
#include "host/host_calls.h"

#ifndef TOOLAXIS_VERSION
#define TOOLAXIS_VERSION "0.0.0"
#endif

namespace {

struct menu_entry {
    const char *text;
    int scheme;
};

// Which scheme an entry opens is the machine table's; the texts are the menu's.
// clang-format off
constexpr menu_entry menu_table[] = {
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
constexpr int MENU_COUNT = sizeof menu_table / sizeof menu_table[0];

static_assert([] {
    for (const menu_entry &entry : menu_table)
        if (text_length(entry.text) >= MENU_SLOT || entry.scheme < 1 || entry.scheme > SCHEME_COUNT)
            return false;
    return true;
}());

constexpr const char *MENU_TITLE = cp1251<"Выберите кинематическую схему.....">;
constexpr line_format RELEASE_LINE = cp1251<"\n Релиз Unigraphics - %s ">;
constexpr line_format DATE_LINE = cp1251<"\n Дата: %s ">;
constexpr const char *RULE_WITHOUT_FEED = "\n#============================================================";
constexpr const char *CREDIT_LINE =
    cp1251<"\n toolaxis " TOOLAXIS_VERSION " - расчет направляющих косинусов оси инструмента">;
constexpr const char *COMPUTATION_LINE = cp1251<"\n Расчет i,j,k - по заданным углам A,B,C">;
constexpr const char *CLOSING_TEXT = "\n#============================================================\n$$";

void write_header()
{
    line_buffer line;
    char *release = nullptr;
    UF_get_release(&release);
    format_text(line, RELEASE_LINE, release ? release : "?");
    UF_UI_write_listing_window(line.text);

    char date[DATE_SIZE];
    format_date(date, local_now());
    format_text(line, DATE_LINE, date);
    UF_UI_write_listing_window(line.text);

    UF_UI_write_listing_window(RULE_WITHOUT_FEED);
    UF_UI_write_listing_window(CREDIT_LINE);
    UF_UI_write_listing_window(COMPUTATION_LINE);
    UF_UI_write_listing_window(RULE_LINE);
}

} // namespace

int run_calculator()
{
    UF_UI_open_listing_window();
    write_header();

    char items[MENU_COUNT][MENU_SLOT] = {};
    for (int n = 0; n < MENU_COUNT; ++n)
        std::strncpy(items[n], menu_table[n].text, MENU_SLOT - 1);

    int response = 3; // any answer that does not leave
    while (response != UC_BACK && response != UC_CANCEL && response != UC_UNAVAILABLE) {
        response = uc1603(MENU_TITLE, 1, items, MENU_COUNT);
        if (response >= UC_FIRST_ITEM && response < UC_FIRST_ITEM + MENU_COUNT)
            run_scheme_screen(scheme_table[menu_table[response - UC_FIRST_ITEM].scheme - 1]);
    }

    UF_UI_write_listing_window(CLOSING_TEXT);
    return 0;
}
