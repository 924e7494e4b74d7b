// The [post] table of a machine file read, each key with its fault.
#include <cstring>

#include "machines/machine_checker.h"
#include "machines/machine_keys.h"
#include "machines/post_table.h"

bool sound_program_name(std::string_view name)
{
    return !name.empty() && name.size() <= 64 &&
           name.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789_-.") ==
               std::string_view::npos;
}

namespace {

// A template's lines: printable ASCII, each brace a field the writer fills.
void read_lines(machine_checker &c, const toml::node &n, const char *key, std::optional<std::vector<std::string>> &out)
{
    const toml::array *a = n.as_array();
    if (!a) {
        c.fault(n.source(), std::string("'") + key + "' must be a list of lines");
        return;
    }
    std::vector<std::string> lines;
    for (const toml::node &e : *a) {
        if (!e.is_string()) {
            c.fault(e.source(), std::string("'") + key + "' must be a list of lines");
            return;
        }
        const std::string &s = e.as_string()->get();
        for (std::size_t at = 0; at < s.size(); ++at) {
            const unsigned char ch = static_cast<unsigned char>(s[at]);
            if (ch < 0x20 || ch > 0x7E) {
                c.fault(e.source(), std::string("'") + key + "' lines must be printable ASCII, one line each");
                return;
            }
            if (ch != '{' && ch != '}')
                continue;
            std::size_t length = 0;
            for (const char *field : TEMPLATE_FIELDS)
                if (ch == '{' && s.compare(at, std::strlen(field), field) == 0)
                    length = std::strlen(field);
            if (length == 0) {
                c.fault(e.source(), std::string("'") + key +
                                        "' has a brace that is no field: the fields are "
                                        "{program}, {tool}, {rpm} and {unit}");
                return;
            }
            at += length - 1;
        }
        lines.push_back(s);
    }
    out = std::move(lines);
}

void read_choice(machine_checker &c, const toml::node &n, const char *key, const char *one, const char *other,
                 std::optional<std::string> &out)
{
    std::string s;
    if (!c.text(&n, key, s))
        return;
    if (s == one || s == other)
        out = s;
    else
        c.fault(n.source(), std::string("'") + key + "' must be \"" + one + "\" or \"" + other + "\"");
}

// A length or angle: above 0, or 0 and more where zero makes sense.
void read_size(machine_checker &c, const toml::node &n, const char *key, bool zero, std::optional<double> &out)
{
    double v;
    if (!c.number(&n, key, v))
        return;
    if (v > 0 || (zero && v == 0))
        out = v;
    else
        c.fault(n.source(), std::string("'") + key + "' must be " + (zero ? "0 or more" : "above 0"));
}

} // namespace

void read_post_table(machine_checker &c, const toml::table &root, post_table &p)
{
    const toml::node *n = root.get("post");
    if (!n)
        return;
    const toml::table *t = n->as_table();
    if (!t) {
        c.fault(n->source(), "'post' must be a table: [post]");
        return;
    }
    c.known_keys(*t, POST_KEYS, " in [post]");
    for (auto &&[name, value] : *t) {
        const std::string_view key = name.str();
        if (key == "dialect") {
            read_choice(c, value, "dialect", "iso", "heidenhain", p.dialect);
        } else if (key == "feed") {
            read_choice(c, value, "feed", "per-minute", "inverse-time", p.feed);
        } else if (key == "tcp") {
            if (value.is_boolean())
                p.tcp = value.as_boolean()->get();
            else
                c.fault(value.source(), "'tcp' must be true or false");
        } else if (key == "program") {
            std::string s;
            if (c.text(&value, "program", s) && sound_program_name(s))
                p.program = s;
            else if (value.is_string())
                c.fault(value.source(), "'program' must be a number or a name of letters, digits, '_', '-' or '.'");
        } else if (key == "decimals") {
            double v;
            if (c.number(&value, "decimals", v) && v >= 0 && v <= 9 && v == static_cast<int>(v))
                p.decimals = static_cast<int>(v);
            else if (value.is_number())
                c.fault(value.source(), "'decimals' must be a whole number from 0 to 9");
        } else if (key == "tool_length") {
            double v;
            if (c.number(&value, "tool_length", v))
                p.tool_length = v;
        } else if (key == "tolerance" || key == "angle_tolerance") {
            read_size(c, value, key == "tolerance" ? "tolerance" : "angle_tolerance", false,
                      key == "tolerance" ? p.tolerance : p.angle_tolerance);
        } else if (key == "retract") {
            read_size(c, value, "retract", true, p.retract);
        } else if (key == "start" || key == "tool_change" || key == "end") {
            read_lines(c, value,
                       key == "start" ? "start"
                       : key == "end" ? "end"
                                      : "tool_change",
                       key == "start" ? p.start
                       : key == "end" ? p.end
                                      : p.tool_change);
        }
    }
}
