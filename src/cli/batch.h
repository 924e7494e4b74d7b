// toolaxis forward and inverse: one query or a stream of rows, each row's
// answer written as CSV or JSON lines.
#pragma once

#include <cstdio>
#include <vector>

#include "base/exit_status.h"
#include "geometry/pose.h"

enum output_format { CSV, JSONL };

struct batch_options {
    const machine_record *target;
    bool inverse;    // false: forward
    angle_pair from; // the pose before the first row (inverse)
    int digits;      // < 0: shortest text that reads back
    output_format format;
    placement place;             // for rows of whole poses: 5 numbers forward, 6 inverse
    int threads = 1;             // at work on the rows, the caller's among them
    std::size_t batch_lines = 0; // rows a batch holds; 0: the usual
};

// One query from the command line: the numbers of one row, as written.
int run_query(const batch_options &options, const std::vector<const char *> &fields, std::FILE *out, std::FILE *err);

// Rows from the files named ("-" is standard input), read as one stream.
int run_batch(const batch_options &options, const std::vector<const char *> &files, std::FILE *out, std::FILE *err);
