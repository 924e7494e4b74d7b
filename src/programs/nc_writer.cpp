#include "programs/nc_writer.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>

namespace {

// Text a comment may hold: no parentheses in ISO, printable ASCII only.
const char *const MOTION_WORDS[4] = {" G0", " G1", " G2", " G3"};

std::string plain(std::string_view text, bool iso)
{
    std::string s;
    for (const char c : text)
        s.push_back(c < ' ' || c > '~' || (iso && (c == '(' || c == ')')) ? ' ' : c);
    return s;
}

} // namespace

// ISO: the shortest text with a decimal point ("12.5", "30.", "-90.");
// Heidenhain: a sign and the decimals ("+12.500").
std::string nc_writer::number(double v) const
{
    char text[400];
    text[0] = '+';
    const auto r = std::to_chars(text + 1, text + sizeof text, v, std::chars_format::fixed, o_.decimals);
    if (r.ec != std::errc())
        return o_.dialect == NC_ISO ? "0." : "+0";
    std::string s =
        v < 0 || std::signbit(v) || o_.dialect == NC_ISO ? std::string(text + 1, r.ptr) : std::string(text, r.ptr);
    const bool zero = s.find_first_not_of("+-0.") == std::string::npos;
    if (zero && (s[0] == '-' || s[0] == '+'))
        s[0] = '+'; // never -0
    if (o_.dialect == NC_ISO) {
        if (zero && s[0] == '+')
            s.erase(0, 1);
        if (s.find('.') == std::string::npos)
            s += '.';
        while (s.back() == '0')
            s.pop_back();
        if (s == "." || s == "-.")
            s = "0.";
    }
    return s;
}

void nc_writer::line(const std::string &text)
{
    if (o_.dialect == NC_HEIDENHAIN) {
        char n[24];
        char *end = std::to_chars(n, n + sizeof n - 1, block_++).ptr;
        *end++ = ' ';
        out_.text(std::string_view(n, static_cast<std::size_t>(end - n)));
    }
    out_.text(text);
    out_.put('\n');
}

// A template's lines, its fields filled.
void nc_writer::lines(const std::vector<std::string> &frame, int tool, double rpm)
{
    const bool iso = o_.dialect == NC_ISO;
    char number[32];
    for (const std::string &text : frame) {
        std::string s;
        for (std::size_t at = 0; at < text.size(); ++at) {
            const std::string_view rest = std::string_view(text).substr(at);
            if (rest.starts_with("{program}")) {
                s += o_.program, at += 8;
            } else if (rest.starts_with("{tool}")) {
                std::snprintf(number, sizeof number, "%d", tool);
                s += number, at += 5;
            } else if (rest.starts_with("{rpm}")) {
                std::snprintf(number, sizeof number, "%.0f", rpm);
                s += number, at += 4;
            } else if (rest.starts_with("{unit}")) {
                s += iso ? (o_.inch ? "G20" : "G21") : (o_.inch ? "INCH" : "MM"), at += 5;
            } else {
                s += text[at];
            }
        }
        line(s);
    }
}

void nc_writer::start(std::string_view source, std::string_view machine)
{
    const bool iso = o_.dialect == NC_ISO;
    if (iso)
        feed_mode_ = FEED_PER_MINUTE; // G94 is the control's own at the start
    if (o_.start)
        return lines(*o_.start, 0, 0);
    const std::string about = plain(source, iso) + ", " + plain(machine, iso);
    if (iso) {
        line("%");
        line("O" + o_.program);
        line("(" + about + ")");
        line(o_.inch ? "G90 G17 G20 G40 G49 G80 G94" : "G90 G17 G21 G40 G49 G80 G94");
    } else {
        line("BEGIN PGM " + o_.program + (o_.inch ? " INCH" : " MM"));
        line("; " + about);
    }
}

void nc_writer::comment(std::string_view text)
{
    const bool iso = o_.dialect == NC_ISO;
    std::string s = iso ? "(" : "; ";
    s += plain(text, iso);
    if (iso)
        s += ')';
    line(s);
}

void nc_writer::tool(int number, double rpm)
{
    char text[96];
    if (o_.tool_change)
        lines(*o_.tool_change, number, rpm);
    if (o_.dialect == NC_ISO) {
        std::snprintf(text, sizeof text, "T%d M6", number);
        if (!o_.tool_change)
            line(text);
        if (o_.tcp) {
            std::snprintf(text, sizeof text, "G43.4 H%d", number);
            line(text);
        }
    } else {
        std::snprintf(text, sizeof text, "TOOL CALL %d %c S%.0f", number, o_.spindle, rpm);
        if (!o_.tool_change)
            line(text);
        if (o_.tcp)
            line("FUNCTION TCPM F TCP AXIS POS PATHCTRL AXIS");
    }
    tcp_on_ = o_.tcp;
    full();
}

void nc_writer::tcp_on(int tool)
{
    if (!o_.tcp || tcp_on_)
        return;
    char text[32];
    std::snprintf(text, sizeof text, "G43.4 H%d", tool);
    line(o_.dialect == NC_ISO ? text : "FUNCTION TCPM F TCP AXIS POS PATHCTRL AXIS");
    tcp_on_ = true;
    full();
}

