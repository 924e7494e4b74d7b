// A line format: fixed text around one conversion, "%.Nf" or "%s". It is
// split when the program is built, so a malformed format stops the build
// and formatting a line only copies and converts.
#pragma once

// Its fixed text is at most this long, so a line always has room for it.
inline constexpr int LONGEST_FORMAT = 64;

namespace line_format_detail {
// Not constexpr: reaching it while building a format stops the build.
inline void format_needs_one_conversion_percent_dot_n_f_or_percent_s() {}
} // namespace line_format_detail

struct line_format {
    const char *text;
    int before;    // bytes before the '%'
    int precision; // the N of "%.Nf"
    int after;     // where the text after the conversion starts
    int length;
    int tail; // bytes after the conversion

    consteval line_format(const char *format)
        : text(format), before(0), precision(0), after(0), length(0), tail(0)
    {
        while (format[length])
            ++length;
        while (before < length && format[before] != '%')
            ++before;
        int at = before + 1;
        if (at < length && format[at] == '.')
            while (++at < length && format[at] >= '0' && format[at] <= '9')
                precision = precision * 10 + (format[at] - '0');
        if (before == length || at >= length || (format[at] != 'f' && format[at] != 's'))
            line_format_detail::format_needs_one_conversion_percent_dot_n_f_or_percent_s();
        after = at + 1;
        for (int rest = after; rest < length; ++rest)
            if (format[rest] == '%')
                line_format_detail::format_needs_one_conversion_percent_dot_n_f_or_percent_s();
        tail = length - after;
        if (before + tail > LONGEST_FORMAT)
            line_format_detail::format_needs_one_conversion_percent_dot_n_f_or_percent_s();
    }
};
