#include "base/error_list.h"

#include <algorithm>
#include <string_view>

void error_list::say(std::FILE *err, const char *file, long line, const char *what)
{
    if (!err)
        return;
    if (count_++ < SHOWN) {
        std::fprintf(err, "toolaxis: %s:%ld: %s\n", file, line, what);
        return;
    }
    std::string_view kind = what;
    kind = kind.substr(0, std::min(kind.find(':'), kind.find(", found")));
    for (auto &[text, count] : more_)
        if (text == kind) {
            ++count;
            return;
        }
    if (more_.size() < 8)
        more_.emplace_back(std::string(kind), 1);
    else
        ++others_;
}

void error_list::finish(std::FILE *err, const char *file)
{
    if (err && count_ > SHOWN) {
        std::fprintf(err, "toolaxis: %s: %ld more errors:", file, count_ - SHOWN);
        const char *comma = "";
        for (const auto &[text, count] : more_)
            std::fprintf(err, "%s %ld %s", comma, count, text.c_str()), comma = ",";
        if (others_)
            std::fprintf(err, "%s %ld others", comma, others_);
        std::fputc('\n', err);
    }
    count_ = others_ = 0;
    more_.clear();
}
