#include "nc/nc_reader.h"

#include <cmath>
#include <cstdarg>
#include <cstring>

namespace {

bool is_letter(char c)
{
    // Plain ASCII ranges: a byte above 127, negative where char is signed, is simply no letter,
    // where std::isalpha would be undefined for it.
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

// A number as NC programs write it: "-12.5", "30.", "+10", ".5"; at `at`,
// which moves past it. False when none is there or it is not finite.
bool read_nc_number(std::string_view s, std::size_t &at, double &value)
{
    // The scan runs on `end`; `at` and `value` are written only on success, so a caller's position
    // stands after a failure.
    std::size_t end = at;
    bool negative = false;
    if (end < s.size() && (s[end] == '+' || s[end] == '-'))
        negative = s[end++] == '-';
    // The sign is dealt with apart because std::from_chars, whose result type read_double returns,
    // accepts no leading '+'.
    const std::size_t digits = end;
    // One digit on either side of the point is enough: "30." and ".5" pass, "-" and "." do not.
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
    // The text ends where the digits do, so no exponent is taken: "1E5" gives 1 and leaves "E5" to
    // be read as the next word.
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
        // Letters past the fifteenth are dropped but still stepped over, so a long keyword is
        // consumed whole. The view returned points into `room` and lasts only until `room` is
        // filled again.
        if (n < sizeof room - 1)
            room[n++] = upper(s[at]);
        ++at;
    }
    return {room, n};
}

// G codes compared in tenths: G43.4 is 434.
long tenths(double g)
{
    // Rounded because a code such as 43.4 has no exact double, and a cut-off product could miss
    // its case by one.
    return std::lround(g * 10);
}

// The text of a Heidenhain line past its block number.
std::string_view past_block_number(std::string_view s)
{
    s = trimmed(s);
    std::size_t at = 0;
    while (at < s.size() && is_digit(s[at]))
        ++at;
    // Digits count as a block number only when a space or the end follows: "12 L X+5" gives "L
    // X+5" and a lone "12" gives nothing, while "5L" and "N10 G1" stay whole.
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
    // The last word must be letters throughout: "BEGIN PGM PART MM" gives MM, while a line ending
    // in "PART2" stops at the digit and names no unit. `inch` is then left as it was.
    if (at != last.size() || (word != "MM" && word != "INCH"))
        return false;
    inch = word == "INCH";
    return true;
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
            const std::size_t close = s.find(')', at);
            if (close == std::string_view::npos)
                break;
            at = close + 1;
        } else if ((c == 'G' || c == 'g') && at + 1 < s.size()) {
            ++at;
            double g;
            // `at` is already past the G, so the loop moves on even when no number follows. A
            // later unit code on the line replaces an earlier one, and G20.1, at 201 tenths, is
            // neither.
            if (read_nc_number(s, at, g) && (tenths(g) == 200 || tenths(g) == 210))
                found = tenths(g) == 200 ? 20 : 21;
        } else {
            ++at;
        }
    }
    return found;
}

} // namespace

nc_reader::nc_reader(std::FILE *file, const char (&letters)[2], bool inch, const nc_facts &facts)
    : lines_(file), letters_{upper(letters[0]), upper(letters[1])}, inch_(inch), dialect_(facts.dialect)
{
    unit(facts.unit_found ? facts.inch : inch);
}

bool nc_reader::fault(nc_block &b, const char *format, ...)
{
    // Counted as a block of the mode in force.
    b.motion = false, b.rapid = rapid_, b.arc = false, b.tcp = tcp_;
    va_list args;
    va_start(args, format);
    std::vsnprintf(b.fault, sizeof b.fault, format, args);
    va_end(args);
    return true;
}

int nc_reader::axis_of(char letter) const
{
    switch (letter) {
    case 'X': return 0;
    case 'Y': return 1;
    case 'Z': return 2;
    }
    // The rotary axes are always 3 and 4, in the order the machine names them, whatever their
    // letters.
    return letter == letters_[0] ? 3 : letter == letters_[1] ? 4 : -1;
}

