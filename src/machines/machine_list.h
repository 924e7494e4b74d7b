// The machines the command knows: the built-ins, then the machine files
// of the folders, and the one a -m argument names.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "geometry/kinematics.h"

// The built-ins, then every *.toml of each folder given, of each folder of
// TOOLAXIS_MACHINES, and of the user's own folder. False, with every fault
// written to err, when a file is unsound, repeats an id, or a folder given
// does not exist.
bool load_machines(const std::vector<std::string> &folders, std::vector<machine_record> &known, std::FILE *err);

// What -m names: a menu entry, an id or alias in any case, or a machine
// file (a path, or a name ending in .toml). False with the reason written.
bool pick_machine(const std::vector<machine_record> &known, const std::string &text, machine_record &m, std::FILE *err);
