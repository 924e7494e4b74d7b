// A scripted stand-in for the host: answers the dialogs from a script and
// records every call the library makes, with the exact bytes it was given.
#pragma once

#include <string>
#include <vector>

struct value_reply {
    int answer;
    bool edit = false;                       // write the values back as the accepted ones
    double first = 0, second = 0, third = 0; // third: the inverse's k
};

struct fake_script {
    int init_code = 0, terminate_code = 0;
    const char *release = "V18.0.4.2"; // handed out as is; may be null
    // What UF_get_fail_message puts in the 136-byte buffer: up to 136
    // bytes, terminated or not.
    std::string fail_message = "Host failure";
    std::vector<int> menu;           // uc1603 answers; Cancel once used up
    std::vector<value_reply> values; // uc1609 answers; Cancel once used up
};

struct fake_record {
    std::vector<std::string> calls;  // every call but listing writes, in order
    std::vector<std::string> writes; // each listing write's bytes
    std::vector<std::string> status;
    std::string menu_title, prompt;
    std::vector<std::string> menu_items, labels; // as last handed over
    std::vector<double> shown_values;            // what each uc1609 was handed, all its fields
    bool script_ran_dry = false;
    bool closed = false;                 // the last write was the closing text
    std::vector<std::string> violations; // broken promises to the host

    std::string listing() const
    {
        std::string all;
        for (const std::string &w : writes)
            all += w;
        return all;
    }
};

void fake_start(const fake_script &script);
const fake_record &fake_result();
bool fake_inside_host(); // true while a host call runs
