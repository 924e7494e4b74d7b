// A file's errors as they come, each with its line: the first SHOWN said,
// the rest counted by kind (what the text says before its detail) and said
// in one line at the file's end, so that a file of 4,000 bad lines says a
// dozen, not 4,000.
#pragma once

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

class error_list {
public:
    static constexpr long SHOWN = 10;
    // err: where they are said, or null for none.
    void say(std::FILE *err, const char *file, long line, const char *what);
    // The count of those not said, and a fresh start for the next file.
    void finish(std::FILE *err, const char *file);

private:
    long count_ = 0, others_ = 0;
    std::vector<std::pair<std::string, long>> more_; // by kind, the first 8 kinds
};
