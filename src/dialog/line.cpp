#include "dialog/line.h"

#include <charconv>
#include <cstring>

static_assert(LONGEST_FORMAT < LINE_SIZE);

namespace {

char *copy(char *to, const char *from, int n)
{
    std::memcpy(to, from, static_cast<std::size_t>(n));
    return to + n;
}

} // namespace

// A format's own text always fits; only what stands for its conversion is
// held to the room left before the format's tail.
void format_number(line_buffer &line, const line_format &format, double value)
{
    char *at = copy(line.text, format.text, format.before);
    char *const limit = line.text + LINE_SIZE - 1 - format.tail;
    auto r = std::to_chars(at, limit, value, std::chars_format::fixed, format.precision);
    if (r.ec != std::errc())
        r = std::to_chars(at, limit, value, std::chars_format::scientific, 3);
    if (r.ec == std::errc())
        at = r.ptr;
    *copy(at, format.text + format.after, format.tail) = '\0';
}

void format_text(line_buffer &line, const line_format &format, const char *text)
{
    char *at = copy(line.text, format.text, format.before);
    const std::size_t room = static_cast<std::size_t>(line.text + LINE_SIZE - 1 - format.tail - at);
    const auto *const end = static_cast<const char *>(std::memchr(text, '\0', room));
    at = copy(at, text, static_cast<int>(end ? static_cast<std::size_t>(end - text) : room));
    *copy(at, format.text + format.after, format.tail) = '\0';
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
