#include "dialog/line.h"

#include <algorithm>
#include <charconv>
#include <cstring>

namespace {

// Builds a line in place: at most LINE_SIZE - 1 bytes and the terminator.
struct line_writer {
    char *at, *const end;
    explicit line_writer(line_buffer &line) : at(line.text), end(line.text + LINE_SIZE - 1) {}
    char *limit(std::size_t reserve) const
    {
        return end - std::min(reserve, static_cast<std::size_t>(end - at));
    }
    // Copies as much of the n bytes as leaves `reserve` bytes free.
    void put(const char *text, std::size_t n, std::size_t reserve = 0)
    {
        n = std::min(n, static_cast<std::size_t>(limit(reserve) - at));
        std::memcpy(at, text, n);
        at += n;
    }
    void finish() { *at = '\0'; }
};

std::size_t tail_length(const line_format &f)
{
    return static_cast<std::size_t>(f.length - f.after);
}

} // namespace

void format_number(line_buffer &line, const line_format &format, double value)
{
    line_writer out(line);
    out.put(format.text, static_cast<std::size_t>(format.before), tail_length(format));
    char *const limit = out.limit(tail_length(format));
    auto r = std::to_chars(out.at, limit, value, std::chars_format::fixed, format.precision);
    if (r.ec != std::errc())
        r = std::to_chars(out.at, limit, value, std::chars_format::scientific, 3);
    if (r.ec == std::errc())
        out.at = r.ptr;
    out.put(format.text + format.after, tail_length(format));
    out.finish();
}

void format_text(line_buffer &line, const line_format &format, const char *text)
{
    line_writer out(line);
    out.put(format.text, static_cast<std::size_t>(format.before), tail_length(format));
    out.put(text, std::strlen(text), tail_length(format));
    out.put(format.text + format.after, tail_length(format));
    out.finish();
}

void format_date(char (&out)[DATE_SIZE], const std::tm &time)
{
    static constexpr char WEEKDAYS[7][4] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static constexpr char MONTHS[12][4] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                           "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    char *at = out;
    const auto name = [&](const char *text) {
        std::memcpy(at, text, 3);
        at += 3;
        *at++ = ' ';
    };
    const auto number = [&](long long value, int width, char after) {
        char digits[24];
        const auto r = std::to_chars(digits, digits + sizeof digits, value < 0 ? -value : value);
        int length = static_cast<int>(r.ptr - digits);
        if (value < 0)
            *at++ = '-';
        for (; width > length; --width)
            *at++ = '0';
        std::memcpy(at, digits, static_cast<std::size_t>(length));
        at += length;
        *at++ = after;
    };
    const unsigned weekday = static_cast<unsigned>(time.tm_wday), month = static_cast<unsigned>(time.tm_mon);
    name(weekday < 7 ? WEEKDAYS[weekday] : "???");
    name(month < 12 ? MONTHS[month] : "???");
    // Fields out of their ranges are clamped so the text keeps its length.
    const auto clamp = [](int v, int high) { return v < 0 ? 0 : v > high ? high : v; };
    number(clamp(time.tm_mday, 99), 2, ' ');
    number(clamp(time.tm_hour, 99), 2, ':');
    number(clamp(time.tm_min, 99), 2, ':');
    number(clamp(time.tm_sec, 99), 2, ' ');
    number(static_cast<long long>(time.tm_year) + 1900, 4, '\n');
    *at = '\0';
}

std::tm local_now()
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
#ifdef _WIN32
    if (localtime_s(&local, &now) != 0)
        local = std::tm{};
#else
    if (localtime_r(&now, &local) == nullptr)
        local = std::tm{};
#endif
    return local;
}