bool nc_reader::foreign(char letter) const
{
    // Asked only once axis_of() has found no axis, so an A, B or C here is one this machine lacks.
    // U, V and W count only if the machine itself uses one of them; otherwise they are read past.
    if (letter >= 'A' && letter <= 'C')
        return true;
    const auto uvw = [](char c) { return c >= 'U' && c <= 'W'; };
    return uvw(letter) && (uvw(letters_[0]) || uvw(letters_[1]));
}

void nc_reader::set(int axis, double value, bool incremental)
{
    // Only X, Y and Z have a unit to convert; the rotary axes are angles. Working in millimetres
    // on an inch program, X2 is stored as 50.8, and an incremental X1 after it gives 76.2. What is
    // stored is in the working unit, so a later change of unit leaves it alone.
    if (axis < 3)
        value *= scale_;
    axes_[axis] = incremental ? axes_[axis] + value : value;
}

bool nc_reader::next(nc_block &b)
{
    std::string_view line;
    while (lines_.next(line)) {
        b.line = lines_.line_number();
        if (lines_.too_long())
            return fault(b, "line too long, skipped");
        const bool found = dialect_ == NC_HEIDENHAIN ? heidenhain(line, b) : iso(line, b);
        if (found)
            return true;
    }
    return false;
}

// Returns whether the line is a motion block or a fault.
bool nc_reader::iso(std::string_view s, nc_block &b)
{
    s = trimmed(s);
    if (!s.empty() && s[0] == '/')
        s.remove_prefix(1); // block delete: the block is read as present
    if (!s.empty() && s[0] == '%')
        return false;
    double given[5];
    bool has[5] = {}, any = false, no_motion = false;
    bool rapid = rapid_, arc = arc_, incremental = incremental_, tcp = tcp_;
    for (std::size_t at = 0; at < s.size();) {
        const char c = s[at];
        if (is_space(c)) {
            ++at;
            continue;
        }
        if (c == ';')
            break;
        if (c == '(') {
            const std::size_t close = s.find(')', at);
            if (close == std::string_view::npos)
                break;
            at = close + 1;
            continue;
        }
        if (!is_letter(c))
            return fault(b, "'%c' where a word was expected", c >= ' ' && c <= '~' ? c : '?');
        char room[16];
        const std::string_view word = letters_at(s, at, room);
        if (word.size() > 1) {
            // A keyword of the control's own, as Siemens writes them.
            if (word == "TRAORI")
                tcp = true;
            else if (word == "TRAFOOF")
                tcp = false;
            while (at < s.size() && !is_space(s[at]) && s[at] != ';' && s[at] != '(')
                ++at;
            if (at < s.size() && s[at] == '(') {
                const std::size_t close = s.find(')', at);
                at = close == std::string_view::npos ? s.size() : close + 1;
            }
            continue;
        }
        const char letter = upper(c);
        if (at < s.size() && s[at] == '=')
            ++at;
        double value;
        if (!read_nc_number(s, at, value))
            return fault(b, "%c without a number", letter);
        const int axis = axis_of(letter);
        if (axis >= 0) {
            given[axis] = value, has[axis] = true, any = true;
            continue;
        }
        if (foreign(letter))
            return fault(b, "%c is not an axis of this machine (%c, %c)", letter, letters_[0], letters_[1]);
        if (letter != 'G')
            continue; // N, O, F, S, T, M, H, D, I, J, K, R and the like
        switch (tenths(value)) {
        case 0: rapid = true, arc = false; break;
        case 10: rapid = false, arc = false; break;
        case 20:
        case 30: rapid = false, arc = true; break;
        case 900: incremental = false; break;
        case 910: incremental = true; break;
        case 200: unit(true); break;
        case 210: unit(false); break;
        case 434:
        case 435: tcp = true; break;
        case 490: tcp = false; break;
        // A dwell, a reference return, a preset or machine coordinates:
        // their words are no move of the program's path.
        case 40: case 100: case 280: case 300: case 520: case 530: case 920: no_motion = true; break;
        }
    }
    rapid_ = rapid, arc_ = arc, incremental_ = incremental, tcp_ = tcp;
    if (!any || no_motion)
        return false;
    for (int a = 0; a < 5; ++a)
        if (has[a])
            set(a, given[a], incremental);
    b.motion = true, b.rapid = rapid, b.arc = arc, b.tcp = tcp;
    std::memcpy(b.axes, axes_, sizeof axes_);
    return true;
}

