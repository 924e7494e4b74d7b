// --linearize: a copy of the CL input with the feed moves whose tip leaves
// the line beyond the tolerance split by inserted GOTO records.
#pragma once

#include <cmath>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "base/rows.h"
#include "geometry/pose.h"

// The inserted points of a split move: tips on the segment, tool axes on
// the great circle, each part within the tolerance with the poses the
// inverse gives (continuing from the pose before); the fewest equal parts
// that do. from: the pose before, with its tool axis; the axes need not
// be of unit length.
// Where angle_tolerance is finite, the tool axis of each part also keeps
// within that many degrees of the great circle while the angles move
// linearly.
// False when no split of up to MOST_PARTS parts does, or when finding it
// would take more than MOST_SAMPLES_SPENT samples of the tip.
inline constexpr int MOST_PARTS = 1000;
inline constexpr long MOST_SAMPLES_SPENT = 2000000;
struct split_point {
    vec3 tip, axis;
};
bool split_move(const machine_record &m, const placement &p, const whole_pose &from, const vec3 &from_axis,
                const vec3 &to_tip, const vec3 &to_axis, double tolerance, std::vector<split_point> &points,
                double angle_tolerance = INFINITY);

// The most degrees the tool axis leaves the great circle through a and b
// (of unit length) while the angles go linearly from one pose to the other.
double axis_deviation(const machine_record &m, angle_pair from, angle_pair to, const vec3 &a, const vec3 &b);

// The input copied byte for byte, the inserted records placed before the
// record of the move they split, each with that record's line ending;
// several files one after the other, a line end put between two where the
// first lacks its last.
class cl_copy {
public:
    // inputs: the files read as one path, in order (opened when reached).
    cl_copy(std::FILE *out, std::vector<std::FILE *> inputs, int digits);
    void insert(int file, long line, const std::vector<split_point> &points);
    // The rest of every file; false when a file could not be read or the
    // output refused a byte.
    bool finish();
    long inserted() const { return inserted_; }

private:
    bool fill();
    std::string_view piece(bool &line_end);
    void copy_lines_before(long line);
    void reach(int file);

    out_buffer out_;
    std::vector<std::FILE *> inputs_;
    int file_ = -1;
    long line_ = 1; // the line about to be copied
    std::vector<char> buffer_;
    std::size_t start_ = 0, end_ = 0;
    bool failed_ = false;
    long inserted_ = 0;
    char last_ = '\n'; // the last byte copied
};
