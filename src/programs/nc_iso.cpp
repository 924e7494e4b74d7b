// ISO programs, as Fanuc, Siemens, Mazak and Haas controls write them: a
// line's words, read apart from the program's state; and the tilted plane
// of G68.2, which Heidenhain's PLANE shares.
#include <algorithm>
#include <cstring>

#include "programs/nc_reader.h"
#include "programs/nc_text.h"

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

void nc_reader::iso(std::string_view s, nc_words &w, char (&text)[96]) const
{
    s = trimmed(s);
    if (!s.empty() && s[0] == '/')
        s.remove_prefix(1); // block delete: the block is read as present
    if (!s.empty() && s[0] == '%') {
        w.percent = true;
        return;
    }
    if (!s.empty() && s[0] == ':')
        return; // Fanuc's O, a label: its number is in the marks
    bool no_motion = false, dwell = false, surface_speed = false, data_setting = false;
    for (std::size_t at = 0; next_iso_word(s, at);) {
        const char c = s[at];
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
        if (letter == 'F')
            w.feed = value;
        else if (letter == 'S')
            w.rpm = value;
        if (letter == 'R')
            w.r = value, w.has_r = true; // a cycle's R level, or an arc's radius
        else if (letter == 'L')
            w.times = value;                  // a cycle's holes, or M98's repeats
        if (letter >= 'I' && letter <= 'K') { // G43.5's tool axis, or an arc's centre
            w.vector[letter - 'I'] = value, w.vector_has |= static_cast<unsigned char>(1u << (letter - 'I'));
            continue;
        }
        if (letter != 'G')
            continue; // N, O, F, S, T, M, H, D, I, J, K, R and the like
        const long g = tenths(value);
        if (g == 680)
            return fault(w, text, "G68: rotated planes are not read");
        if (g == 650 || g == 660)
            return fault(w, text, "G%ld: macro calls are not read", g / 10);
        if (g == 682)
            w.frame = 1, no_motion = true; // its X Y Z I J K define the plane
        else if (g == 531)
            w.orient = true;
        else if (g == 690)
            w.frame = 0;
        if (g >= 810 && g <= 890 && g % 10 == 0)
            w.cycle = static_cast<signed char>(g / 10);
        switch (g) {
        case 0: w.motion = 0; break;
        case 10: w.motion = 1; break;
        case 20:
        case 30: w.motion = 2, w.arc_sense = g == 20 ? -1 : 1; break;
        case 800: w.cycle = 0; break;
        case 170: w.plane = 0; break;
        case 180: w.plane = 1; break;
        case 190: w.plane = 2; break;
        case 980: w.retract = 0; break;
        case 990: w.retract = 1; break;
        case 900: w.incremental = 0; break;
        case 910: w.incremental = 1; break;
        case 200: w.unit = 1; break;
        case 210: w.unit = 0; break;
        case 434:
        case 2340: w.tcp = 1; break; // G234: Haas
        case 435: w.tcp = 2; break;  // its I J K the tool axis
        case 490: w.tcp = 0; break;
        case 960: surface_speed = true; break; // its S is no spindle speed
        case 930: w.feed_mode = 1; break;
        case 940: w.feed_mode = 0; break;
        case 950: w.feed_mode = 2; break;
        // A dwell, a reference return, a preset or machine coordinates:
        // their words are no move of the program's path.
        case 40: dwell = no_motion = true; break;
        case 100: data_setting = no_motion = true; break; // G10 L2 P1: its L sets the kind of data
        case 280:
        case 300:
        case 520:
        case 530:
        case 920: no_motion = true; break;
        }
    }
    if (dwell) // its F or S, where given, is its time or revolutions
        w.feed = w.rpm = NAN;
    if (data_setting)
        w.times = -1;
    if (surface_speed)
        w.rpm = -1;
    w.block = w.has && !no_motion;
}
