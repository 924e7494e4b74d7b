#include "fake_host/scenarios.h"

#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

#include "fake_host/expected.h"
#include "fake_host/win1251.h"

#ifdef _WIN32
#include <io.h>
// Maps the descriptor calls that play uses to their names in the Windows runtime.
#define dup _dup
#define dup2 _dup2
#define fileno _fileno
#else
#include <unistd.h>
#endif

namespace {

// Echo lines as "A= -30.000", cosines as printed with five decimals.
std::string pass(const std::string &first, const std::string &second, const char *i, const char *j, const char *k,
                 const std::string &warnings = "")
{
    return warnings + to_1251("\n Углы:.........") + "\n " + first + " " + "\n " + second + " " +
           to_1251("\n Направляющие косинусы:.........") + "\n i=" + i + " " + "\n j=" + j + " " + "\n k=" + k + " " +
           "\n ";
}

const char *const H8 = "\t\tПеревод: Сферические координаты -> (i,j,k)";

value_reply edited(double first, double second)
{
    // The third value stays 0 and is not used, because these dialogs have two fields.
    return {4, true, first, second};
}

std::vector<scenario> build()
{
    const double NaN = std::numeric_limits<double>::quiet_NaN();
    const double INF = std::numeric_limits<double>::infinity();
    const value_reply KEEP = {3};
    std::vector<scenario> all;

    all.push_back({"typical run",
                   menu_then_values({7}, {edited(-30, 90)}),
                   header() + screen(H3) + pass("A= -30.000", "C= 90.000", "-0.50000", "0.00000", "0.86603") + CLOSING,
                   {},
                   "",
                   {"UF_initialize", "UF_UI_open_listing_window", "UF_get_release", "uc1603 default 1 count 9",
                    "UF_UI_open_listing_window", "uc1609 count 2", "UF_UI_open_listing_window", "uc1609 count 2",
                    "uc1603 default 1 count 9", "UF_terminate"}});

    // Every entry, the scheme it opens, and one pass of it.
    all.push_back({"entry 1", menu_then_values({5}, {edited(10, 20)}),
                   header() + screen(H1) + pass("A= 10.000", "B= 20.000", "0.33682", "-0.17365", "0.92542") + CLOSING});
    all.push_back({"entry 2", menu_then_values({6}, {edited(90, 0)}),
                   header() + screen(H2) + pass("B= 90.000", "C= 0.000", "0.70711", "-0.50000", "0.50000") + CLOSING});
    all.push_back({"entry 3", menu_then_values({7}, {edited(0, 0)}),
                   header() + screen(H3) + pass("A= 0.000", "C= 0.000", "0.00000", "-0.00000", "1.00000") + CLOSING});
    all.push_back({"entry 4", menu_then_values({8}, {edited(90, 0)}),
                   header() + screen(H4) + pass("B= 90.000", "C= 0.000", "0.70711", "0.50000", "0.50000") + CLOSING});
    all.push_back(
        {"entry 5 opens the screen of entry 4", menu_then_values({9}, {edited(180, 90)}),
         header() + screen(H4) + pass("B= 180.000", "C= 90.000", "-1.00000", "0.00000", "0.00000") + CLOSING});
    all.push_back({"entry 6", menu_then_values({10}, {edited(20, 30)}),
                   header() + screen(H5) + pass("A= 20.000", "C= 30.000", "-0.17101", "0.29620", "0.93969") + CLOSING});
    all.push_back({"entry 7", menu_then_values({11}, {edited(45, 60)}),
                   header() + screen(H6) + pass("B= 45.000", "C= 60.000", "0.35355", "0.61237", "0.70711") + CLOSING});
    all.push_back({"entry 8", menu_then_values({12}, {edited(-90, 0)}),
                   header() + screen(H7) + pass("A= -90.000", "C= 0.000", "-0.00000", "1.00000", "0.00000") + CLOSING});
    all.push_back(
        {"entry 9", menu_then_values({13}, {edited(90, 90)}),
         header() + screen(H8) + pass("Phi= 90.000", "Theta= 90.000", "0.00000", "1.00000", "0.00000") + CLOSING});

    // Leaving.
    all.push_back({"cancel at the first menu", menu_then_values({2}, {}), header() + CLOSING});
    all.push_back({"back at the first menu", menu_then_values({1}, {}), header() + CLOSING});
    all.push_back({"menu not available", menu_then_values({19}, {}), header() + CLOSING});
    all.push_back({"back at the first value dialog", menu_then_values({5, 2}, {{1}}), header() + screen(H1) + CLOSING});
    all.push_back(
        {"cancel at the first value dialog", menu_then_values({6, 2}, {{2}}), header() + screen(H2) + CLOSING});
    all.push_back({"other value answers leave too", menu_then_values({5, 2}, {{0, true, 5, 5}}),
                   header() + screen(H1) + CLOSING});
    all.push_back(
        {"menu answers that open nothing show the menu again",
         menu_then_values({0, 3, 4, 14, 18, 20, -1, INT_MIN, INT_MAX, 7}, {edited(-30, 90)}),
         header() + screen(H3) + pass("A= -30.000", "C= 90.000", "-0.50000", "0.00000", "0.86603") + CLOSING});

    // Values across passes and openings.
    all.push_back({"OK without edits computes from zero", menu_then_values({5}, {KEEP}),
                   header() + screen(H1) + pass("A= 0.000", "B= 0.000", "0.00000", "-0.00000", "1.00000") + CLOSING});
    all.push_back({"a second OK repeats the accepted values", menu_then_values({7}, {edited(-30, 90), KEEP}),
                   header() + screen(H3) + pass("A= -30.000", "C= 90.000", "-0.50000", "0.00000", "0.86603") +
                       pass("A= -30.000", "C= 90.000", "-0.50000", "0.00000", "0.86603") + CLOSING});
    all.push_back({"reopening a screen starts from zero", menu_then_values({7, 7}, {edited(-30, 90), {2}, KEEP}),
                   header() + screen(H3) + pass("A= -30.000", "C= 90.000", "-0.50000", "0.00000", "0.86603") +
                       screen(H3) + pass("A= 0.000", "C= 0.000", "0.00000", "-0.00000", "1.00000") + CLOSING});

    // Ranges.
    all.push_back({"both values out of range warn in field order", menu_then_values({6}, {edited(200, -400)}),
                   header() + screen(H2) +
                       pass("B= 200.000", "C= -400.000", "-0.80867", "-0.58749", "0.03015",
                            warning("B = 0...180") + warning("C = -360...360")) +
                       CLOSING});
    all.push_back(
        {"values on the bounds pass", menu_then_values({5}, {edited(21.5, -21.5)}),
         header() + screen(H1) + pass("A= 21.500", "B= -21.500", "-0.34100", "-0.36650", "0.86568") + CLOSING});
    all.push_back({"only the second field out of range", menu_then_values({7}, {edited(10, 360.5)}),
                   header() + screen(H3) +
                       pass("A= 10.000", "C= 360.500", "0.00152", "-0.17364", "0.98481", warning("C = -360...360")) +
                       CLOSING});
    all.push_back({"NaN fails every limit",
                   menu_then_values({5}, {edited(NaN, NaN)}),
                   header() + screen(H1) +
                       pass("A= nan", "B= nan", "nan", "-nan", "nan",
                            warning("A =-21.5..21.5    для - ФП-14V7, MA665C5") +
                                warning("B =-21.5..21.5    для - ФП-14V7, MA665C5")) +
                       CLOSING,
                   {},
                   "",
                   {},
                   true});
    all.push_back({"infinity in the spherical conversion",
                   menu_then_values({13}, {edited(INF, 0)}),
                   header() + screen(H8) + pass("Phi= inf", "Theta= 0.000", "-nan", "-nan", "-nan") + CLOSING,
                   {},
                   "",
                   {},
                   true});
    all.push_back({"a value too long for fixed point",
                   menu_then_values({13}, {edited(1e300, -1e300)}),
                   header() + screen(H8) +
                       pass("Phi= 1.000e+300", "Theta= -1.000e+300", "0.47435", "-0.34191", "-0.81123") + CLOSING,
                   {},
                   "",
                   {},
                   true});

    // The header's host text.
    {
        fake_script s = menu_then_values({2}, {});
        s.release = nullptr;
        all.push_back({"no release text", s, header("?") + CLOSING});
        s.release = "NX %s %d %%";
        all.push_back({"release text with conversions is printed literally", s, header("NX %s %d %%") + CLOSING});
        static const std::string LONG(1000, 'x');
        s.release = LONG.c_str();
        // 22 bytes before the text and one space after it fill 255.
        std::string cut = to_1251("\n Релиз Unigraphics - ") + std::string(232, 'x') + " ";
        all.push_back(
            {"release text too long for the line is cut", s,
             cut + header().substr(to_1251("\n Релиз Unigraphics - ").size() + RELEASE.size() + 1) + CLOSING});
    }

    // Host failures.
    {
        fake_script s;
        s.init_code = 7;
        s.fail_message = "Unable to open the interface";
        all.push_back({"initialize fails",
                       s,
                       "",
                       {"Unable to open the interface"},
                       "Unable to open the interface\n",
                       {"UF_initialize", "UF_get_fail_message 7", "UF_UI_set_status"}});
        s.fail_message = "";
        all.push_back({"initialize fails with no message", s, "", {"error code 7"}, "error code 7\n"});
        s.fail_message = std::string(136, 'm');
        all.push_back({"initialize fails with an unterminated message",
                       s,
                       "",
                       {std::string(135, 'm')},
                       std::string(135, 'm') + "\n"});
        s = menu_then_values({2}, {});
        s.terminate_code = 9;
        s.fail_message = "Terminate failed";
        all.push_back({"terminate fails",
                       s,
                       header() + CLOSING,
                       {"Terminate failed"},
                       "Terminate failed\n",
                       {"UF_initialize", "UF_UI_open_listing_window", "UF_get_release", "uc1603 default 1 count 9",
                        "UF_terminate", "UF_get_fail_message 9", "UF_UI_set_status"}});
    }
    return all;
}

bool date_text_at(const std::string &s, std::size_t at)
{
    static const char *const NAMES = "Sun Mon Tue Wed Thu Fri Sat Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec ";
    if (s.size() < at + 25)
        return false;
    const std::string weekday = s.substr(at, 4), month = s.substr(at + 4, 4);
    const std::string names(NAMES);
    if (names.find(weekday) == std::string::npos || names.find(weekday) >= 28 ||
        names.find(month) == std::string::npos || names.find(month) < 28)
        return false;
    const char *shape = "dd dd:dd:dd dddd\n";
    for (std::size_t n = 0; n < 17; ++n) {
        const char c = s[at + 8 + n];
        if (shape[n] == 'd' ? (c < '0' || c > '9') : c != shape[n])
            return false;
    }
    return true;
}

std::string normalise_date(std::string listing)
{
    const std::string label = to_1251("\n Дата: ");
    const std::size_t at = listing.find(label);
    // A malformed date is left as it is, so it shows up as a difference in the listing instead of
    // being hidden.
    if (at != std::string::npos && date_text_at(listing, at + label.size()))
        listing.replace(at + label.size(), 25, "DATE\n");
    return listing;
}

// Cosine values are left out where the platform's trigonometry decides them.
std::string without_cosines(const std::string &listing)
{
    // Works through the line starts: for "\n i=nan \n j=" it copies up to the equals sign, writes
    // "*" and resumes at the next space, giving "\n i=* \n j=". Angle echoes such as "A=" do not
    // match and stay comparable.
    std::string out;
    std::size_t from = 0;
    for (std::size_t at = listing.find("\n "); at != std::string::npos; at = listing.find("\n ", at + 1)) {
        // The bound covers the byte after this one too, so the test for the equals sign below
        // cannot read past the end.
        const char c = at + 3 < listing.size() ? listing[at + 2] : 0;
        if ((c == 'i' || c == 'j' || c == 'k') && listing[at + 3] == '=') {
            out.append(listing, from, at + 4 - from);
            out += '*';
            from = listing.find(' ', at + 4);
            if (from == std::string::npos)
                from = listing.size();
        }
    }
    return out.append(listing, from, std::string::npos);
}

std::string show(const std::string &bytes)
{
    std::string out;
    // Taken as unsigned, so Cyrillic bytes from 0x80 up reach the hex branch with values of two
    // digits, for example \xC0.
    for (unsigned char c : bytes) {
        char hex[8];
        if (c == '\n')
            out += "\\n";
        else if (c == '\t')
            out += "\\t";
        else if (c < 0x20 || c >= 0x7F) {
            std::snprintf(hex, sizeof hex, "\\x%02X", c);
            out += hex;
        } else
            out += static_cast<char>(c);
    }
    return out;
}

std::string first_difference(const char *what, const std::string &expected, const std::string &got)
{
    if (expected == got)
        return {};
    std::size_t at = 0;
    // If one text is the start of the other, this stops at the shorter length, which is then
    // reported as the place of the difference.
    while (at < expected.size() && at < got.size() && expected[at] == got[at])
        ++at;
    // Up to 40 bytes of context come before the difference. The start never exceeds either length,
    // so both substr calls are valid.
    const std::size_t from = at > 40 ? at - 40 : 0;
    return std::string(what) + " differs at byte " + std::to_string(at) + "\n  expected: ..." +
           show(expected.substr(from, 120)) + "\n  got:      ..." + show(got.substr(from, 120)) + "\n";
}

std::string joined(const std::vector<std::string> &lines)
{
    std::string all;
    for (const std::string &line : lines)
        all += line + "\n";
    return all;
}

} // namespace

