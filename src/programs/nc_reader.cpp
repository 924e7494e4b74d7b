#include "programs/nc_reader.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstring>
#include <numbers>

namespace {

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
    : lines_(file ? line_reader(file) : line_reader(std::string_view())), letters_{upper(letters[0]),
                                                                                   upper(letters[1])},
      inch_(inch), dialect_(facts.dialect), tape_(facts.tape), spindle_(facts.spindle)
{
    unit(facts.unit_found ? facts.inch : inch);
}

namespace {

// A fault block: counted as a block of the mode in force.
void fault(nc_words &w, char (&text)[96], const char *format, ...)
{
    w.block = w.fault = true;
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
}

} // namespace

int nc_reader::axis_of(char letter) const
{
    switch (letter) {
    case 'X': return 0;
    case 'Y': return 1;
    case 'Z': return 2;
    }
    return letter == letters_[0] ? 3 : letter == letters_[1] ? 4 : -1;
}

bool nc_reader::foreign(char letter) const
{
    if (letter >= 'A' && letter <= 'C')
        return true;
    const auto uvw = [](char c) { return c >= 'U' && c <= 'W'; };
    return uvw(letter) && (uvw(letters_[0]) || uvw(letters_[1]));
}

void nc_reader::set(int axis, double value, bool incremental)
{
    if (axis < 3)
        value *= scale_;
    axes_[axis] = incremental ? axes_[axis] + value : value;
}

bool nc_reader::next(nc_block &b)
{
    std::string_view line;
    nc_words w;
    char text[96];
    while (lines_.next(line)) {
        read(line, lines_.too_long(), w, text);
        if (apply(w, text, b)) {
            b.line = lines_.line_number();
            return true;
        }
    }
    return false;
}

void nc_reader::read(std::string_view line, bool too_long, nc_words &w, char (&text)[96]) const
{
    w.block = w.fault = w.arc = w.rapid_block = w.percent = false;
    w.unit = w.tcp_kept = w.motion = w.incremental = w.tcp = w.cycle = -1;
    w.has = w.relative = w.absolute = w.polar_has = w.vector_has = 0;
    w.frame = -1, w.orient = false;
    w.polar = NOT_POLAR;
    line = past_bom(line);
    if (too_long)
        fault(w, text, "line too long, skipped");
    else if (dialect_ == NC_HEIDENHAIN)
        heidenhain(line, w, text);
    else
        iso(line, w, text);
}

bool nc_reader::apply(const nc_words &w, const char *fault, nc_block &b)
{
    b.has_axis = b.angles_written = false;
    // A tape: what stands before its first % line and after its second is
    // listing text, no part of the program.
    if (tape_ && (w.percent || percents_ != 1)) {
        percents_ += w.percent;
        return false;
    }
    if (w.unit >= 0)
        unit(w.unit);
    if (w.tcp_kept >= 0)
        tcp_ = w.tcp_kept;
    if (w.cycle >= 0)
        cycle_ = w.cycle;
    if (w.motion >= 0 && !w.fault)
        cycle_ = false; // G0 to G3 end a cycle, as G80 does
    if (!w.fault && w.block && cycle_) {
        b.motion = false, b.rapid = rapid_, b.arc = false, b.tcp = tcp_;
        std::snprintf(b.fault, sizeof b.fault, "a hole of a drilling cycle is not read");
        return true;
    }
    if (w.fault) {
        b.motion = false, b.rapid = rapid_, b.arc = false, b.tcp = tcp_;
        std::snprintf(b.fault, sizeof b.fault, "%s", fault);
        return true;
    }
    if (w.motion >= 0)
        rapid_ = w.motion == 0, arc_ = w.motion == 2;
    if (w.incremental >= 0)
        incremental_ = w.incremental;
    if (w.tcp >= 0)
        tcp_ = w.tcp, tcp_vector_ = w.tcp == 2;
    if (w.frame >= 1)
        tilt(w);
    else if (w.frame == 0)
        tilted_ = oriented_ = false;
    if (w.orient)
        oriented_ = tilted_;
    if (w.polar == POLE) {
        // CC X Y, or CC alone: the position the program is at.
        pole_[0] = axes_[0], pole_[1] = axes_[1];
        for (int a = 0; a < 2; ++a)
            if ((w.has >> a) & 1)
                pole_[a] = (w.relative >> a) & 1 ? axes_[a] + w.given[a] * scale_ : w.given[a] * scale_;
    }
    if (!w.block)
        return false;
    const bool heidenhain = dialect_ == NC_HEIDENHAIN;
    if (w.polar == VECTOR_LINE && !tcp_) { // its T is then the tool's compensation, no pose
        b.motion = false, b.rapid = rapid_, b.arc = false, b.tcp = tcp_;
        std::snprintf(b.fault, sizeof b.fault, "LN without TCPM (M128) is not read");
        return true;
    }
    const double before[2] = {axes_[0], axes_[1]};
    for (int a = 0; a < 5; ++a)
        if ((w.has >> a) & 1)
            set(a, w.given[a], (w.relative >> a) & 1 || (!heidenhain && incremental_ && !((w.absolute >> a) & 1)));
    if (w.polar == POLAR_LINE || w.polar == POLAR_ARC)
        polar_move(w, before);
    b.motion = true, b.rapid = w.rapid_block || rapid_, b.arc = heidenhain ? w.arc : arc_, b.tcp = tcp_;
    // The tool axis a block gives: LN's T, or G43.5's I J K on a block that
    // is no arc (whose I J K are its centre: the axis before holds).
    const bool vector = heidenhain ? w.polar == VECTOR_LINE : tcp_vector_;
    if (vector && w.vector_has && (heidenhain || !arc_)) {
        for (int a = 0; a < 3; ++a)
            if ((w.vector_has >> a) & 1)
                vector_[a] = w.vector[a];
        vector_known_ = true;
    }
    b.has_axis = vector && vector_known_;
    b.angles_written = ((w.has >> 3) & 3) != 0;
    std::memcpy(b.axis, vector_, sizeof vector_);
    std::memcpy(b.axes, axes_, sizeof axes_);
    // In a tilted plane X Y Z are the tip in it, the control placing the
    // machine as under TCPM; once G53.1 has turned the tool onto the
    // plane's Z, that is the tool axis.
    if (tilted_) {
        for (int r = 0; r < 3; ++r)
            b.axes[r] = origin_[r] + frame_[r][0] * axes_[0] + frame_[r][1] * axes_[1] + frame_[r][2] * axes_[2];
        b.tcp = true;
    }
    if (oriented_) {
        b.has_axis = true;
        for (int r = 0; r < 3; ++r)
            b.axis[r] = frame_[r][2];
    }
    return true;
}

// Where an LP or CP block ends: from the radius and angle it gives, each
// kept from where the program was about the pole when not given; CP keeps
// the radius, its angle the end of its arc.
void nc_reader::polar_move(const nc_words &w, const double (&before)[2])
{
    const double dx = before[0] - pole_[0], dy = before[1] - pole_[1];
    double radius = std::hypot(dx, dy), angle = std::atan2(dy, dx) * (180 / std::numbers::pi);
    if (w.polar_has & POLAR_RADIUS && w.polar == POLAR_LINE)
        radius = w.polar_has & (POLAR_RADIUS << 2) ? radius + w.radius * scale_ : w.radius * scale_;
    if (w.polar_has & POLAR_ANGLE)
        angle = w.polar_has & (POLAR_ANGLE << 2) ? angle + w.angle : w.angle;
    const sin_cos t = sin_cos_degrees(angle);
    axes_[0] = pole_[0] + radius * t.c, axes_[1] = pole_[1] + radius * t.s;
}

// G68.2 X Y Z I J K: a plane whose origin is X Y Z, its axes turned by the
// Euler angles I about Z, J about the new X, K about the new Z; Heidenhain's
// PLANE SPATIAL turns about the fixed X, Y, Z: about Z, the new Y, the new X.
void nc_reader::tilt(const nc_words &w)
{
    for (int a = 0; a < 3; ++a)
        origin_[a] = (w.has >> a) & 1 ? w.given[a] * scale_ : 0;
    double turned[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    const int zxz[3] = {2, 0, 2}, zyx[3] = {2, 1, 0};
    const int *about = w.frame == 2 ? zyx : zxz;
    for (int n = 0; n < 3; ++n) {
        const sin_cos t = sin_cos_degrees((w.vector_has >> n) & 1 ? w.vector[n] : 0);
        const int u = (about[n] + 1) % 3, v = (about[n] + 2) % 3;
        // Each turn about the frame's own axis: on the right.
        for (int r = 0; r < 3; ++r) {
            const double p = turned[r][u], q = turned[r][v];
            turned[r][u] = p * t.c + q * t.s, turned[r][v] = q * t.c - p * t.s;
        }
    }
    std::memcpy(frame_, turned, sizeof frame_);
    tilted_ = true, oriented_ = false;
}

// PLANE SPATIAL SPA SPB SPC and PLANE EULER EULPR EULNU EULROT, the plane
// turned about the datum; MOVE or TURN turn the tool onto its Z, STAY
// leaves the rotaries to the blocks after; PLANE RESET.
void nc_reader::plane(std::string_view s, nc_words &w, char (&text)[96]) const
{
    char room[16];
    std::size_t at = 0;
    const std::string_view kind = letters_at(s, at, room);
    if (kind == "RESET") {
        w.frame = 0;
        return;
    }
    const bool spatial = kind == "SPATIAL";
    if (!spatial && kind != "EULER")
        return fault(w, text, "PLANE %.*s is not read", static_cast<int>(kind.size()), kind.data());
    // The angles in the order of the turns: SPC, SPB, SPA; EULPR, EULNU, EULROT.
    const char *const names[3] = {spatial ? "SPC" : "EULPR", spatial ? "SPB" : "EULNU", spatial ? "SPA" : "EULROT"};
    w.frame = spatial ? 2 : 1;
    while (at < s.size()) {
        if (is_space(s[at])) {
            ++at;
            continue;
        }
        const std::string_view word = letters_at(s, at, room);
        const std::size_t end = std::min(s.find_first_of(" \t", at), s.size());
        const std::string_view rest = s.substr(at, end - at);
        at = end;
        if (word == "MOVE" || word == "TURN")
            w.orient = true;
        for (int n = 0; n < 3; ++n)
            if (word == names[n]) {
                std::size_t used = 0;
                if (const char *kind_of = unevaluated(rest, 0))
                    return fault(w, text, "%s", kind_of);
                if (!read_nc_number(rest, used, w.vector[n]) || used != rest.size())
                    return fault(w, text, "%s without a number", names[n]);
                w.vector_has |= static_cast<unsigned char>(1u << n);
            }
        if (word.empty() && rest.empty())
            ++at;
    }
}

void nc_reader::iso(std::string_view s, nc_words &w, char (&text)[96]) const
{
    s = trimmed(s);
    if (!s.empty() && s[0] == '/')
        s.remove_prefix(1); // block delete: the block is read as present
    if (!s.empty() && s[0] == '%') {
        w.percent = true;
        return;
    }
    bool no_motion = false;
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
            return fault(w, text, "'%c' where a word was expected", c >= ' ' && c <= '~' ? c : '?');
        char room[16];
        const std::string_view word = letters_at(s, at, room);
        if (word == "DEF")
            return; // Siemens: a variable defined, no move
        if (word.size() > 1) {
            // A keyword of the control's own, as Siemens writes them.
            if (word == "TRAORI")
                w.tcp = 1;
            else if (word == "TRAFOOF")
                w.tcp = 0;
            else if (word == "CYCLE" && s.substr(at, 3) == "800")
                return fault(w, text, "CYCLE800: tilted planes are not read");
            else if (word == "CYCLE" && s.substr(at, 1) == "8" && at + 1 < s.size() && s[at + 1] >= '1' &&
                     s[at + 1] <= '9' && (at + 2 >= s.size() || !is_digit(s[at + 2])))
                return fault(w, text, "CYCLE8%c: drilling cycles are not read", s[at + 1]);
            while (at < s.size() && !is_space(s[at]) && s[at] != ';' && s[at] != '(')
                ++at;
            if (at < s.size() && s[at] == '(') {
                const std::size_t close = s.find(')', at);
                at = close == std::string_view::npos ? s.size() : close + 1;
            }
            continue;
        }
        const char letter = upper(c);
        // Fanuc, Siemens and RS274 take spaces between a word's letter and
        // its number: "X   6.302", "G 0".
        while (at < s.size() && is_space(s[at]))
            ++at;
        if (at < s.size() && s[at] == '=')
            ++at;
        while (at < s.size() && is_space(s[at]))
            ++at;
        const int axis = axis_of(letter);
        // Siemens: T="name" names a tool; AC(), DC(), ACP(), ACN() give an
        // absolute value whatever G90/G91 say, IC() an incremental one.
        if (letter == 'T' && at < s.size() && s[at] == '"') {
            const std::size_t close = s.find('"', at + 1);
            at = close == std::string_view::npos ? s.size() : close + 1;
            continue;
        }
        char mode_room[16];
        std::size_t mode_at = at;
        const std::string_view mode = letters_at(s, mode_at, mode_room);
        const bool in_mode = !mode.empty() && mode_at < s.size() && s[mode_at] == '(';
        if (in_mode && mode != "AC" && mode != "DC" && mode != "ACP" && mode != "ACN" && mode != "IC")
            return fault(w, text, "%c=%.*s(...) is not read", letter, static_cast<int>(mode.size()), mode.data());
        if (in_mode)
            at = mode_at + 1;
        if (const char *kind = unevaluated(s, at))
            return fault(w, text, "%s", kind);
        double value;
        if (!read_nc_number(s, at, value) || (in_mode && (at >= s.size() || s[at++] != ')')))
            return fault(w, text, "%c without a number", letter);
        if (in_mode && axis >= 0)
            (mode == "IC" ? w.relative : w.absolute) |= static_cast<unsigned char>(1u << axis);
        if (axis >= 0) {
            w.given[axis] = value, w.has |= 1u << axis;
            continue;
        }
        if (foreign(letter))
            return fault(w, text, "%c is not an axis of this machine (%c, %c)", letter, letters_[0], letters_[1]);
        if (letter == 'M' && tenths(value) == 980)
            return fault(w, text, "M98: subprogram calls are not read");
        if (letter >= 'I' && letter <= 'K') { // G43.5's tool axis, or an arc's centre
            w.vector[letter - 'I'] = value, w.vector_has |= static_cast<unsigned char>(1u << (letter - 'I'));
            continue;
        }
        if (letter != 'G')
            continue; // N, O, F, S, T, M, H, D, I, J, K, R and the like
        const long g = tenths(value);
        if (g == 680)
            return fault(w, text, "G68: rotated planes are not read");
        if (g == 682)
            w.frame = 1, no_motion = true; // its X Y Z I J K define the plane
        else if (g == 531)
            w.orient = true;
        else if (g == 690)
            w.frame = 0;
        if (g >= 810 && g <= 890 && g % 10 == 0) {
            w.cycle = 1; // its holes after it are no moves read either
            return fault(w, text, "G%ld: drilling cycles are not read", g / 10);
        }
        switch (g) {
        case 0: w.motion = 0; break;
        case 10: w.motion = 1; break;
        case 20:
        case 30: w.motion = 2; break;
        case 800: w.cycle = 0; break;
        case 900: w.incremental = 0; break;
        case 910: w.incremental = 1; break;
        case 200: w.unit = 1; break;
        case 210: w.unit = 0; break;
        case 434:
        case 2340: w.tcp = 1; break; // G234: Haas
        case 435: w.tcp = 2; break;  // its I J K the tool axis
        case 490: w.tcp = 0; break;
        // A dwell, a reference return, a preset or machine coordinates:
        // their words are no move of the program's path.
        case 40:
        case 100:
        case 280:
        case 300:
        case 520:
        case 530:
        case 920: no_motion = true; break;
        }
    }
    w.block = w.has && !no_motion;
}

void nc_reader::heidenhain(std::string_view s, nc_words &w, char (&text)[96]) const
{
    s = past_block_number(s);
    const std::size_t semicolon = s.find(';');
    if (semicolon != std::string_view::npos)
        s = trimmed(s.substr(0, semicolon));
    if (s.empty() || s[0] == '*')
        return;
    std::size_t at = 0;
    char room[16];
    const std::string_view head = letters_at(s, at, room);
    if (at < s.size() && !is_space(s[at]))
        return; // "L+", "FN0:", numbers: not a block this reads
    // LP and CP move in polar coordinates about the pole CC sets, in the
    // XY plane: the plane of a spindle along Z.
    const bool polar = head == "LP" || head == "CP", pole = head == "CC";
    if ((polar || pole) && spindle_ && spindle_ != 'Z')
        return fault(w, text, "polar moves about a spindle along %c are not read", spindle_);
    const bool vector_line = head == "LN"; // head's room is the loop's below
    // APPR and DEP run by a point of their own: taken to their end, as arcs.
    const bool line = head == "L" || head == "LP" || vector_line,
               arc = head == "C" || head == "CR" || head == "CT" || head == "CP" || head == "APPR" || head == "DEP";
    if (polar || pole)
        w.polar = pole ? POLE : head == "LP" ? POLAR_LINE : POLAR_ARC;
    // What the reader knows and does not follow is said, never passed over.
    const std::string_view rest_of_line = trimmed(s.substr(at));
    if (head == "TOOL" && rest_of_line.substr(0, 4) == "CALL" && spindle_) {
        // TOOL CALL 5 Z S1000, TOOL CALL "MILL" Y: the axis after the tool.
        std::string_view words = trimmed(rest_of_line.substr(4));
        std::size_t end = words.find_first_of(" \t");
        if (!words.empty() && words[0] == '"') {
            const std::size_t close = words.find('"', 1);
            end = close == std::string_view::npos ? words.size() : close + 1;
        }
        words = trimmed(words.substr(std::min(end, words.size())));
        const char axis = words.empty() ? 0 : upper(words[0]);
        if ((axis == 'X' || axis == 'Y' || axis == 'Z') && (words.size() == 1 || is_space(words[1])) &&
            axis != spindle_)
            return fault(w, text, "TOOL CALL along %c: the machine's tool is along %c", axis, spindle_);
        return;
    }
    if (head == "PLANE")
        return plane(rest_of_line, w, text);
    const auto cycle = [&](std::string_view number) {
        const std::string_view def = rest_of_line.substr(0, 4 + number.size());
        const std::size_t after = def.size();
        return def.substr(0, 4) == "DEF " && def.substr(4) == number &&
               (after == rest_of_line.size() || rest_of_line[after] == '.' || is_space(rest_of_line[after]));
    };
    if (head == "CYCL" && cycle("19"))
        return fault(w, text, "CYCL DEF 19: tilted planes are not read");
    if (head == "CYCL" && cycle("7"))
        return fault(w, text, "CYCL DEF 7: datum shifts are not read");
    if (vector_line)
        w.polar = VECTOR_LINE;
    // APPR and DEP: a line or an arc to the point they give, at their F.
    // DEP LT, LN and CT give none (a length, a radius along the contour).
    if (head == "APPR" || head == "DEP") {
        char kind_room[16];
        std::size_t kind_at = 0;
        const std::string_view kind = letters_at(rest_of_line, kind_at, kind_room);
        const bool known = kind == "LT" || kind == "LN" || kind == "CT" || kind == "LCT";
        if (!known || (head == "DEP" && kind != "LCT"))
            return fault(w, text, "%.*s %.*s: its end point is not read", static_cast<int>(head.size()), head.data(),
                         static_cast<int>(kind.size()), kind.data());
    }
    if (head == "CALL" && (rest_of_line.substr(0, 3) == "LBL" || rest_of_line.substr(0, 3) == "PGM"))
        return fault(w, text, "CALL %s: %s are not read", rest_of_line.substr(0, 3) == "LBL" ? "LBL" : "PGM",
                     rest_of_line.substr(0, 3) == "LBL" ? "label calls" : "program calls");
    if (head == "LBL" && rest_of_line != "0")
        return fault(w, text, "LBL: labels are not read");
    if (head == "BEGIN") {
        bool inch;
        if (begins_pgm(s) && pgm_unit(s, inch))
            w.unit = inch;
        return;
    }
    if (head == "FUNCTION") {
        const std::string_view rest = trimmed(s.substr(at));
        char word[16];
        std::size_t n = 0;
        const std::string_view first = letters_at(rest, n, word);
        if (first == "TCPM")
            w.tcp_kept = 1;
        else if (first == "RESET" && trimmed(rest.substr(n)).substr(0, 4) == "TCPM")
            w.tcp_kept = 0;
        return;
    }
    bool machine_coordinates = false;
    while (at < s.size()) {
        if (is_space(s[at])) {
            ++at;
            continue;
        }
        const std::size_t start = at;
        const std::string_view word = letters_at(s, at, room);
        const std::size_t end = s.find_first_of(" \t", at);
        const std::string_view rest = s.substr(at, end == std::string_view::npos ? s.size() - at : end - at);
        if (!word.empty() && polar && (word == "PR" || word == "IPR" || word == "PA" || word == "IPA")) {
            double value;
            std::size_t n = 0;
            if (const char *kind = unevaluated(rest, 0))
                return fault(w, text, "%s", kind);
            if (!read_nc_number(rest, n, value) || n != rest.size())
                return fault(w, text, "%.*s without a number", static_cast<int>(word.size()), word.data());
            const bool radius = word.back() == 'R';
            (radius ? w.radius : w.angle) = value;
            const unsigned bit = radius ? POLAR_RADIUS : POLAR_ANGLE;
            w.polar_has |= static_cast<unsigned char>(bit);
            if (word[0] == 'I')
                w.polar_has |= static_cast<unsigned char>(bit << 2);
            at = end == std::string_view::npos ? s.size() : end;
            continue;
        }
        if (vector_line && word.size() == 2 && (word[0] == 'T' || word[0] == 'N') && word[1] >= 'X' && word[1] <= 'Z') {
            double value;
            std::size_t n = 0;
            if (const char *kind = unevaluated(rest, 0))
                return fault(w, text, "%s", kind);
            if (!read_nc_number(rest, n, value) || n != rest.size())
                return fault(w, text, "%.*s without a number", static_cast<int>(word.size()), word.data());
            if (word[0] == 'T') // the tool axis; N, the surface's normal, moves nothing
                w.vector[word[1] - 'X'] = value, w.vector_has |= static_cast<unsigned char>(1u << (word[1] - 'X'));
            at = end == std::string_view::npos ? s.size() : end;
            continue;
        }
        if (word.empty() || !(line || arc || pole)) {
            // Only M128 and M129 of the words of other blocks matter.
            if (word == "M" && (rest == "128" || rest == "129"))
                w.tcp_kept = rest == "128";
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
            if (const char *kind = unevaluated(rest, 0))
                return fault(w, text, "%s", kind);
            if (!read_nc_number(rest, n, value) || n != rest.size())
                return fault(w, text, "%.*s without a number", static_cast<int>(word.size()), word.data());
            w.given[axis] = value, w.has |= 1u << axis;
            w.relative = static_cast<unsigned char>(relative ? w.relative | 1u << axis : w.relative & ~(1u << axis));
        } else if (letter && foreign(letter)) {
            return fault(w, text, "%c is not an axis of this machine (%c, %c)", letter, letters_[0], letters_[1]);
        } else if (word == "F" && rest.empty()) {
            // "F MAX" and "F AUTO", written apart.
            std::size_t next = end == std::string_view::npos ? s.size() : end;
            while (next < s.size() && is_space(s[next]))
                ++next;
            std::size_t after = next;
            char second[16];
            const std::string_view what = letters_at(s, after, second);
            if (what == "MAX" || what == "AUTO") {
                // FMAX holds for its own block, the feed after it is the
                // last one in force; F AUTO is the tool's feed.
                what == "MAX" ? void(w.rapid_block = true) : void(w.motion = 1);
                at = after;
                continue;
            }
            w.motion = 1;
        } else if (word == "FMAX") {
            w.rapid_block = true; // its own block only, as the controls do
        } else if (word[0] == 'F') {
            w.motion = 1; // F500, FAUTO, FU, FZ
        } else if (word == "M" && (rest == "128" || rest == "129")) {
            w.tcp_kept = rest == "128";
        } else if (word == "M" && (rest == "91" || rest == "92")) {
            machine_coordinates = true; // as ISO's G53: no move of the part's path
        }                               // R0, RL, RR, DR+, M3 and the like are read past
        at = end == std::string_view::npos ? s.size() : end;
    }
    w.arc = arc;
    w.block = (line || arc) && (w.has || w.polar_has || w.vector_has) && !machine_coordinates && !pole;
}

namespace {

// Whether an ISO line starts as a block does: a letter and a number.
bool starts_as_block(std::string_view s)
{
    s = trimmed(s);
    if (s.empty() || !is_letter(s[0]))
        return false;
    std::size_t at = 1;
    while (at < s.size() && is_space(s[at]))
        ++at;
    return at < s.size() && (is_digit(s[at]) || std::strchr("+-.=", s[at]));
}

} // namespace

bool scan_nc(std::FILE *in, bool dialect_given, nc_facts &facts)
{
    line_reader lines(in);
    std::string_view s;
    bool first = true;
    // Whether the program is a tape between % lines, listing text around
    // it: known at the first % or the first block, whichever comes first.
    bool tape_known = false;
    while (lines.next(s)) {
        s = past_bom(s);
        const std::string_view text = past_block_number(s);
        // Blank lines and comments may stand before a BEGIN PGM.
        if (text.empty() || text[0] == ';')
            continue;
        if (first && !dialect_given)
            facts.dialect = begins_pgm(text) ? NC_HEIDENHAIN : NC_ISO;
        first = false;
        if (facts.dialect == NC_HEIDENHAIN) {
            if (begins_pgm(text) && pgm_unit(text, facts.inch))
                return facts.unit_found = true;
            continue;
        }
        if (!tape_known && trimmed(s)[0] == '%')
            tape_known = facts.tape = true;
        else if (!tape_known && starts_as_block(s))
            tape_known = true;
        if (const int g = tape_known && !facts.unit_found ? iso_unit(s) : 0) {
            facts.inch = g == 20;
            facts.unit_found = true;
        }
        if (tape_known && facts.unit_found)
            return true;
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
        head.resize(had + std::fread(head.data() + had, 1, 4096, in));
        if (head.size() == had)
            break;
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
        std::string_view s = trimmed(past_bom(head.substr(0, end)));
        head.remove_prefix(end == std::string_view::npos ? head.size() : end + 1);
        char room[16];
        std::size_t at = 0;
        const std::string_view word = letters_at(s, at, room);
        while (at < s.size() && is_space(s[at]))
            ++at;
        if (is_goto_record(s))
            return CL_TEXT;
        const std::string_view rest = past_block_number(s);
        block = block || begins_pgm(rest) ||
                (word.size() == 1 && at < s.size() && (is_digit(s[at]) || std::strchr("+-.=", s[at]))) ||
                (rest.size() < s.size() && !rest.empty() && is_letter(rest[0]));
    }
    return block ? NC_TEXT : CL_TEXT;
}

char spindle_axis(const machine_record &m)
{
    const vec3 &t = m.tool;
    if (t.i == 0 && t.j == 0 && t.k != 0)
        return 'Z';
    if (t.i == 0 && t.k == 0 && t.j != 0)
        return 'Y';
    if (t.j == 0 && t.k == 0 && t.i != 0)
        return 'X';
    return 0;
}

bool nc_letters(const machine_record &m, char (&letters)[2], std::FILE *err)
{
    for (int f = 0; f < 2; ++f) {
        const std::string &letter = m.axes[f].letter;
        if (letter.size() != 1 || std::strchr("GNOXYZgnoxyz", letter[0])) {
            std::fprintf(err,
                         "toolaxis: %s names its axes %s and %s; an NC program's rotary words are one "
                         "letter other than G, N, O, X, Y, Z\n",
                         m.id.c_str(), m.axes[0].letter.c_str(), m.axes[1].letter.c_str());
            return false;
        }
        letters[f] = letter[0];
    }
    return true;
}
