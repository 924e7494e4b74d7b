// Records of an APT / CL file: one record a line, "MAJOR/arguments"; a
// record ending in '$' goes on on the next line; "$$" starts a comment.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "base/rows.h"

enum record_kind {
    OTHER_RECORD,
    MOTION_RECORD,
    RAPID_RECORD,
    OPERATION_START,
    OPERATION_END,
    CIRCLE_RECORD,
    NC_BLOCK,   /* a motion block of an NC program, taken as a record */
    FEED_RECORD /* FEDRAT/ or SPINDL/, as a check that times the path keeps it */
};

struct cl_record {
    long line; // where the record starts
    record_kind kind;
    bool from;              // FROM/ rather than GOTO/
    std::string_view major; // as written, trimmed
    std::string_view arguments;
    bool cut_short; // continued past the end of the file, or too long
    bool slash;     // a '/' follows the major word
};

class cl_reader {
public:
    explicit cl_reader(std::FILE *file, std::string_view head = {}) : lines_(file, head) {}
    // The records of a text in memory, which outlives the reader.
    explicit cl_reader(std::string_view text) : lines_(text) {}
    bool next(cl_record &record); // false at the end of the file
    bool failed() const { return lines_.failed(); }
    long long bytes_read() const { return lines_.bytes_read(); }
    long lines_read() const { return lines_.line_number(); }

private:
    line_reader lines_;
    std::string joined_; // a continued record; keeps its room from record to record
};

// The sense of a CL file's CIRCLE records. The host's files (a TOOL PATH/
// record before the first motion or CIRCLE record) turn clockwise about
// the record's axis, a negative turn by the right-hand rule, as its posts
// write them; others counter-clockwise; or as --circle says.
enum { CIRCLE_FROM_FILE, CIRCLE_CW, CIRCLE_CCW };
// A CIRCLE record's numbers (centre, axis, ...) of a clockwise file, kept as
// the counter-clockwise turn about the axis reversed, as every arc is.
inline void turn_counter_clockwise(double *circle)
{
    circle[3] = -circle[3], circle[4] = -circle[4], circle[5] = -circle[5];
}

class circle_sense {
public:
    explicit circle_sense(int given) : clockwise_(given == CIRCLE_CW), known_(given != CIRCLE_FROM_FILE) {}
    // The sense, from what the file has shown so far: a piece of it, in
    // order, or a record read.
    bool of(std::string_view piece);
    bool of(const cl_record &r);

private:
    bool clockwise_, known_;
};

// A record's numbers, up to `room` kept: 3 (a position) or 6 (with the
// tool axis) of a motion record. Returns the count, or -1 with the fault.
int read_motion(std::string_view arguments, double *numbers, int room, row_fault &fault);

// A CIRCLE record's centre and axis, and the whole turns before its end
// that a helix's ",TIMES,n" gives (0 without): seven numbers. The count of
// numbers read (7 or more), or -1 with the fault.
int read_circle(std::string_view arguments, double (&numbers)[7], row_fault &fault);

// Whether a word is `upper` in any case, as major words are written.
bool same_word(std::string_view word, std::string_view upper);

// Records kept as read, texts and all, to be taken apart later on another
// thread: those of a file read on past the pieces it was cut in.
struct kept_records {
    struct kept {
        long line;
        record_kind kind;
        bool from, cut_short;
        std::size_t major, major_size, arguments, arguments_size; // in text
    };
    std::vector<kept> records;
    std::string text;

    void add(const cl_record &r);
    cl_record operator[](std::size_t n) const; // pointing into text
    std::size_t size() const { return records.size(); }
    void clear() { records.clear(), text.clear(); }
};

// Whether a record is one of a CL file: a motion, rapid or operation
// record, or a word of letters, digits, '-' and '_' before a '/'.
bool is_cl_record(const cl_record &r);
