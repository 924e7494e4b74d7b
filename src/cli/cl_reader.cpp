/*
 * Turns the lines of a CL file into records, and the arguments of a motion record into numbers.
 * next() drops comments and blank lines, joins lines that end in "$" and classifies the result by
 * the word before the slash. Trouble with the text is marked by cut_short, and the record is still
 * handed over, so the caller decides what to report.
 */
#include "cli/cl_reader.h"

#include <cstring>

namespace {

bool blank(char c)
{
    return c == ' ' || c == '\t';
}

std::string_view trimmed(std::string_view s)
{
    while (!s.empty() && blank(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && blank(s.back()))
        s.remove_suffix(1);
    return s;
}

// The line without its "$$" comment, trimmed.
std::string_view without_comment(std::string_view line)
{
    const std::size_t comment = line.find("$$");
    return trimmed(comment == std::string_view::npos ? line : line.substr(0, comment));
}

bool same_word(std::string_view word, const char *upper)
{
    const std::size_t n = std::strlen(upper);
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

// "GOTO / 1,2,3" gives the major word GOTO and the arguments " 1,2,3". Without a slash the whole
// text is the major word and there are no arguments.
void classify(cl_record &r, std::string_view text)
{
    const std::size_t slash = text.find('/');
    r.major = trimmed(text.substr(0, slash));
    r.arguments = slash == std::string_view::npos ? std::string_view() : text.substr(slash + 1);
    r.from = same_word(r.major, "FROM");
    r.kind = r.from || same_word(r.major, "GOTO")   ? MOTION_RECORD
             : same_word(r.major, "RAPID")          ? RAPID_RECORD
             : same_word(r.major, "TOOL PATH")      ? OPERATION_START
             : same_word(r.major, "END-OF-PATH")    ? OPERATION_END
                                                    : OTHER_RECORD;
}

} // namespace

bool cl_reader::next(cl_record &record)
{
    std::string_view line;
    bool continued = false;
    record.cut_short = false;
    while (lines_.next(line)) {
        if (lines_.too_long()) {
            // An overlong line counts as an empty one: it ends a record in progress, or becomes a
            // record of its own with an empty major word.
            record.cut_short = true;
            line = std::string_view();
        }
        std::string_view text = without_comment(line);
        if (!continued) {
            if (text.empty() && !record.cut_short)
                continue;
            record.line = lines_.line_number();
        }
        // The comment is gone by now, so "GOTO/1, $ $$ note" still continues on the next line.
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
        // Text that does not fit is dropped, but its lines are still consumed until one without
        // "$", so the next record starts in the right place.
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

// Returns how many fields there are, or -1 after a faulty one. Fields past the sixth are read and
// counted but not stored, so 7 numbers return 7 and the caller can refuse them.
int read_motion(std::string_view arguments, double (&numbers)[6], row_fault &fault)
{
    int count = 0;
    char field[128];
    std::size_t at = 0;
    for (;;) {
        const std::size_t comma = arguments.find(',', at);
        const std::string_view raw =
            trimmed(arguments.substr(at, comma == std::string_view::npos ? comma : comma - at));
        // Spaces may stand anywhere: a field is its text without them.
        std::string_view text = raw;
        if (raw.find_first_of(" \t") != std::string_view::npos) {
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
        if (count < 6)
            numbers[count] = value;
        ++count;
        if (comma == std::string_view::npos)
            break;
        at = comma + 1;
    }
    return count;
}