const std::vector<scenario> &scenarios()
{
    // Built once on first use; later calls return the same list.
    static const std::vector<scenario> all = build();
    return all;
}

run_result play(const fake_script &script, library_run run)
{
    run_result result;
    fake_start(script);
    // Sends out what is already buffered before the redirection, so that it does not end up in the
    // captured text.
    std::fflush(stderr);
    std::FILE *capture = std::tmpfile();
    // Keeps the real standard error open under another descriptor, the only way back after dup2
    // replaces descriptor 2.
    const int saved = dup(2);
    if (capture && saved >= 0)
        dup2(fileno(capture), 2);
    run(&result.retcod, &result.unload);
    // Must come before descriptor 2 is restored, otherwise buffered error text would go to the
    // real standard error and be missing from the result.
    std::fflush(stderr);
    if (capture && saved >= 0) {
        dup2(saved, 2);
        // Writing left the file position at the end, so without this the read would find nothing.
        std::rewind(capture);
        char chunk[512];
        for (std::size_t n; (n = std::fread(chunk, 1, sizeof chunk, capture)) > 0;)
            result.error.append(chunk, n);
    } else {
        result.error = "(standard error could not be captured)";
    }
    // Released separately from the file, because either of the two may have been obtained without
    // the other.
    if (saved >= 0)
        close(saved);
    if (capture)
        std::fclose(capture);
    // A copy, since the next play clears the fake's record. The writes in it keep the real date;
    // only the joined listing below is normalised.
    result.record = fake_result();
    result.listing = normalise_date(result.record.listing());
    return result;
}

