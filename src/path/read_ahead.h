// The files of a check read a batch ahead of it: their records parsed and
// their inverses begun on the pool, the check taking them in order.
// Each returns EXIT_FINE, EXIT_PROBLEM for a file without a motion
// record or block, EXIT_USAGE when it could not be read.
#pragma once

#include <cstdio>
#include <string>

#include "base/progress.h"
#include "path/check.h"
#include "path/checker.h"
#include "path/survey.h"
#include "programs/nc_reader.h"

// done: the bytes of the files before, and after, this one.
int read_program(checker &check, progress_line &progress, long long &done, std::FILE *in, const char (&letters)[2],
                 bool inch, const nc_facts &facts, const check_options &options);
// head: what was read of the file before; circles: CIRCLE records are
// read, for the tip; planning: the plan a survey's moves go into, or null.
int read_cl_file(checker &check, progress_line &progress, long long &done, std::FILE *in, std::string &head,
                 bool circles, const check_options &options, plan_follower *planning);
