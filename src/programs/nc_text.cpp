#include "programs/nc_text.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "base/rows.h"

bool is_letter(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

bool is_digit(char c)
{
    return c >= '0' && c <= '9';
}

char upper(char c)
{
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

bool is_space(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v';
}

// Without a UTF-8 byte-order mark at its start, as an editor may leave on
// a program's first line.
std::string_view past_bom(std::string_view s)
{
    return s.substr(0, 3) == "\xEF\xBB\xBF" ? s.substr(3) : s;
}

// A parameter or an expression where a word's number should be, which the
// reader does not evaluate: what kind, or null.
const char *unevaluated(std::string_view s, std::size_t at)
{
    if (at < s.size() && (s[at] == '+' || s[at] == '-'))
        ++at;
    if (at >= s.size())
        return nullptr;
    const char c = s[at];
    const bool digit_after = at + 1 < s.size() && s[at + 1] >= '0' && s[at + 1] <= '9';
    if (c == '#')
        return "# variables are not evaluated";
    if (c == '[')
        return "expressions are not evaluated";
    if ((c == 'Q' || c == 'q') && (digit_after || (at + 1 < s.size() && std::strchr("LRSlrs", s[at + 1]))))
        return "Q parameters are not evaluated";
    if ((c == 'R' || c == 'r') && digit_after)
        return "R parameters are not evaluated";
    return nullptr;
}

// A number as NC programs write it: "-12.5", "30.", "+10", ".5"; at `at`,
// which moves past it. False when none is there or it is not finite.
bool read_nc_number(std::string_view s, std::size_t &at, double &value)
{
    std::size_t end = at;
    bool negative = false;
    if (end < s.size() && (s[end] == '+' || s[end] == '-'))
        negative = s[end++] == '-';
    const std::size_t digits = end;
    bool any = false;
    while (end < s.size() && is_digit(s[end]))
        ++end, any = true;
    if (end < s.size() && s[end] == '.') {
        ++end;
        while (end < s.size() && is_digit(s[end]))
            ++end, any = true;
    }
    if (!any)
        return false;
    double v;
    const std::from_chars_result r = read_double(s.data() + digits, s.data() + end, v);
    if (r.ec != std::errc() || !std::isfinite(v))
        return false;
    value = negative ? -v : v;
    at = end;
    return true;
}

// A word of letters from `at`, in upper case, at most 15 kept.
std::string_view letters_at(std::string_view s, std::size_t &at, char (&room)[16])
{
    std::size_t n = 0;
    while (at < s.size() && is_letter(s[at])) {
        if (n < sizeof room - 1)
            room[n++] = upper(s[at]);
        ++at;
    }
    return {room, n};
}

// G codes compared in tenths: G43.4 is 434.
long tenths(double g)
{
    return std::lround(g * 10);
}

// The text of a Heidenhain line past its block number.
std::string_view past_block_number(std::string_view s)
{
    s = trimmed(s);
    std::size_t at = 0;
    while (at < s.size() && is_digit(s[at]))
        ++at;
    if (at > 0 && (at == s.size() || is_space(s[at])))
        return trimmed(s.substr(at));
    return s;
}

bool begins_pgm(std::string_view s)
{
    char room[16];
    std::size_t at = 0;
    if (letters_at(s, at, room) != "BEGIN")
        return false;
    while (at < s.size() && is_space(s[at]))
        ++at;
    return letters_at(s, at, room) == "PGM";
}

// The unit a BEGIN PGM line ends with; false when it names none.
bool pgm_unit(std::string_view s, bool &inch)
{
    const std::size_t semicolon = s.find(';');
    s = trimmed(s.substr(0, semicolon));
    const std::size_t space = s.find_last_of(" \t");
    const std::string_view last = s.substr(space == std::string_view::npos ? 0 : space + 1);
    char room[16];
    std::size_t at = 0;
    const std::string_view word = letters_at(last, at, room);
    if (at != last.size() || (word != "MM" && word != "INCH"))
        return false;
    inch = word == "INCH";
    return true;
}

bool past_comment(std::string_view s, std::size_t &at)
{
    const std::size_t close = s.find(')', at);
    if (close == std::string_view::npos)
        return false;
    at = close + 1;
    return true;
}

bool next_iso_word(std::string_view s, std::size_t &at)
{
    while (at < s.size()) {
        if (s[at] == ';')
            return false;
        if (s[at] == '(') {
            if (!past_comment(s, at))
                return false;
        } else if (is_space(s[at])) {
            ++at;
        } else {
            return true;
        }
    }
    return false;
}

// The G20 or G21 of an ISO line outside its comments; 0 for none.
int iso_unit(std::string_view s)
{
    int found = 0;
    for (std::size_t at = 0; at < s.size();) {
        const char c = s[at];
        if (c == ';')
            break;
        if (c == '(') {
            if (!past_comment(s, at))
                break;
        } else if ((c == 'G' || c == 'g') && at + 1 < s.size()) {
            ++at;
            double g;
            if (read_nc_number(s, at, g) && (tenths(g) == 200 || tenths(g) == 210))
                found = tenths(g) == 200 ? 20 : 21;
        } else {
            ++at;
        }
    }
    return found;
}

// A fault block: counted as a block of the mode in force.
void fault(nc_words &w, char (&text)[96], const char *format, ...)
{
    w.block = w.fault = true;
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
}

// A Heidenhain word's number: all that follows its letters; false, the
// fault set, when it is none.
bool word_number(std::string_view word, std::string_view rest, double &value, nc_words &w, char (&text)[96])
{
    std::size_t n = 0;
    if (const char *kind = unevaluated(rest, 0))
        return fault(w, text, "%s", kind), false;
    if (!read_nc_number(rest, n, value) || n != rest.size())
        return fault(w, text, "%.*s without a number", static_cast<int>(word.size()), word.data()), false;
    return true;
}
