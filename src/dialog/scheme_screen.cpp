#include <cstring>

#include "base/cp1251.h"
#include "dialog/dialog.h"
#include "dialog/line.h"
#include "host/calls/host_calls.h"

namespace {

constexpr const char *PROMPT = cp1251<"Введите углы для получения (i,j,k)">;

} // namespace

int run_scheme_screen(const axis_scheme &scheme)
{
    UF_UI_open_listing_window();
    UF_UI_write_listing_window(RULE_LINE);
    UF_UI_write_listing_window(scheme.heading);
    UF_UI_write_listing_window(RULE_LINE);

    char labels[2][LABEL_SLOT] = {};
    for (int field = 0; field < 2; ++field)
        std::strncpy(labels[field], scheme.labels[field], LABEL_SLOT - 1);
    double values[2] = {0.0, 0.0};
    int flags[2] = {0, 0};
    int response = UC_OK_KEPT;

    while (response == UC_OK_KEPT || response == UC_OK_EDITED) {
        response = uc1609(PROMPT, labels, 2, values, flags);
        if (response != UC_OK_KEPT && response != UC_OK_EDITED)
            break;
        UF_UI_open_listing_window();
        for (int field = 0; field < 2; ++field) {
            const axis_limit *limit = scheme.limits[field];
            if (limit && !passes(*limit, values[field]))
                UF_UI_write_listing_window(limit->warning);
        }
        UF_UI_write_listing_window(ANGLES_CAPTION);
        write_number(scheme.formats[0], values[0]);
        write_number(scheme.formats[1], values[1]);
        UF_UI_write_listing_window(COSINES_CAPTION);
        const direction_cosines axis = scheme.formula(values[0], values[1]);
        write_number(I_LINE, axis.i);
        write_number(J_LINE, axis.j);
        write_number(K_LINE, axis.k);
        UF_UI_write_listing_window(END_OF_PASS);
    }
    return 0;
}
