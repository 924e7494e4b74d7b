// Heidenhain conversational programs: a line's words, read apart from the
// program's state; PLANE's tilted planes and the polar moves about CC.
#include <algorithm>
#include <cmath>
#include <numbers>

#include "programs/nc_reader.h"
#include "programs/nc_text.h"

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
                if (!word_number(word, rest, w.vector[n], w, text))
                    return;
                w.vector_has |= static_cast<unsigned char>(1u << n);
            }
        if (word.empty() && rest.empty())
            ++at;
    }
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
    w.about_pole = head == "C" || head == "CP";
    const bool radius_arc = head == "CR"; // its R+ the shorter arc, R- the longer; R0, RL, RR: compensation
    // What the reader knows and does not follow is said, never passed over.
    const std::string_view rest_of_line = trimmed(s.substr(at));
    if (head == "TOOL" && rest_of_line.substr(0, 4) == "CALL") {
        // TOOL CALL 5 Z S1000, TOOL CALL "MILL" Y: the axis after the tool.
        std::string_view words = trimmed(rest_of_line.substr(4));
        for (std::size_t at_s = 0; (at_s = words.find('S', at_s)) != std::string_view::npos; ++at_s)
            if (at_s > 0 && is_space(words[at_s - 1])) {
                std::size_t n = at_s + 1;
                double rpm;
                if (read_nc_number(words, n, rpm) && (n == words.size() || is_space(words[n])))
                    w.rpm = rpm;
            }
        if (!spindle_)
            return;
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
    if (head == "CALL" && rest_of_line.substr(0, 3) == "PGM")
        return fault(w, text, "CALL PGM: programs in other files are not read");
    if (head == "CALL" || head == "LBL")
        return; // labels and their calls: in the marks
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
            if (!word_number(word, rest, value, w, text))
                return;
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
            if (!word_number(word, rest, value, w, text))
                return;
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
            if (!word_number(word, rest, value, w, text))
                return;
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
                if (what == "MAX")
                    w.rapid_block = true;
                else
                    w.motion = 1, w.feed = -1, w.feed_mode = 0;
                at = after;
                continue;
            }
            w.motion = 1, w.feed = -1, w.feed_mode = 0;
            double value;
            if (read_nc_number(s, next, value)) {
                w.feed = value, at = next;
                continue;
            }
        } else if (word == "R" && radius_arc && !rest.empty() && rest != "0") {
            double value;
            if (!word_number(word, rest, value, w, text))
                return;
            w.r = value, w.has_r = value != 0;
        } else if (word == "DR" && !rest.empty() && (rest[0] == '+' || rest[0] == '-')) {
            w.arc_sense = rest[0] == '+' ? 1 : -1;
        } else if (word == "FMAX") {
            w.rapid_block = true; // its own block only, as the controls do
        } else if (word[0] == 'F') {
            // F500, FU0.1: per minute, per revolution; FAUTO, FZ: not known here.
            w.motion = 1, w.feed = -1, w.feed_mode = word == "FU" ? 2 : 0;
            std::size_t n = 0;
            double value;
            if ((word == "F" || word == "FU") && read_nc_number(rest, n, value) && n == rest.size())
                w.feed = value;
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
