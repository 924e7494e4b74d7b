// A line format: fixed text around one conversion, "%.Nf" or "%s". It is
// split when the program is built, so a malformed format stops the build
// and formatting a line only copies and converts.
#pragma once

// A format's fixed text is at most this long, so a line always has room.
inline constexpr int LONGEST_FORMAT = 64;

namespace line_format_detail {
// Not constexpr: reaching one while building a format stops the build, and
// the compiler's message names it.
inline void format_needs_exactly_one_conversion() {}
inline void format_text_too_long() {}
} // namespace line_format_detail

struct line_format {
    const char *text;
    int before;    // bytes before the '%'
    int precision; // the N of "%.Nf"
    int after;     // where the text after the conversion starts
    int tail;      // bytes from there to the end

    consteval line_format(const char *format) : text(format), before(0), precision(0), after(0), tail(0)
    {
        int length = 0;
        while (format[length])
            ++length;
        while (before < length && format[before] != '%')
            ++before;
        int at = before + 1;
        if (at < length && format[at] == '.')
            while (++at < length && format[at] >= '0' && format[at] <= '9')
                precision = precision * 10 + (format[at] - '0');
        if (before == length || at >= length || (format[at] != 'f' && format[at] != 's'))
            line_format_detail::format_needs_exactly_one_conversion();
        after = at + 1;
        for (int rest = after; rest < length; ++rest)
            if (format[rest] == '%')
                line_format_detail::format_needs_exactly_one_conversion();
        tail = length - after;
        if (before + tail > LONGEST_FORMAT)
            line_format_detail::format_text_too_long();
    }
};
