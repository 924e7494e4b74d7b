#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>

#include "dialog/line.h"

namespace {

std::string number(const line_format &format, double value)
{
    line_buffer line;
    std::memset(line.text, '#', sizeof line.text);
    format_number(line, format, value);
    return line.text;
}

// glibc's printf in the C locale is the reference for the digits.
TEST(format_number, matches_c_printf_over_awkward_values)
{
    ASSERT_STREQ(std::setlocale(LC_NUMERIC, nullptr), "C");
    const double values[] = {0.0,           -0.0,
                             0.5,           1.5,
                             2.5,           0.0005,
                             0.0015,        -0.0005,
                             0.000005,      0.000015,
                             0.123455,      -0.999995,
                             1e-300,        5e-324,
                             1e15,          1e22,
                             123456.78,     -2.6794e-8,
                             0.86602540378, 1e200,
                             -1e240,        std::nextafter(0.5, 0.0)};
    struct {
        line_format format;
        const char *printf_format;
    } const formats[] = {{"\n A= %.3f ", "\n A= %.3f "}, {"\n i=%.5f ", "\n i=%.5f "}};
    for (double v : values) {
        for (const auto &f : formats) {
            char expected[400];
            std::snprintf(expected, sizeof expected, f.printf_format, v);
            EXPECT_EQ(number(f.format, v), expected) << f.printf_format << v;
        }
    }
}

TEST(format_number, special_values_print_as_printf_does)
{
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    EXPECT_EQ(number("\n i=%.5f ", inf), "\n i=inf ");
    EXPECT_EQ(number("\n i=%.5f ", -inf), "\n i=-inf ");
    EXPECT_EQ(number("\n i=%.5f ", nan), "\n i=nan ");
    EXPECT_EQ(number("\n i=%.5f ", -nan), "\n i=-nan ");
    EXPECT_EQ(number("\n i=%.5f ", -0.0), "\n i=-0.00000 ");
}

TEST(format_number, switches_to_scientific_only_when_fixed_would_not_fit)
{
    // 1e244 needs 245 digits and ".000": with "\n A= " and " " it fills 255.
    const std::string fits = number("\n A= %.3f ", 1e244);
    EXPECT_EQ(fits.size(), 255u);
    EXPECT_EQ(fits.substr(fits.size() - 5), ".000 ");
    EXPECT_EQ(number("\n A= %.3f ", 1e245), "\n A= 1.000e+245 ");
    EXPECT_EQ(number("\n A= %.3f ", -1.7976931348623157e308), "\n A= -1.798e+308 ");
}

std::string text(const line_format &format, const char *value)
{
    line_buffer line;
    format_text(line, format, value);
    return line.text;
}

TEST(format_text, copies_literally_and_cuts_to_the_line)
{
    EXPECT_EQ(text("\n R - %s ", "NX 12"), "\n R - NX 12 ");
    EXPECT_EQ(text("\n R - %s ", "%s%n%d"), "\n R - %s%n%d ");
    EXPECT_EQ(text("\n R - %s ", ""), "\n R -  ");
    const std::string cut = text("\n R - %s ", std::string(600, 'x').c_str());
    EXPECT_EQ(cut, "\n R - " + std::string(255 - 6 - 1, 'x') + " ");
}

struct date_case {
    std::tm time;
    const char *text;
};

std::tm at(int year, int month, int day, int weekday, int hour, int minute, int second)
{
    std::tm t{};
    t.tm_year = year - 1900;
    t.tm_mon = month - 1;
    t.tm_mday = day;
    t.tm_wday = weekday;
    t.tm_hour = hour;
    t.tm_min = minute;
    t.tm_sec = second;
    return t;
}

TEST(format_date, has_the_fixed_english_layout)
{
    const date_case cases[] = {
        {at(2026, 12, 2, 3, 9, 5, 7), "Wed Dec 02 09:05:07 2026\n"},
        {at(2000, 1, 31, 1, 23, 59, 60), "Mon Jan 31 23:59:60 2000\n"},
        {at(1999, 7, 4, 0, 0, 0, 0), "Sun Jul 04 00:00:00 1999\n"},
        {at(10000, 2, 29, 6, 12, 0, 1), "Sat Feb 29 12:00:01 10000\n"},
        {at(2026, 13, 0, 7, -1, 100, 5), "??? ??? 00 00:99:05 2026\n"}, // out of range: no overrun
    };
    for (const date_case &c : cases) {
        char out[DATE_SIZE];
        format_date(out, c.time);
        EXPECT_STREQ(out, c.text);
    }
}

TEST(local_now, reads_a_plausible_date)
{
    const std::tm now = local_now();
    EXPECT_GE(now.tm_year + 1900, 2024);
    EXPECT_GE(now.tm_mday, 1);
}

} // namespace
