// The [post] table of a machine file: how toolaxis post writes for this
// machine, each key standing for the flag of its name (lengths in the
// file's units). An empty optional is a key not given.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct post_table {
    std::optional<std::string> dialect, feed, program;
    std::optional<bool> tcp;
    std::optional<double> tool_length, tolerance, angle_tolerance, retract;
    std::optional<int> decimals;
    // Lines that stand for the writer's own, with {program}, {tool}, {rpm}
    // and {unit} filled in.
    std::optional<std::vector<std::string>> start, tool_change, end;
};

// A program's number or name as both dialects can write it.
bool sound_program_name(std::string_view name);
