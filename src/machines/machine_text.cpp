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

} // namespace

std::string machine_file_text(const machine_record &m)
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
    }
    if (g.given && (g.linear[0].bounded || g.linear[1].bounded || g.linear[2].bounded)) {
        out += "\n[linear]\n";
        for (int a = 0; a < 3; ++a)
            if (g.linear[a].bounded) {
                out += std::string(LINEAR_KEYS[a]) + " = [";
                write_number(out, g.linear[a].lower);
                out += ", ";
                write_number(out, g.linear[a].upper);
                out += "]\n";
            }
    }
    return out;
}
