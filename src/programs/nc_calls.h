// Labels and the calls that run them: ISO's O<n> ... M99 subprograms that
// M98 calls, Heidenhain's LBL sections that CALL LBL repeats or calls; and
// the end of the program (M30, M2), past which only what is called runs.
#pragma once

#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <string_view>

enum { NO_END = -1, PROGRAM_END = 1, RETURN_END = 2 }; // M30 or M2; M99

// What a line says of labels: "" where it says nothing.
struct nc_marks {
    char label[12]; // O100, LBL 5, LBL "EDGE": the label the line is; LBL 0 is "0"
    char call[12];  // M98 P100, CALL LBL 5: the label it calls
    long repeat;    // L3, REP 2: -1 when not given
    long number;    // M98's P, whose leading digits may count its repeats
    signed char end;
};

// Whether a line may say anything of labels: it has an M, an O or a colon
// (ISO), an M or LBL (Heidenhain); at a glance, for every line read.
bool may_mark(std::string_view s, bool heidenhain);

void iso_marks(std::string_view s, nc_marks &m);
void heidenhain_marks(std::string_view s, nc_marks &m);

// A label's lines, held for the calls: ISO O<n> up to its M99; Heidenhain
// LBL n up to its LBL 0 or to the CALL LBL n that repeats it as a section.
struct nc_label {
    long line = 0;        // of the label's own line
    long long offset = 0; // in the file, of the line after it
    std::string text;     // the lines after it, each ended by LF
    bool returns = false; // ISO: ended by M99, a subprogram
    bool whole = true;    // false: longer than the reader holds
};

struct nc_labels {
    std::map<std::string, nc_label, std::less<>> of;
    std::set<std::string, std::less<>> called;
    long lines = 0; // of the whole file
};

// Whether a program calls anything: M98, CALL. Read from where the file
// stands to its end, in pieces, at the speed of the disk.
bool calls_anything(std::FILE *in, bool heidenhain);

// Labels found as a program is scanned, a line at a time; then the text of
// those the program calls, read from the file again.
class label_scan {
public:
    explicit label_scan(bool heidenhain) : heidenhain_(heidenhain) {}
    void line(std::string_view s, long number, long long next_offset);
    // False when the file could not be read again.
    bool hold(std::FILE *in, nc_labels &labels);

private:
    bool heidenhain_;
    nc_labels found_;
};

// The most text of labels a reader holds; the fewest lines that calls may
// run whatever the program's length, and the most per line of it.
constexpr std::size_t MOST_LABEL_TEXT = 64u << 20;
constexpr long FEWEST_CALLED_LINES = 1000000;
constexpr long CALLED_LINES_PER_LINE = 100;
constexpr int DEEPEST_CALLS = 10;
