#include <cstring>

#include "base/cp1251.h"
#include "dialog/dialog.h"
#include "geometry/inverse.h"
#include "host/calls/host_calls.h"

namespace {

constexpr const char *PROMPT = cp1251<"Введите направляющие косинусы (i,j,k)">;
constexpr const char *LABELS[3] = {"i=", "j=", "k="};
static_assert([] {
    for (const char *label : LABELS)
        if (text_length(label) >= LABEL_SLOT)
            return false;
    return true;
}());
// The spherical heading names the forward conversion; this screen is the reverse.
constexpr const char *SPHERICAL_HEADING = cp1251<"\t\tПеревод: (i,j,k) -> Сферические координаты">;
constexpr const char *POLE_LINE = cp1251<"\n Полюс: второй угол любой, оставлен прежний">;
constexpr const char *UNREACHABLE_LINE = cp1251<"\n Недостижимо: никакие углы не дают это направление">;
constexpr const char *NO_DIRECTION_LINE = cp1251<"\n Нет направления: вектор нулевой или не число">;
constexpr const char *OTHERS_CAPTION = cp1251<"\n Другие решения в пределах хода осей:.........">;

void write_pair(const axis_scheme &scheme, angle_pair pair)
{
    write_number(scheme.formats[0], pair.first);
    write_number(scheme.formats[1], pair.second);
}

void write_answer(const axis_scheme &scheme, const inverse_answer &answer)
{
    UF_UI_write_listing_window(COSINES_CAPTION);
    write_number(I_LINE, answer.direction.i);
    write_number(J_LINE, answer.direction.j);
    write_number(K_LINE, answer.direction.k);
    if (answer.status == INVERSE_OUTSIDE) {
        const double angle[2] = {answer.chosen.first, answer.chosen.second};
        for (int field = 0; field < 2; ++field)
            if (!in_travel(scheme, field, angle[field]))
                UF_UI_write_listing_window(scheme.limits[field]->warning);
    }
    UF_UI_write_listing_window(ANGLES_CAPTION);
    switch (answer.status) {
    case INVERSE_ERROR: UF_UI_write_listing_window(NO_DIRECTION_LINE); return;
    case INVERSE_UNREACHABLE: UF_UI_write_listing_window(UNREACHABLE_LINE); return;
    case INVERSE_POLE:
        write_pair(scheme, answer.chosen);
        UF_UI_write_listing_window(POLE_LINE);
        break;
    case INVERSE_OUTSIDE:
    case INVERSE_OK: write_pair(scheme, answer.chosen); break;
    }
    if (answer.solution_count > 1) {
        UF_UI_write_listing_window(OTHERS_CAPTION);
        for (int n = 0; n < answer.solution_count; ++n)
            if (answer.solutions[n].first != answer.chosen.first || answer.solutions[n].second != answer.chosen.second)
                write_pair(scheme, answer.solutions[n]);
    }
}

} // namespace

int run_inverse_screen(const axis_scheme &scheme)
{
    UF_UI_open_listing_window();
    UF_UI_write_listing_window(RULE_LINE);
    UF_UI_write_listing_window(scheme.number == SPHERICAL_SCHEME ? SPHERICAL_HEADING : scheme.heading);
    UF_UI_write_listing_window(RULE_LINE);

    char labels[3][LABEL_SLOT] = {};
    for (int field = 0; field < 3; ++field)
        std::strncpy(labels[field], LABELS[field], LABEL_SLOT - 1);
    double values[3] = {0.0, 0.0, 1.0};
    int flags[3] = {0, 0, 0};
    angle_pair previous = {0.0, 0.0};
    int response = UC_OK_KEPT;

    while (response == UC_OK_KEPT || response == UC_OK_EDITED) {
        response = uc1609(PROMPT, labels, 3, values, flags);
        if (response != UC_OK_KEPT && response != UC_OK_EDITED)
            break;
        UF_UI_open_listing_window();
        const inverse_answer answer = inverse(scheme, {values[0], values[1], values[2]}, previous);
        if (answer.status != INVERSE_ERROR && answer.status != INVERSE_UNREACHABLE)
            previous = answer.chosen;
        write_answer(scheme, answer);
        UF_UI_write_listing_window(END_OF_PASS);
    }
    return 0;
}
