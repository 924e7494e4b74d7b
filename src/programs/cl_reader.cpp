#include "programs/cl_reader.h"

#include <charconv>
#include <cmath>
#include <cstring>

namespace {

bool blank(char c)
{
    return c == ' ' || c == '\t';
}

// The line without its "$$" comment, trimmed.
std::string_view without_comment(std::string_view line)
{
    if (line.empty()) // a line skipped as too long has no text at all
        return line;
    // Most lines hold no '$' at all: one scan tells.
    const void *dollar = std::memchr(line.data(), '$', line.size());
    if (dollar) {
        const std::size_t comment =
            line.find("$$", static_cast<std::size_t>(static_cast<const char *>(dollar) - line.data()));
        if (comment != std::string_view::npos)
            line = line.substr(0, comment);
    }
    return trimmed(line);
}

void classify(cl_record &r, std::string_view text)
{
    const std::size_t slash = text.find('/');
    r.major = trimmed(text.substr(0, slash));
    r.arguments = slash == std::string_view::npos ? std::string_view() : text.substr(slash + 1);
    const bool go_to = same_word(r.major, "GOTO");
    r.from = !go_to && same_word(r.major, "FROM");
    r.kind = go_to || r.from                     ? MOTION_RECORD
             : same_word(r.major, "RAPID")       ? RAPID_RECORD
             : same_word(r.major, "TOOL PATH")   ? OPERATION_START
             : same_word(r.major, "END-OF-PATH") ? OPERATION_END
             : same_word(r.major, "CIRCLE")      ? CIRCLE_RECORD
                                                 : OTHER_RECORD;
    r.slash = slash != std::string_view::npos;
}

} // namespace

bool same_word(std::string_view word, std::string_view upper)
{
    const std::size_t n = upper.size();
    if (word.size() != n)
        return false;
    for (std::size_t at = 0; at < n; ++at) {
        char c = word[at];
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
        if (c != upper[at])
            return false;
    }
    return true;
}

bool cl_reader::next(cl_record &record)
{
    std::string_view line;
    bool continued = false;
    record.cut_short = false;
    while (lines_.next(line)) {
        if (lines_.too_long()) {
            record.cut_short = true;
            line = std::string_view();
        }
        std::string_view text = without_comment(line);
        if (!continued) {
            if (text.empty() && !record.cut_short)
                continue;
            record.line = lines_.line_number();
        }
        const bool goes_on = !text.empty() && text.back() == '$';
        if (goes_on)
            text.remove_suffix(1);
        if (!continued && !goes_on) {
            classify(record, text);
            return true;
        }
        if (!continued)
            joined_.clear();
        continued = true;
        if (joined_.size() + text.size() > LONGEST_LINE)
            record.cut_short = true;
        else
            joined_.append(text);
        if (!goes_on) {
            classify(record, joined_);
            return true;
        }
    }
    if (!continued)
        return false;
    record.cut_short = true; // the file ended inside the record
    classify(record, joined_);
    return true;
}

namespace {

// Numbers as CAM systems write them, "1.5,-2,+.25": read straight through.
// Anything else (spaces inside a number, a fault) is left to the careful
// reading below; -1 then.
int read_plain_motion(std::string_view arguments, double *numbers, int room)
{
    const char *at = arguments.data(), *const end = at + arguments.size();
    int count = 0;
    for (;;) {
        while (at < end && blank(*at))
            ++at;
        if (at < end && *at == '+' && at + 1 < end && at[1] != '+' && at[1] != '-')
            ++at;
        double value;
        const auto r = read_double(at, end, value);
        if (r.ec != std::errc() || !std::isfinite(value) || count == room)
            return -1;
        numbers[count++] = value;
        at = r.ptr;
        while (at < end && blank(*at))
            ++at;
        if (at == end)
            return count;
        if (*at++ != ',')
            return -1;
    }
}

} // namespace

