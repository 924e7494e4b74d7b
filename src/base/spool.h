// An input read more than once that cannot be opened again (standard
// input, a pipe): kept in a temporary file.
#pragma once

#include <cstdio>
#include <string_view>

// What is left of `from` after `head`, what was read of it before, in a
// temporary file rewound for reading, and its size; null when it could
// not be kept.
std::FILE *kept_copy(std::FILE *from, long long *size = nullptr, std::string_view head = {});
