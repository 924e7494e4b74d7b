// The quick reading of decimals gives what std::from_chars gives, to the
// bit and to the character where it stops, on the texts CAM systems write
// and on the awkward ones.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <random>
#include <string>

#include "base/rows.h"

namespace {

void same_as_from_chars(const std::string &text)
{
    double quick = -1, general = -1;
    const char *first = text.data(), *last = text.data() + text.size();
    const auto q = read_double(first, last, quick);
    const auto g = std::from_chars(first, last, general);
    ASSERT_EQ(q.ec, g.ec) << text;
    ASSERT_EQ(q.ptr, g.ptr) << text;
    if (g.ec == std::errc()) {
        ASSERT_EQ(std::memcmp(&quick, &general, sizeof quick), 0) << text << ": " << quick << " vs " << general;
    }
}

TEST(read_double, gives_what_from_chars_gives)
{
    for (const char *text : {"0",
                             "-0",
                             "-0.0000",
                             "1.5",
                             "-2",
                             ".25",
                             "5.",
                             "-.5",
                             "00012.340",
                             "0.05",
                             "123456789012345",
                             "1234567890123456",
                             "12345678901234567",
                             "0.1234567890123456789012",
                             "0.00000000000000000000001",
                             "0.000000000000000000000000",
                             "1e5",
                             "1E-5",
                             "2.5e+3",
                             "inf",
                             "-nan",
                             "nan",
                             "1.2.3",
                             "12abc",
                             "-",
                             ".",
                             "-.",
                             "",
                             "0x1p3",
                             "9007199254740993",
                             "0.30000000000000004",
                             "179.99999999999997",
                             "1,2",
                             "  1"})
        same_as_from_chars(text);
    std::mt19937_64 rng(3);
    std::uniform_int_distribution<int> decimals(0, 9);
    std::uniform_real_distribution<double> value(-1000, 1000);
    char text[64];
    for (int n = 0; n < 200000; ++n) {
        std::snprintf(text, sizeof text, "%.*f", decimals(rng), value(rng) * (n % 7 == 0 ? 1e-6 : 1));
        same_as_from_chars(text);
    }
}

} // namespace
