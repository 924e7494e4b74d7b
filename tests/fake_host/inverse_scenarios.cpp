// Whole runs of the inverse user function against the fake host, with the
// listing each must give, written by hand. Angles from a rotation model of
// each machine, rounded as the listing rounds them.
#include <climits>
#include <limits>

#include "fake_host/expected.h"
#include "fake_host/scenarios.h"

namespace {

const char *const CREDIT = "toolaxis " TOOLAXIS_VERSION " - расчет углов осей по направлению оси инструмента";
const char *const COMPUTATION = "Расчет углов осей - по заданным i,j,k";

// Only the credit and computation lines differ from the header of the other user function.
std::string inverse_header()
{
    return header(RELEASE, CREDIT, COMPUTATION);
}

const char *const H8 = "\t\tПеревод: (i,j,k) -> Сферические координаты";

// "A= -30.000" and "C= 90.000" as two echo lines.
std::string angles(const std::string &first, const std::string &second)
{
    // Each echo line starts with a newline and a space and ends with a space. These bytes count,
    // because listings are compared byte for byte.
    return "\n " + first + " " + "\n " + second + " ";
}

// Takes one or more results of angles() joined together; entry 6 passes two pairs under the one
// caption.
std::string others(const std::string &pairs)
{
    return to_1251("\n Другие решения в пределах хода осей:.........") + pairs;
}

// Follows the angles instead of replacing them. After a pass that ended at C= 90.000, the vector
// (0, 0, 2) gives A= 0.000 and leaves C at 90.000, since turning C does not move an axis that
// points along k.
const std::string POLE = to_1251("\n Полюс: второй угол любой, оставлен прежний");
// This text and the next one stand where the angles would be, so such a pass lists no angles at
// all.
const std::string UNREACHABLE = to_1251("\n Недостижимо: никакие углы не дают это направление");
const std::string NO_DIRECTION = to_1251("\n Нет направления: вектор нулевой или не число");

// One pass: the vector as listed, any warnings, the angles caption and
// what follows it.
std::string pass(const char *i, const char *j, const char *k, const std::string &after_caption,
                 const std::string &warnings = "")
{
    return to_1251("\n Направляющие косинусы:.........") + "\n i=" + i + " " + "\n j=" + j + " " + "\n k=" + k + " " +
           warnings + to_1251("\n Углы:.........") + after_caption + "\n ";
}

value_reply vector(double i, double j, double k)
{
    // Answer 4 with the edit flag set: the fake writes the three numbers into the dialog's fields
    // and the library computes from them.
    return {4, true, i, j, k};
}

std::vector<scenario> build()
{
    const double NaN = std::numeric_limits<double>::quiet_NaN();
    const value_reply KEEP = {3};
    std::vector<scenario> all;

    all.push_back({"inverse: typical run",
                   menu_then_values({7}, {vector(-0.5, 0, 0.866025404)}),
                   inverse_header() + screen(H3) +
                       pass("-0.50000", "0.00000", "0.86603",
                            angles("A= -30.000", "C= 90.000") + others(angles("A= -30.000", "C= -270.000"))) +
                       CLOSING,
                   {},
                   "",
                   {"UF_initialize", "UF_UI_open_listing_window", "UF_get_release", "uc1603 default 1 count 9",
                    "UF_UI_open_listing_window", "uc1609 count 3", "UF_UI_open_listing_window", "uc1609 count 3",
                    "uc1603 default 1 count 9", "UF_terminate"}});

    // Every entry, the scheme it opens, and one pass of it.
    all.push_back({"inverse: entry 1", menu_then_values({5}, {vector(-0.336824089, -0.173648178, 0.925416578)}),
                   inverse_header() + screen(H1) +
                       pass("-0.33682", "-0.17365", "0.92542", angles("A= 10.000", "B= -20.000")) + CLOSING});
    all.push_back({"inverse: entry 2", menu_then_values({6}, {vector(0.506236007, 0.123173516, 0.853553391)}),
                   inverse_header() + screen(H2) +
                       pass("0.50624", "0.12317", "0.85355",
                            angles("B= 45.000", "C= 30.000") + others(angles("B= 45.000", "C= -330.000"))) +
                       CLOSING});
    all.push_back({"inverse: entry 4", menu_then_values({8}, {vector(0.609789397, -0.256236007, 0.75)}),
                   inverse_header() + screen(H4) +
                       pass("0.60979", "-0.25624", "0.75000",
                            angles("B= 60.000", "C= -45.000") + others(angles("B= 60.000", "C= 315.000"))) +
                       CLOSING});
    all.push_back({"inverse: entry 5 opens the screen of entry 4, B on its bound",
                   menu_then_values({9}, {vector(-1, 0, 0)}),
                   inverse_header() + screen(H4) +
                       pass("-1.00000", "0.00000", "0.00000",
                            angles("B= 180.000", "C= 90.000") + others(angles("B= 180.000", "C= -270.000"))) +
                       CLOSING});
    all.push_back({"inverse: entry 6, both branches inside",
                   menu_then_values({10}, {vector(-0.262002630, 0.219846310, 0.939692621)}),
                   inverse_header() + screen(H5) +
                       pass("-0.26200", "0.21985", "0.93969",
                            angles("A= 20.000", "C= 50.000") +
                                others(angles("A= -20.000", "C= -130.000") + angles("A= -20.000", "C= 230.000"))) +
                       CLOSING});
    all.push_back({"inverse: entry 7", menu_then_values({11}, {vector(-0.726310017, -0.471671240, 0.5)}),
                   inverse_header() + screen(H6) +
                       pass("-0.72631", "-0.47167", "0.50000",
                            angles("B= -60.000", "C= 33.000") + others(angles("B= 60.000", "C= -147.000"))) +
                       CLOSING});
    all.push_back({"inverse: entry 8", menu_then_values({12}, {vector(0.120017874, 0.977467145, -0.173648178)}),
                   inverse_header() + screen(H7) +
                       pass("0.12002", "0.97747", "-0.17365",
                            angles("A= -100.000", "C= -7.000") + others(angles("A= -100.000", "C= 353.000"))) +
                       CLOSING});
    all.push_back({"inverse: entry 9", menu_then_values({13}, {vector(-0.5, -0.5, 0.707106781)}),
                   inverse_header() + screen(H8) +
                       pass("-0.50000", "-0.50000", "0.70711", angles("Phi= 45.000", "Theta= -135.000")) + CLOSING});

    // The status of an answer.
    all.push_back({"inverse: pole keeps the second angle, and a second OK repeats",
                   menu_then_values({7}, {vector(-0.5, 0, 0.866025404), vector(0, 0, 2), KEEP}),
                   inverse_header() + screen(H3) +
                       pass("-0.50000", "0.00000", "0.86603",
                            angles("A= -30.000", "C= 90.000") + others(angles("A= -30.000", "C= -270.000"))) +
                       pass("0.00000", "0.00000", "1.00000", angles("A= 0.000", "C= 90.000") + POLE) +
                       pass("0.00000", "0.00000", "1.00000", angles("A= 0.000", "C= 90.000") + POLE) + CLOSING});
    all.push_back({"inverse: below the horizon of the DMU-50eV", menu_then_values({6}, {vector(0.5, 0, -0.5)}),
                   inverse_header() + screen(H2) + pass("0.70711", "0.00000", "-0.70711", UNREACHABLE) + CLOSING});
    all.push_back({"inverse: outside both ranges warns in field order",
                   menu_then_values({5}, {vector(0.556670399, -0.5, 0.663413948)}),
                   inverse_header() + screen(H1) +
                       pass("0.55667", "-0.50000", "0.66341", angles("A= 30.000", "B= 40.000"),
                            warning("A =-21.5..21.5    для - ФП-14V7, MA665C5") +
                                warning("B =-21.5..21.5    для - ФП-14V7, MA665C5")) +
                       CLOSING});
    all.push_back({"inverse: zero vector", menu_then_values({7}, {vector(0, 0, 0)}),
                   inverse_header() + screen(H3) + pass("0.00000", "0.00000", "0.00000", NO_DIRECTION) + CLOSING});
    all.push_back({"inverse: NaN typed", menu_then_values({13}, {vector(NaN, 0, 1)}),
                   inverse_header() + screen(H8) + pass("nan", "0.00000", "1.00000", NO_DIRECTION) + CLOSING});
    all.push_back({"inverse: huge and subnormal typed", menu_then_values({7}, {vector(1e300, 0, 4.9e-324)}),
                   inverse_header() + screen(H3) +
                       pass("1.00000", "0.00000", "0.00000",
                            angles("A= -90.000", "C= -90.000") + others(angles("A= -90.000", "C= 270.000"))) +
                       CLOSING});
    all.push_back({"inverse: each pass continues from the pose before",
                   menu_then_values({7}, {vector(-0.086824089, -0.492403877, 0.866025404),
                                          vector(0.086824089, -0.492403877, 0.866025404)}),
                   inverse_header() + screen(H3) +
                       pass("-0.08682", "-0.49240", "0.86603",
                            angles("A= -30.000", "C= 170.000") + others(angles("A= -30.000", "C= -190.000"))) +
                       pass("0.08682", "-0.49240", "0.86603",
                            angles("A= -30.000", "C= 190.000") + others(angles("A= -30.000", "C= -170.000"))) +
                       CLOSING});
    all.push_back({"inverse: OK without edits asks from 0, 0, 1", menu_then_values({13}, {KEEP}),
                   inverse_header() + screen(H8) +
                       pass("0.00000", "0.00000", "1.00000", angles("Phi= 0.000", "Theta= 0.000") + POLE) + CLOSING});

    // Leaving.
    all.push_back({"inverse: cancel at the first menu", menu_then_values({2}, {}), inverse_header() + CLOSING});
    all.push_back({"inverse: back at the first menu", menu_then_values({1}, {}), inverse_header() + CLOSING});
    all.push_back({"inverse: back at the value dialog returns to the menu", menu_then_values({5, 13, 2}, {{1}, {1}}),
                   inverse_header() + screen(H1) + screen(H8) + CLOSING});
    all.push_back({"inverse: cancel at the value dialog returns to the menu", menu_then_values({6, 2}, {{2}}),
                   inverse_header() + screen(H2) + CLOSING});
    all.push_back({"inverse: menu answers that open nothing show the menu again",
                   menu_then_values({0, 14, -1, INT_MIN, INT_MAX, 2}, {}), inverse_header() + CLOSING});

    // Host failures.
    {
        fake_script s;
        s.init_code = 7;
        s.fail_message = "Unable to open the interface";
        all.push_back({"inverse: initialize fails",
                       s,
                       "",
                       {"Unable to open the interface"},
                       "Unable to open the interface\n",
                       {"UF_initialize", "UF_get_fail_message 7", "UF_UI_set_status"}});
        s = menu_then_values({2}, {});
        s.terminate_code = 9;
        s.fail_message = "Terminate failed";
        all.push_back(
            {"inverse: terminate fails", s, inverse_header() + CLOSING, {"Terminate failed"}, "Terminate failed\n"});
    }
    return all;
}

} // namespace

const std::vector<scenario> &inverse_scenarios()
{
    // Built on the first call and kept, so references to its scenarios stay valid until the
    // program ends.
    static const std::vector<scenario> all = build();
    return all;
}
