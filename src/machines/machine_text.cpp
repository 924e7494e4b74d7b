// A machine written as the file that reads back to it.
#include <charconv>
#include <cstdio>
#include <string>

#include "machines/machine_file.h"
#include "machines/machine_keys.h"

namespace {

void write_number(std::string &out, double v)
{
    char text[32];
    const auto r = std::to_chars(text, text + sizeof text, v);
    out.append(text, r.ptr);
}

void write_vector(std::string &out, const char *key, const vec3 &v)
{
    out += key;
    out += " = [";
    write_number(out, v.i);
    out += ", ";
    write_number(out, v.j);
    out += ", ";
    write_number(out, v.k);
    out += "]\n";
}

void write_string(std::string &out, const std::string &s)
{
    out += '"';
    for (unsigned char c : s) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20 || c == 0x7F) {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\u%04X", c);
            out += escape;
        } else {
            out += static_cast<char>(c);
        }
    }
    out += '"';
}

void write_lines(std::string &out, const char *key, const std::optional<std::vector<std::string>> &lines)
{
    if (!lines)
        return;
    out += key;
    out += " = [";
    for (std::size_t n = 0; n < lines->size(); ++n) {
        out += n ? ", " : "";
        write_string(out, (*lines)[n]);
    }
    out += "]\n";
}

void write_post_table(std::string &out, const post_table &p)
{
    out += "\n[post]\n";
    const auto text = [&](const char *key, const std::optional<std::string> &v) {
        if (v) {
            out += key;
            out += " = ";
            write_string(out, *v);
            out += '\n';
        }
    };
    const auto number = [&](const char *key, const std::optional<double> &v) {
        if (v) {
            out += key;
            out += " = ";
            write_number(out, *v);
            out += '\n';
        }
    };
    text("dialect", p.dialect);
    if (p.tcp)
        out += *p.tcp ? "tcp = true\n" : "tcp = false\n";
    number("tool_length", p.tool_length);
    number("tolerance", p.tolerance);
    number("angle_tolerance", p.angle_tolerance);
    if (p.decimals)
        out += "decimals = " + std::to_string(*p.decimals) + "\n";
    text("feed", p.feed);
    number("retract", p.retract);
    text("program", p.program);
    write_lines(out, "start", p.start);
    write_lines(out, "tool_change", p.tool_change);
    write_lines(out, "end", p.end);
}

} // namespace

std::string machine_file_text(const machine_record &m, const post_table *post)
{
    std::string out = "# ";
    out += m.name;
    out += m.file.empty() ? " (built in)\n" : "\n";
    out += "id = ";
    write_string(out, m.id);
    out += "\nname = ";
    write_string(out, m.name);
    out += '\n';
    write_vector(out, "tool", m.tool_written);
    if (m.carrier == 0 || m.carrier == 1)
        out += std::string("carrier = \"") + FIELD_NAMES[m.carrier] + "\"\n";
    const machine_geometry &g = m.geometry;
    if (g.given) {
        out += g.inch ? "units = \"inch\"\n" : "units = \"mm\"\n";
        write_vector(out, "origin", g.origin);
    }
    for (int f = 0; f < 2; ++f) {
        const rotary_axis &a = m.axes[f];
        out += std::string("\n[") + FIELD_NAMES[f] + "]\nletter = ";
        write_string(out, a.letter);
        out += a.side == ON_HEAD ? "\non = \"head\"\n" : "\non = \"table\"\n";
        write_vector(out, "axis", a.written);
        // The answer ranges of a conversion are no travel of a machine.
        if (!a.endless && !m.answers_only) {
            out += "travel = [";
            write_number(out, a.travel.lower);
            out += ", ";
            write_number(out, a.travel.upper);
            out += "]\n";
        }
        if (g.given)
            write_vector(out, "point", g.point[f]);
        if (a.speed > 0) {
            out += "speed = ";
            write_number(out, a.speed);
            out += '\n';
        }
    }
    const bool bounded = g.given && (g.linear[0].bounded || g.linear[1].bounded || g.linear[2].bounded);
    if (bounded || g.speed[0] > 0) {
        out += "\n[linear]\n";
        for (int a = 0; a < 3; ++a)
            if (bounded && g.linear[a].bounded) {
                out += std::string(LINEAR_KEYS[a]) + " = [";
                write_number(out, g.linear[a].lower);
                out += ", ";
                write_number(out, g.linear[a].upper);
                out += "]\n";
            }
        if (g.speed[0] > 0)
            write_vector(out, "speed", {g.speed[0], g.speed[1], g.speed[2]});
    }
    if (post)
        write_post_table(out, *post);
    return out;
}
