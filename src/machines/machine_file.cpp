#include "machines/machine_file.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>

#include "base/platform.h"
#include "machines/machine_checker.h"
#include "machines/machine_keys.h"

namespace {

// Column names a letter must not take, in any case.
const char *const TAKEN[] = {"i", "j", "k", "x", "y", "z", "line", "status", "step", "jump"};

bool lower_word(std::string_view s, std::size_t longest, bool lower_only, const char *more)
{
    if (s.empty() || s.size() > longest)
        return false;
    const auto letter = [&](char c) { return (c >= 'a' && c <= 'z') || (!lower_only && c >= 'A' && c <= 'Z'); };
    if (!letter(s[0]))
        return false;
    for (char c : s)
        if (!letter(c) && !(c >= '0' && c <= '9') && !std::strchr(more, c))
            return false;
    return true;
}

bool same_ignoring_case(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t n = 0; n < a.size(); ++n)
        if ((a[n] | 0x20) != (b[n] | 0x20))
            return false;
    return true;
}

// The first byte that breaks UTF-8, or npos.
std::size_t not_utf8_at(std::string_view s)
{
    for (std::size_t n = 0; n < s.size();) {
        const unsigned char c = static_cast<unsigned char>(s[n]);
        const std::size_t length = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
        if (length == 0 || n + length > s.size() || (length == 2 && c < 0xC2))
            return n;
        unsigned long code = length == 1 ? c : c & (0x7F >> length);
        for (std::size_t k = 1; k < length; ++k) {
            const unsigned char next = static_cast<unsigned char>(s[n + k]);
            if ((next >> 6) != 2)
                return n;
            code = code << 6 | (next & 0x3F);
        }
        if ((length == 3 && (code < 0x800 || (code >= 0xD800 && code <= 0xDFFF))) ||
            (length == 4 && (code < 0x10000 || code > 0x10FFFF)))
            return n;
        n += length;
    }
    return std::string_view::npos;
}

