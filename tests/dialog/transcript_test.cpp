// Whole runs of the linked-in library against the scripted host.
#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>

#include "dialog/dialog.h"
#include "fake_host/scenarios.h"
#include "fake_host/win1251.h"
#include "host/entry.h"

// Name the scenario in test output instead of dumping its bytes.
void PrintTo(const scenario &s, std::ostream *out)
{
    *out << s.name;
}

namespace {

void run_linked(int *retcod, int *unload)
{
    char param[1] = {};
    ufusr(param, retcod, 0);
    *unload = ufusr_ask_unload();
}

// The inverse's ufusr does just this; its own is in its library.
void run_inverse_linked(int *retcod, int *unload)
{
    serve_user_function(run_inverse_calculator, retcod);
    *unload = ufusr_ask_unload();
}

std::string test_name(const testing::TestParamInfo<scenario> &info)
{
    std::string name;
    for (const char *c = info.param.name; *c; ++c)
        name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
    return name;
}

class transcript : public testing::TestWithParam<scenario> {};

TEST_P(transcript, gives_the_expected_bytes)
{
    const scenario &s = GetParam();
    EXPECT_EQ(mismatch(s, play(s.script, run_linked)), "");
}

INSTANTIATE_TEST_SUITE_P(scenarios, transcript, testing::ValuesIn(scenarios()), test_name);

class inverse_transcript : public testing::TestWithParam<scenario> {};

TEST_P(inverse_transcript, gives_the_expected_bytes)
{
    const scenario &s = GetParam();
    EXPECT_EQ(mismatch(s, play(s.script, run_inverse_linked)), "");
}

INSTANTIATE_TEST_SUITE_P(scenarios, inverse_transcript, testing::ValuesIn(inverse_scenarios()), test_name);

TEST(menu_dialog, gets_the_title_and_nine_items_in_their_slots)
{
    fake_script s;
    s.menu = {2};
    const run_result got = play(s, run_linked);
    EXPECT_EQ(got.record.menu_title, to_1251("Выберите кинематическую схему....."));
    const std::vector<std::string> items = {
        to_1251("MA655c5,ФП14V7,FSQV80KR - оси A,B"), to_1251("DMU-50eV оси B(стол),C(стол)"),
        to_1251("DMU-125PA оси A(голова),C(стол)"),   to_1251("DMU-125PB оси B(голова),C(стол)"),
        to_1251("DMU-200PB оси B(голова),C(стол)"),   to_1251("RFP-6K оси A(голова),C(голова)"),
        to_1251("NC-1325IP оси B(голова),C(голова)"), to_1251("Variaxis 630-5x оси A(стол),C(стол)"),
        to_1251("Сферические (r,f,t) -> (i,j,k)"),
    };
    EXPECT_EQ(got.record.menu_items, items);
    // Spot-check the encoder against bytes written out by hand.
    EXPECT_EQ(items[8].substr(0, 4), "\xD1\xF4\xE5\xF0");
    EXPECT_TRUE(got.record.violations.empty());
}

struct labels_case {
    int menu_answer;
    const char *first, *second;
};

TEST(value_dialog, gets_the_prompt_and_each_schemes_labels)
{
    const labels_case cases[] = {
        {5, "angle A=", "angle B="},
        {6, "angle B=", "angle C="},
        {7, "angle A=", "angle C="},
        {8, "angle B=", "angle C="},
        {9, "angle B=", "angle C="},
        {10, "angle A=", "angle C="},
        {11, "angle B=", "angle C="},
        {12, "angle A=", "angle C="},
        {13, "\"\xD4\xE8\" Phi=", "\"\xD2\xE5\xF2\xE0\" Theta="},
    };
    for (const labels_case &c : cases) {
        fake_script s;
        s.menu = {c.menu_answer};
        const run_result got = play(s, run_linked);
        EXPECT_EQ(got.record.prompt, to_1251("Введите углы для получения (i,j,k)")) << c.menu_answer;
        EXPECT_EQ(got.record.labels, (std::vector<std::string>{c.first, c.second})) << c.menu_answer;
        EXPECT_EQ(got.record.shown_values, (std::vector<double>{0.0, 0.0})) << c.menu_answer;
    }
}

TEST(locale, a_comma_decimal_locale_changes_no_byte)
{
    const char *name = std::setlocale(LC_ALL, "de_DE.UTF-8");
    ASSERT_NE(name, nullptr) << "locale de_DE.UTF-8 is not installed";
    char probe[8];
    std::snprintf(probe, sizeof probe, "%.1f", 1.5);
    EXPECT_STREQ(probe, "1,5"); // otherwise this test proves nothing
    for (const scenario &s : scenarios())
        EXPECT_EQ(mismatch(s, play(s.script, run_linked)), "") << s.name;
    std::setlocale(LC_ALL, "C");
}

} // namespace
