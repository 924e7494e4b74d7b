// Standard input read more than once: kept in a temporary file.
#pragma once

#include <cstdio>

// Standard input kept in a temporary file, for a second reading; null
// when it could not be.
std::FILE *spooled_standard_input();

// A second copy of a temporary file, read on its own.
std::FILE *copy_of(std::FILE *spool);