int read_circle(std::string_view arguments, double (&numbers)[7], row_fault &fault)
{
    // TIMES, n: a word among the numbers, with spaces anywhere.
    std::size_t times = std::string_view::npos;
    for (std::size_t comma = arguments.find(','); comma != std::string_view::npos;
         comma = arguments.find(',', comma + 1)) {
        const std::size_t next = arguments.find(',', comma + 1);
        if (same_word(trimmed(arguments.substr(comma + 1, next == std::string_view::npos ? next : next - comma - 1)),
                      "TIMES")) {
            times = comma;
            break;
        }
    }
    double turns = 0;
    if (times != std::string_view::npos) {
        const std::size_t after = arguments.find(',', times + 1);
        double n[2];
        if (after == std::string_view::npos || read_motion(arguments.substr(after + 1), n, 2, fault) != 1 ||
            !(n[0] >= 0 && n[0] <= 1e6) || n[0] != std::floor(n[0])) {
            std::snprintf(fault.text, sizeof fault.text, "TIMES needs one whole number of turns");
            return -1;
        }
        turns = n[0];
        arguments = arguments.substr(0, times);
    }
    const int count = read_motion(arguments, numbers, 7, fault);
    if (count >= 0 && count < 7) {
        std::snprintf(fault.text, sizeof fault.text, "CIRCLE needs 7 numbers or more, found %d", count);
        return -1;
    }
    if (count >= 0)
        numbers[6] = turns;
    return count;
}

int read_motion(std::string_view arguments, double *numbers, int room, row_fault &fault)
{
    const int plain = read_plain_motion(arguments, numbers, room);
    if (plain >= 0)
        return plain;
    int count = 0;
    char field[128];
    std::size_t at = 0;
    for (;;) {
        const std::size_t comma = arguments.find(',', at);
        const std::string_view raw =
            trimmed(arguments.substr(at, comma == std::string_view::npos ? comma : comma - at));
        // Spaces may stand anywhere: a field is its text without them.
        std::string_view text = raw;
        bool spaced = false;
        for (char c : raw)
            spaced = spaced || blank(c);
        if (spaced) {
            std::size_t length = 0;
            for (char c : raw)
                if (!blank(c) && length < sizeof field)
                    field[length++] = c;
            text = std::string_view(field, length);
        }
        if (text.empty()) {
            std::snprintf(fault.text, sizeof fault.text, "an empty field");
            return -1;
        }
        double value;
        if (!read_number(text, value, fault))
            return -1;
        if (count < room)
            numbers[count] = value;
        ++count;
        if (comma == std::string_view::npos)
            break;
        at = comma + 1;
    }
    return count;
}

bool is_cl_record(const cl_record &r)
{
    if (r.kind != OTHER_RECORD)
        return true;
    // The records written without a '/'.
    const std::string_view first = r.major.substr(0, r.major.find_first_of(" \t"));
    for (const char *word : {"PARTNO", "PPRINT", "INSERT", "REMARK", "FINI", "END", "STOP"})
        if (same_word(first, word))
            return true;
    if (!r.slash || r.major.empty())
        return false;
    for (char c : r.major) {
        const bool word = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
                          c == '_' || c == ' ';
        if (!word)
            return false;
    }
    return true;
}

void kept_records::add(const cl_record &r)
{
    kept k = {r.line, r.kind, r.from, r.cut_short, text.size(), r.major.size(), 0, r.arguments.size()};
    text.append(r.major);
    k.arguments = text.size();
    text.append(r.arguments);
    records.push_back(k);
}

cl_record kept_records::operator[](std::size_t n) const
{
    const kept &k = records[n];
    cl_record r = {};
    r.line = k.line, r.kind = k.kind, r.from = k.from, r.cut_short = k.cut_short;
    r.major = std::string_view(text).substr(k.major, k.major_size);
    r.arguments = std::string_view(text).substr(k.arguments, k.arguments_size);
    return r;
}

bool circle_sense::of(std::string_view piece)
{
    if (known_)
        return clockwise_;
    cl_reader reader(piece);
    cl_record r;
    while (!known_ && reader.next(r))
        of(r);
    return clockwise_;
}

bool circle_sense::of(const cl_record &r)
{
    if (!known_ && (r.kind == OPERATION_START || r.kind == MOTION_RECORD || r.kind == CIRCLE_RECORD))
        clockwise_ = r.kind == OPERATION_START, known_ = true;
    return clockwise_;
}