// toml++ 3.3 sorts characters beyond ASCII with tables that reach
// __builtin_unreachable for much of Latin, Greek and Cyrillic: undefined
// behaviour on a file with such a letter in the wrong place. So its
// parser only ever sees ASCII: in strings such characters become escapes
// (a literal string is written as a basic one), in comments a '?', and
// anywhere else, where TOML allows none, they are refused. The text is
// UTF-8 already.
bool as_ascii(std::string_view in, std::string &out, machine_fault &fault)
{
    enum { PLAIN, COMMENT, BASIC, LITERAL } state = PLAIN;
    bool multi = false;
    long line = 1, column = 1;
    out.clear();
    std::size_t n = 0;
    const auto take = [&](std::string_view text, std::size_t count) {
        out += text;
        n += count;
        column += static_cast<long>(count);
    };
    while (n < in.size()) {
        const unsigned char c = static_cast<unsigned char>(in[n]);
        if (c >= 0x80) {
            const std::size_t length = (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : 4;
            unsigned long code = c & (0x7F >> length);
            for (std::size_t k = 1; k < length; ++k)
                code = code << 6 | (static_cast<unsigned char>(in[n + k]) & 0x3F);
            if (state == PLAIN) {
                fault = {line, column, "a character beyond ASCII outside a string or a comment"};
                return false;
            }
            char escape[12];
            std::snprintf(escape, sizeof escape, "\\U%08lX", code);
            out += state == COMMENT ? "?" : escape;
            n += length;
            ++column;
            continue;
        }
        if (c == '\n') {
            ++line, column = 0;
            if (state == COMMENT || ((state == BASIC || state == LITERAL) && !multi))
                state = PLAIN; // a string cut short by the line end: the parser says so
        }
        if (state == PLAIN && (c == '"' || c == '\'')) {
            multi = in.substr(n, 3) == (c == '"' ? R"(""")" : R"(''')");
            state = c == '"' ? BASIC : LITERAL;
            take(multi ? R"(""")" : R"(")", multi ? 3 : 1);
            continue;
        }
        if (state == PLAIN && c == '#')
            state = COMMENT;
        if (state == BASIC && c == '\\' && n + 1 < in.size()) {
            // A line-end escape, or a fault the parser will name.
            const bool alone = static_cast<unsigned char>(in[n + 1]) >= 0x80 || in[n + 1] == '\n';
            take(in.substr(n, alone ? 1 : 2), alone ? 1 : 2);
            continue;
        }
        if ((state == BASIC && c == '"') || (state == LITERAL && c == '\'')) {
            std::size_t run = 1;
            while (n + run < in.size() && in[n + run] == in[n])
                ++run;
            const std::string_view inner = in.substr(n, 1); // a plain quote in a basic string
            if (!multi || run >= 3) {
                // Quotes before the closing three belong to the string.
                for (std::size_t q = 0; multi && q < run - 3; ++q)
                    out += inner;
                take(multi ? R"(""")" : R"(")", multi ? run : 1);
                state = PLAIN;
                continue;
            }
            for (std::size_t q = 0; q < run; ++q)
                out += inner;
            n += run, column += static_cast<long>(run);
            continue;
        }
        if (state == LITERAL && (c == '\\' || c == '"')) {
            out += '\\';
            take(in.substr(n, 1), 1);
            continue;
        }
        take(in.substr(n, 1), 1);
    }
    return true;
}

void read_axis(machine_checker &c, const toml::table &root, int f, machine_record &m, bool &sound)
{
    const char *name = FIELD_NAMES[f];
    const std::string where = std::string(" in [") + name + "]";
    const toml::node *node = root.get(name);
    if (!node) {
        c.fault(root.source(), std::string("missing table [") + name + "]");
        sound = false;
        return;
    }
    const toml::table *t = node->as_table();
    if (!t) {
        c.fault(node->source(), std::string("'") + name + "' must be a table: [" + name + "]");
        sound = false;
        return;
    }
    c.known_keys(*t, AXIS_KEYS, where.c_str());
    rotary_axis &a = m.axes[f];
    const toml::node *letter = c.required(*t, "letter", where.c_str());
    if (c.text(letter, "letter", a.letter)) {
        bool taken = false;
        for (const char *word : TAKEN)
            taken = taken || same_ignoring_case(a.letter, word);
        if (!lower_word(a.letter, 8, false, ""))
            c.fault(letter->source(), "'letter' must be 1 to 8 ASCII letters or digits, starting with a letter"),
                sound = false;
        else if (taken)
            c.fault(letter->source(), "'letter' " + a.letter + " would name another column"), sound = false;
    } else {
        sound = false;
    }
    std::string side;
    const toml::node *on = c.required(*t, "on", where.c_str());
    if (c.text(on, "on", side)) {
        if (side == "head" || side == "table")
            a.side = side == "head" ? ON_HEAD : ON_TABLE;
        else
            c.fault(on->source(), "'on' must be \"head\" or \"table\""), sound = false;
    } else {
        sound = false;
    }
    sound = c.vector(c.required(*t, "axis", where.c_str()), "axis", a.written) && sound;
    a.endless = true;
    if (const toml::node *travel = t->get("travel")) {
        double v[2];
        if (!c.bounds(travel, "travel", v)) {
            sound = false;
        } else {
            a.endless = false;
            a.travel = {v[0], v[1]};
        }
    }
    if (const toml::node *point = t->get("point")) {
        m.geometry.given = true;
        sound = c.position(point, "point", m.geometry.point[f]) && sound;
    }
    if (const toml::node *speed = t->get("speed")) {
        if (!c.number(speed, "speed", a.speed))
            sound = false;
        else if (!(a.speed > 0))
            c.fault(speed->source(), "'speed' must be above 0: degrees per minute"), sound = false;
    }
}

// units, origin and [linear]: where the machine's axes and slides are.
void read_geometry(machine_checker &c, const toml::table &root, machine_record &m, bool &sound)
{
    machine_geometry &g = m.geometry;
    std::string units;
    if (const toml::node *n = root.get("units"); n && c.text(n, "units", units)) {
        if (units == "mm" || units == "inch")
            g.inch = units == "inch";
        else
            c.fault(n->source(), "'units' must be \"mm\" or \"inch\""), sound = false;
    } else if (n) {
        sound = false;
    }
    if (const toml::node *n = root.get("origin")) {
        g.given = true;
        sound = c.position(n, "origin", g.origin) && sound;
    }
    const toml::node *n = root.get("linear");
    if (!n)
        return;
    const toml::table *t = n->as_table();
    if (!t) {
        c.fault(n->source(), "'linear' must be a table: [linear]");
        sound = false;
        return;
    }
    g.given = g.given || !(t->size() == 1 && t->get("speed")); // speeds alone place nothing
    c.known_keys(*t, LINEAR_TABLE_KEYS, " in [linear]");
    if (const toml::node *speed = t->get("speed")) {
        double v[3];
        if (!c.numbers(speed, "speed", v, 3, "three numbers, X Y Z"))
            sound = false;
        else if (!(v[0] > 0 && v[1] > 0 && v[2] > 0))
            c.fault(speed->source(), "'speed' must be above 0 for each slide: the unit per minute"), sound = false;
        else
            std::copy(v, v + 3, g.speed);
    }
    for (int a = 0; a < 3; ++a)
        if (const toml::node *bounds = t->get(LINEAR_KEYS[a])) {
            double v[2];
            if (c.bounds(bounds, LINEAR_KEYS[a], v))
                g.linear[a] = {true, v[0], v[1]};
            else
                sound = false;
        }
}

} // namespace

bool parse_machine(std::string_view text, machine_record &m, std::vector<machine_fault> &faults, post_table *post)
{
    faults.clear();
    if (text.empty()) {
        faults.push_back({1, 1, "the file is empty"});
        return false;
    }
    if (const std::size_t at = not_utf8_at(text); at != std::string_view::npos) {
        long line = 1, column = 1;
        for (std::size_t n = 0; n < at; ++n) {
            if (text[n] == '\n')
                ++line, column = 1;
            else if ((static_cast<unsigned char>(text[n]) & 0xC0) != 0x80)
                ++column;
        }
        faults.push_back({line, column, "not UTF-8 text"});
        return false;
    }
    std::string ascii;
    machine_fault beyond;
    if (!as_ascii(text, ascii, beyond)) {
        faults.push_back(beyond);
        return false;
    }
    toml::parse_result parsed = toml::parse(ascii);
    if (!parsed) {
        const toml::parse_error &e = parsed.error();
        faults.push_back({static_cast<long>(e.source().begin.line), static_cast<long>(e.source().begin.column),
                          std::string(e.description())});
        return false;
    }
    const toml::table &root = parsed.table();
    machine_checker c(faults);
    c.known_keys(root, TOP_KEYS, "");
    m = machine_record();
    bool sound = true;
    const toml::node *id = c.required(root, "id", "");
    if (c.text(id, "id", m.id)) {
        if (!lower_word(m.id, 40, true, "-_."))
            c.fault(id->source(), "'id' must be lower-case letters, digits, '-', '_' or '.', starting with a "
                                  "letter, at most 40"),
                sound = false;
    } else {
        sound = false;
    }
    const toml::node *name = c.required(root, "name", "");
    if (c.text(name, "name", m.name)) {
        bool one_line = !m.name.empty();
        for (unsigned char ch : m.name)
            one_line = one_line && ch >= 0x20 && ch != 0x7F;
        if (!one_line)
            c.fault(name->source(), "'name' must be one line of text, not empty"), sound = false;
    } else {
        sound = false;
    }
    if (const toml::node *tool = root.get("tool"))
        sound = c.vector(tool, "tool", m.tool_written) && sound;
    for (int f = 0; f < 2; ++f)
        read_axis(c, root, f, m, sound);
    read_geometry(c, root, m, sound);
    post_table table;
    read_post_table(c, root, post ? *post : table);
    if (!sound)
        return false;
    const toml::node *first_table = root.get("first");
    if (same_ignoring_case(m.axes[0].letter, m.axes[1].letter))
        c.fault(root.get("second")->as_table()->get("letter")->source(), "the two letters are the same");
    const bool one_side = m.axes[0].side == m.axes[1].side;
    const toml::node *carrier = root.get("carrier");
    std::string carrier_text;
    if (!carrier && one_side) {
        c.fault(first_table->source(), std::string("both axes are on the ") +
                                           (m.axes[0].side == ON_HEAD ? "head" : "table") +
                                           ": 'carrier' must say which carries the other, \"first\" or \"second\"");
    } else if (carrier && !one_side) {
        c.fault(carrier->source(), "'carrier' is only for two axes on the same side");
    } else if (carrier && c.text(carrier, "carrier", carrier_text)) {
        if (carrier_text == "first" || carrier_text == "second")
            m.carrier = carrier_text == "first" ? 0 : 1;
        else
            c.fault(carrier->source(), "'carrier' must be \"first\" or \"second\"");
    }
    if (!faults.empty())
        return false;
    if (const char *wrong = complete(m)) {
        const vec3 parallel = cross(m.axes[0].axis, m.axes[1].axis);
        const toml::node *at = std::sqrt(dot(parallel, parallel)) < 1e-9 ? root.get("second")->as_table()->get("axis")
                               : root.get("tool")                        ? root.get("tool")
                                                                         : first_table;
        c.fault(at->source(), wrong);
        return false;
    }
    return true;
}

namespace {

// The whole file, or why not.
std::string read_small_file(const char *path, std::string &text)
{
    if (is_directory(path))
        return "is a directory, not a machine file";
    std::FILE *f = open_file(path, "rb");
    if (!f)
        return std::string("cannot open: ") + std::strerror(errno);
    text.resize(LARGEST_MACHINE_FILE + 1);
    const std::size_t got = std::fread(text.data(), 1, text.size(), f);
    const bool failed = std::ferror(f) != 0;
    const int error = errno;
    std::fclose(f);
    if (failed)
        return std::string("cannot read: ") + std::strerror(error);
    if (got > static_cast<std::size_t>(LARGEST_MACHINE_FILE))
        return "larger than 65536 bytes: no machine file is";
    text.resize(got);
    return "";
}

} // namespace

bool read_machine_file(const std::string &path, machine_record &m, std::FILE *err, post_table *post)
{
    std::string text;
    const std::string why = read_small_file(path.c_str(), text);
    if (!why.empty()) {
        std::fprintf(err, "toolaxis: %s:1:1: %s\n", path.c_str(), why.c_str());
        return false;
    }
    std::vector<machine_fault> faults;
    if (!parse_machine(text, m, faults, post)) {
        for (const machine_fault &f : faults)
            std::fprintf(err, "toolaxis: %s:%ld:%ld: %s\n", path.c_str(), f.line, f.column, f.what.c_str());
        return false;
    }
    m.file = path;
    return true;
}
