#include <cstring>

#include "dialog/dialog.h"
#include "dialog/line.h"
#include "host/calls/host_calls.h"

namespace {

constexpr const char *MENU_TITLE = cp1251<"Выберите кинематическую схему.....">;
constexpr line_format RELEASE_LINE = cp1251<"\n Релиз Unigraphics - %s ">;
constexpr line_format DATE_LINE = cp1251<"\n Дата: %s ">;
constexpr const char *RULE_WITHOUT_FEED = "\n#============================================================";
constexpr const char *CLOSING_TEXT = "\n#============================================================\n$$";

void write_header(const report &r)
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
    UF_UI_write_listing_window(r.credit_line);
    UF_UI_write_listing_window(r.computation_line);
    UF_UI_write_listing_window(RULE_LINE);
}

} // namespace

void write_number(const line_format &format, double value)
{
    line_buffer line;
    format_number(line, format, value);
    UF_UI_write_listing_window(line.text);
}

int run_report(const report &r)
{
    UF_UI_open_listing_window();
    write_header(r);

    char items[MENU_COUNT][MENU_SLOT] = {};
    for (int n = 0; n < MENU_COUNT; ++n)
        std::strncpy(items[n], r.menu[n].text, MENU_SLOT - 1);

    int response = 3; // any answer that does not leave
    while (response != UC_BACK && response != UC_CANCEL && response != UC_UNAVAILABLE) {
        response = uc1603(MENU_TITLE, 1, items, MENU_COUNT);
        if (response >= UC_FIRST_ITEM && response < UC_FIRST_ITEM + MENU_COUNT)
            r.screen(scheme_table[r.menu[response - UC_FIRST_ITEM].scheme - 1]);
    }

    UF_UI_write_listing_window(CLOSING_TEXT);
    return 0;
}
