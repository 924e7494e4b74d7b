// Whole runs of the library against the fake host, with the listing,
// status lines and standard error each must give, written by hand. Shared
// by every way the library is loaded: linked in, dlopen'ed, or under Wine.
#pragma once

#include <string>
#include <vector>

#include "fake_host/fake_host.h"

struct scenario {
    const char *name;
    fake_script script;
    std::string listing; // Windows-1251; the date text as "DATE\n"
    std::vector<std::string> status;
    std::string error;              // standard error
    std::vector<std::string> calls; // checked when not empty
    // The platform's sine and cosine of NaN, infinity or huge angles decide
    // some cosine digits or NaN signs.
    bool platform_trig = false;
};

// The calculator's runs, and the inverse user function's.
const std::vector<scenario> &scenarios();
const std::vector<scenario> &inverse_scenarios();

// One load of the library, ufusr, ufusr_ask_unload, unload.
using library_run = void (*)(int *retcod, int *unload);

struct run_result {
    fake_record record;
    std::string listing; // with the date text replaced by "DATE\n" when it has the right form
    std::string error;
    int retcod = -1, unload = -1;
};

run_result play(const fake_script &script, library_run run);

// Empty when the run gave what the scenario expects, else what differs.
std::string mismatch(const scenario &expected, const run_result &got, bool platform_trig_may_differ = false);