std::string mismatch(const scenario &expected, const run_result &got, bool platform_trig_may_differ)
{
    std::string report;
    // Cosines are masked only if the caller allows it and the scenario asks for it, and then on
    // both sides. All other bytes are still compared.
    const bool masked = platform_trig_may_differ && expected.platform_trig;
    report += first_difference("listing", masked ? without_cosines(expected.listing) : expected.listing,
                               masked ? without_cosines(got.listing) : got.listing);
    report += first_difference("status line", joined(expected.status), joined(got.record.status));
    std::string error = got.error;
    // Drops the carriage return of each Windows line end, so the expected texts can use "\n"
    // alone.
    for (std::size_t at; (at = error.find("\r\n")) != std::string::npos;)
        error.erase(at, 1);
    report += first_difference("standard error", expected.error, error);
    // An empty list means the calls are not checked, unlike the status lines above, where empty
    // means none may occur.
    if (!expected.calls.empty())
        report += first_difference("host calls", joined(expected.calls), joined(got.record.calls));
    if (got.retcod != 0)
        report += "retcod is " + std::to_string(got.retcod) + ", not 0\n";
    if (got.unload != 1)
        report += "ufusr_ask_unload answered " + std::to_string(got.unload) + ", not 1\n";
    // A violation makes the scenario fail even when all the texts agree.
    for (const std::string &v : got.record.violations)
        report += "violation: " + v + "\n";
    return report;
}
