// Machine files: a small TOML text that describes a machine with two
// rotary axes, read into the record the kinematics work on, and written
// back from any record.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "geometry/kinematics.h"
#include "machines/post_table.h"

// Files larger than this are refused unread.
inline constexpr long LARGEST_MACHINE_FILE = 65536;

struct machine_fault {
    long line, column;
    std::string what;
};

// The machine of the text, or every fault found in it (at least one); its
// [post] table too where post is given.
bool parse_machine(std::string_view text, machine_record &m, std::vector<machine_fault> &faults,
                   post_table *post = nullptr);

// The machine of the file, its path kept in the record; false with the
// faults written to err as "toolaxis: FILE:LINE:COLUMN: what".
bool read_machine_file(const std::string &path, machine_record &m, std::FILE *err, post_table *post = nullptr);

// A machine file that reads back as this machine.
std::string machine_file_text(const machine_record &m, const post_table *post = nullptr);