bool nc_reader::heidenhain(std::string_view s, nc_block &b)
{
    s = past_block_number(s);
    const std::size_t semicolon = s.find(';');
    if (semicolon != std::string_view::npos)
        s = trimmed(s.substr(0, semicolon));
    if (s.empty() || s[0] == '*')
        return false;
    std::size_t at = 0;
    char room[16];
    const std::string_view head = letters_at(s, at, room);
    if (at < s.size() && !is_space(s[at]))
        return false; // "L+", "FN0:", numbers: not a block this reads
    const bool line = head == "L", arc = head == "C" || head == "CR" || head == "CT";
    if (head == "LP" || head == "CP")
        return fault(b, "polar moves (%.*s) are not read", static_cast<int>(head.size()), head.data());
    if (head == "BEGIN") {
        bool inch;
        if (begins_pgm(s) && pgm_unit(s, inch))
            unit(inch);
        return false;
    }
    if (head == "FUNCTION") {
        const std::string_view rest = trimmed(s.substr(at));
        char word[16];
        std::size_t w = 0;
        const std::string_view first = letters_at(rest, w, word);
        if (first == "TCPM")
            tcp_ = true;
        else if (first == "RESET" && trimmed(rest.substr(w)).substr(0, 4) == "TCPM")
            tcp_ = false;
        return false;
    }
    double given[5];
    bool has[5] = {}, incremental[5] = {}, any = false;
    bool rapid = rapid_;
    while (at < s.size()) {
        if (is_space(s[at])) {
            ++at;
            continue;
        }
        const std::size_t start = at;
        const std::string_view word = letters_at(s, at, room);
        const std::size_t end = s.find_first_of(" \t", at);
        const std::string_view rest = s.substr(at, end == std::string_view::npos ? s.size() - at : end - at);
        if (word.empty() || !(line || arc)) {
            // Only M128 and M129 of the words of other blocks matter.
            if (word == "M" && (rest == "128" || rest == "129"))
                tcp_ = rest == "128";
            at = end == std::string_view::npos ? s.size() : end;
            if (word.empty() && start == at)
                ++at;
            continue;
        }
        const bool relative = word.size() == 2 && word[0] == 'I';
        const char letter = word.size() == 1 ? word[0] : relative ? word[1] : 0;
        const int axis = letter ? axis_of(letter) : -1;
        if (axis >= 0) {
            double value;
            std::size_t n = 0;
            if (!read_nc_number(rest, n, value) || n != rest.size())
                return fault(b, "%.*s without a number", static_cast<int>(word.size()), word.data());
            given[axis] = value, has[axis] = true, incremental[axis] = relative, any = true;
        } else if (letter && foreign(letter)) {
            return fault(b, "%c is not an axis of this machine (%c, %c)", letter, letters_[0], letters_[1]);
        } else if (word == "FMAX") {
            rapid = true;
        } else if (word[0] == 'F') {
            rapid = false; // F500, FAUTO, FU, FZ
        } else if (word == "M" && (rest == "128" || rest == "129")) {
            tcp_ = rest == "128";
        } // R0, RL, RR, DR+, M3 and the like are read past
        at = end == std::string_view::npos ? s.size() : end;
    }
    rapid_ = rapid;
    if (!(line || arc) || !any)
        return false;
    for (int a = 0; a < 5; ++a)
        if (has[a])
            set(a, given[a], incremental[a]);
    b.motion = true, b.rapid = rapid, b.arc = arc, b.tcp = tcp_;
    std::memcpy(b.axes, axes_, sizeof axes_);
    return true;
}

