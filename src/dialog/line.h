// One formatted listing line at a time, in a fixed buffer that no value or
// host text can overflow.
#pragma once

#include <cstddef>
#include <ctime>

#include "base/line_format.h"

inline constexpr std::size_t LINE_SIZE = 256;

struct line_buffer {
    char text[LINE_SIZE];
};

// The number reads as C's printf prints it with format's "%.Nf" in the C
// locale, whatever locale the host has set; a number whose fixed-point text
// would not fit is written as "%.3e" would write it.
void format_number(line_buffer &line, const line_format &format, double value);

// text stands for format's "%s", copied literally and cut where the line
// would run out of room; the rest of the format is kept.
void format_text(line_buffer &line, const line_format &format, const char *text);

// "Www Mmm dd hh:mm:ss yyyy\n", English names, whatever the locale.
inline constexpr std::size_t DATE_SIZE = 40;
void format_date(char (&out)[DATE_SIZE], const std::tm &time);

// The current local time; all zero if the clock cannot be read.
std::tm local_now();