void nc_writer::spindle(double rpm, bool clockwise)
{
    char text[64];
    const char *m = rpm > 0 ? (clockwise ? "M3" : "M4") : "M5";
    if (o_.dialect == NC_ISO && rpm > 0)
        std::snprintf(text, sizeof text, "S%.0f %s", rpm, m);
    else
        std::snprintf(text, sizeof text, o_.dialect == NC_ISO ? "%s" : "L %s", m);
    line(text);
}

void nc_writer::coolant(int m)
{
    line((o_.dialect == NC_ISO ? "M" : "L M") + std::to_string(m));
}

void nc_writer::move(const double (&axes)[5], bool rapid, double feed, int feed_mode)
{
    block(axes, rapid ? 0 : 1, feed, feed_mode, nullptr, 0);
}

void nc_writer::arc(const double (&axes)[5], const double (&centre)[3], int plane, bool clockwise, double feed)
{
    block(axes, clockwise ? 2 : 3, feed, FEED_PER_MINUTE, centre, plane);
}

// motion 0 rapid, 1 a line, 2 and 3 an arc clockwise and counter-clockwise
// about the centre, in the plane normal to X, Y or Z (ISO's G19, G18, G17).
void nc_writer::block(const double (&axes)[5], int motion, double feed, int feed_mode, const double *centre, int plane)
{
    const bool iso = o_.dialect == NC_ISO, rapid = motion == 0, arc = motion >= 2;
    const char letters[5] = {'X', 'Y', 'Z', o_.letters[0], o_.letters[1]};
    std::string words, about;
    bool moved = false;
    // A feed move where a rapid one ended is written all the same: the
    // cut starts there, and a reader of the program sees that it does.
    std::string values[5];
    bool stays = true;
    for (int a = 0; a < 5; ++a) {
        values[a] = number(axes[a]);
        stays = stays && values[a] == written_[a];
    }
    if (stays && !rapid && motion_ == 0)
        full_ = true;
    for (int a = 0; a < 5; ++a) {
        const std::string &v = values[a];
        const bool in_plane = arc && a < 3 && a != plane;
        if (in_plane) {
            // ISO: I J K from the start as written; Heidenhain: CC, the pole.
            const double from = std::strtod(written_[a].c_str(), nullptr);
            about += ' ';
            about += iso ? static_cast<char>('I' + a) : letters[a];
            about += number(iso ? std::strtod(number(centre[a]).c_str(), nullptr) - from : centre[a]);
        }
        if (full_ || in_plane || v != written_[a]) {
            words += ' ';
            words += letters[a];
            words += v;
            moved = moved || v != written_[a] || full_;
            written_[a] = v;
        }
    }
    if (!moved)
        return; // where the program is already
    std::string f;
    if (!rapid) {
        // Inverse time: 1 / minutes, with the digits a short block needs.
        const int digits = feed_mode == FEED_INVERSE_TIME && feed > 0
                               ? std::clamp(6 - static_cast<int>(std::floor(std::log10(feed))), o_.decimals, 9)
                               : o_.decimals;
        char text[400];
        const auto r = std::to_chars(text, text + sizeof text, feed, std::chars_format::fixed, digits);
        f = r.ec == std::errc() ? std::string(text, r.ptr) : std::string("0");
        if (f.find('.') != std::string::npos) {
            while (f.back() == '0')
                f.pop_back();
            if (!iso && f.back() == '.')
                f.pop_back();
        }
    }
    std::string text;
    if (iso) {
        if (!rapid && feed_mode != feed_mode_)
            text += feed_mode == FEED_INVERSE_TIME ? " G93" : " G94";
        if (arc && plane != plane_)
            text += plane == 2 ? " G17" : plane == 1 ? " G18" : " G19";
        if (motion != motion_ || full_ || (!rapid && feed_mode != feed_mode_))
            text += MOTION_WORDS[motion];
        text += words + about;
        if (!rapid && (feed_mode == FEED_INVERSE_TIME || f != feed_ || feed_mode != feed_mode_ || full_))
            text += " F" + f, feed_ = f;
        if (text[0] == ' ')
            text.erase(0, 1);
        if (!rapid)
            feed_mode_ = feed_mode;
        if (arc)
            plane_ = plane;
    } else {
        if (arc && about != pole_)
            line("CC" + about), pole_ = about;
        text = (arc ? "C" : "L") + words + (motion == 2 ? " DR- R0" : motion == 3 ? " DR+ R0" : " R0");
        if (rapid)
            text += " FMAX";
        else if (f != feed_ || full_ || (motion_ != motion && !arc))
            text += " F" + f, feed_ = f;
    }
    motion_ = motion;
    line(text);
    full_ = false;
    ++(rapid ? rapid_blocks : arc ? arc_blocks : feed_blocks);
}

void nc_writer::end()
{
    if (o_.end) {
        if (tcp_on_)
            line(o_.dialect == NC_ISO ? "G49" : "FUNCTION RESET TCPM");
        return lines(*o_.end, 0, 0);
    }
    if (o_.dialect == NC_ISO) {
        if (plane_ != 2)
            line("G17");
        line("M5 M9");
        line("G49");
        line("M30");
        line("%");
    } else {
        if (o_.tcp)
            line("FUNCTION RESET TCPM");
        line("L M5 M9");
        line("END PGM " + o_.program + (o_.inch ? " INCH" : " MM"));
    }
}
