// The path of a CL file as verify follows it: its moves in order, each
// with the segment that ends in it and where that lies along the path.
// The file is read in pieces whose records are taken apart on a pool of
// threads, ahead of the taking.
#pragma once

#include <atomic>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "base/error_list.h"
#include "base/pipeline.h"
#include "geometry/kinematics.h"
#include "path/positions.h"
#include "programs/cl_chunks.h"
#include "programs/cl_reader.h"

// The angle of the great circle from one tool axis to the next, and what
// a point on it is scaled by (0 where it is too short or too nearly a half
// turn to be one): worked out once for a segment.
struct turn {
    double angle, scale;
};
turn turn_of(const vec3 &a, const vec3 &b);
// The unit vector on that great circle from a to b, a fraction u along.
inline vec3 turned_between(const vec3 &a, const vec3 &b, const turn &t, double u)
{
    const double w = t.angle;
    if (t.scale == 0) {
        const vec3 m = plus(times(a, 1 - u), times(b, u));
        const double n = length(m);
        return n > 0 ? times(m, 1 / n) : a;
    }
    return times(plus(times(a, std::sin((1 - u) * w)), times(b, std::sin(u * w))), t.scale);
}

// A move of the CL file and the segment of the path that ends in it.
struct path_point {
    vec3 tip, axis; // axis of unit length
    long line, from_line;
    int file, from_file; // of the files read in order, from 0
    bool feed;           // a feed move: its segment is cut
    bool has_from;       // a point before it: a segment, not a point alone
    vec3 from_tip, from_axis;
    turn turned; // from from_axis to axis
    bool arc;
    arc_record circle;
    double start, end; // along the path, at the segment's ends
    bool reached;
};

// A move's arc frame, from the move before (see positions.h).
inline arc_frame frame_of(const path_point &p)
{
    return frame_of(p.from_tip, p.tip, p.circle);
}

// The moves read ahead: with more than one thread on a thread of its own,
// which from three on takes the pieces' records apart on a pool of its
// own. What a batch's records had wrong is said as the batch is taken, so
// the messages come in the same order however many threads there are.
class cl_source {
public:
    // Files read in order as one path, with the names they are shown by.
    // piece: the bytes a piece holds, 0 for the usual.
    // circle: CIRCLE_FROM_FILE, CIRCLE_CW, CIRCLE_CCW.
    cl_source(const std::vector<std::FILE *> &in, const std::vector<const char *> &names, std::FILE *err, int threads,
              std::size_t piece, int circle);
    ~cl_source();
    cl_source(const cl_source &) = delete;
    cl_source &operator=(const cl_source &) = delete;

    bool next(path_point &p);

    // The count of the errors beyond those said, once next() has said
    // there is no more.
    void errors_said() { errors_.finish(err_, names_[said_file_]); }
    // Once next() has said there is no more.
    long faults() const { return faults_; }
    long moves() const { return moves_; }
    long feed_moves() const { return feed_moves_; }
    bool failed() const
    {
        for (std::FILE *f : in_)
            if (std::ferror(f))
                return true;
        return false;
    }

    struct batch; // a piece and what is made of it

private:
    static void read_on(void *given);
    bool feed(); // one batch handed on; false once the last is
    void take_next();
    void complain(batch &b, long line, const char *what);
    void link(batch &b);
    static void parse(void *owner, void *b);
    static void link(void *owner, void *b);
    static void turns(void *owner, void *b);
    static void publish(void *owner, void *b);

    const std::vector<std::FILE *> in_;
    const std::vector<const char *> names_;
    std::FILE *err_;
    // What the reading thread keeps: the pieces, or the records past them.
    error_list errors_; // said in order, as the batches are taken
    std::size_t said_file_ = 0;
    const std::size_t piece_;
    const int circle_sense_given_;
    alignas(64) std::size_t file_ = 0; // read now
    std::unique_ptr<cl_chunks> chunks_;
    circle_sense sense_;
    cl_reader *rest_ = nullptr;
    std::size_t fed_ = 0;
    bool ended_ = false;
    std::vector<batch> batches_;
    pipeline *work_ = nullptr;
    // What the stage that links the moves keeps.
    alignas(64) bool rapid_next_ = false, arc_next_ = false, has_last_ = false;
    arc_record circle_ = {};
    vec3 axis_ = {0, 0, 1};
    vec3 last_tip_ = {}, last_axis_ = {}; // of the move linked last
    long lines_before_ = 0, faults_ = 0, moves_ = 0, feed_moves_ = 0;
    std::size_t linked_file_ = 0;
    // What the taking thread keeps.
    alignas(64) batch *current_ = nullptr;
    std::size_t at_ = 0, arc_at_ = 0, taken_ = 0;
    struct {
        vec3 tip, axis;
        long line;
        int file;
        double end;
    } before_ = {}; // the move handed out last
    bool has_before_ = false;
    alignas(64) std::atomic<std::size_t> produced_{0};
    alignas(64) std::atomic<std::size_t> consumed_{0};
    std::atomic<bool> stop_{false};
    beside *helper_ = nullptr;
};