// Stops at the first unit found; without one the whole file is read and the unit in `facts` stays
// as given. The file is left where reading stopped, so it must be set back before its blocks are
// read from it.
bool scan_nc(std::FILE *in, bool dialect_given, nc_facts &facts)
{
    line_reader lines(in);
    std::string_view s;
    bool first = true;
    while (lines.next(s)) {
        const std::string_view text = past_block_number(s);
        if (text.empty())
            continue;
        // Only the first line with text decides the dialect; a BEGIN PGM further down does not
        // change it.
        if (first && !dialect_given)
            facts.dialect = begins_pgm(text) ? NC_HEIDENHAIN : NC_ISO;
        first = false;
        if (facts.dialect == NC_HEIDENHAIN) {
            if (begins_pgm(text) && pgm_unit(text, facts.inch))
                return facts.unit_found = true;
        } else if (const int g = iso_unit(s)) {
            facts.inch = g == 20;
            return facts.unit_found = true;
        }
    }
    return !lines.failed();
}

namespace {

bool is_goto_record(std::string_view s)
{
    char room[16];
    std::size_t at = 0;
    if (letters_at(trimmed(s), at, room) != "GOTO")
        return false;
    s = trimmed(s).substr(at);
    // The slash is what counts: "GOTO / 1,2,3" is a CL record, the jump "GOTO 100" is not.
    return !trimmed(s).empty() && trimmed(s)[0] == '/';
}

} // namespace

// A little at a time, so that a pipe's GOTO/ is seen as it comes.
std::string head_of(std::FILE *in)
{
    std::string head;
    std::size_t scanned = 0;
    while (head.size() < (1u << 20)) {
        const std::size_t had = head.size();
        head.resize(had + 4096);
        // Grown by a full piece, then cut back to what fread gave; no growth means the end or an
        // error.
        head.resize(had + std::fread(head.data() + had, 1, 4096, in));
        if (head.size() == had)
            break;
        // `scanned` stays at the start of the unfinished last line, so a record split between two
        // pieces is looked at once its newline has come.
        for (std::size_t end; (end = head.find('\n', scanned)) != std::string::npos; scanned = end + 1)
            if (is_goto_record(std::string_view(head).substr(scanned, end - scanned)))
                return head;
    }
    return head;
}

text_kind input_kind(std::string_view head)
{
    bool block = false;
    while (!head.empty()) {
        const std::size_t end = head.find('\n');
        std::string_view s = trimmed(head.substr(0, end));
        head.remove_prefix(end == std::string_view::npos ? head.size() : end + 1);
        char room[16];
        std::size_t at = 0;
        const std::string_view word = letters_at(s, at, room);
        while (at < s.size() && is_space(s[at]))
            ++at;
        if (is_goto_record(s))
            return CL_TEXT;
        const std::string_view rest = past_block_number(s);
        // Only noted, not returned, since a GOTO/ record further on still makes the text a CL
        // file. The three forms are BEGIN PGM, a single letter with a number or '=' ("X-5."), and
        // a block number before a letter ("5 L X+0").
        block = block || begins_pgm(rest) ||
                (word.size() == 1 && at < s.size() && (is_digit(s[at]) || std::strchr("+-.=", s[at]))) ||
                (rest.size() < s.size() && !rest.empty() && is_letter(rest[0]));
    }
    return block ? NC_TEXT : CL_TEXT;
}

bool nc_letters(const machine_record &m, char (&letters)[2], std::FILE *err)
{
    for (int f = 0; f < 2; ++f) {
        const std::string &letter = m.axes[f].letter;
        // These letters already have a meaning in a program. iso() looks for an axis before it
        // looks for a G code, so a rotary axis named G would swallow every G word as a position.
        if (letter.size() != 1 || std::strchr("GNOXYZgnoxyz", letter[0])) {
            std::fprintf(err, "toolaxis: %s names its axes %s and %s; an NC program's rotary words are one "
                              "letter other than G, N, O, X, Y, Z\n",
                         m.id.c_str(), m.axes[0].letter.c_str(), m.axes[1].letter.c_str());
            return false;
        }
        letters[f] = letter[0];
    }
    return true;
}
