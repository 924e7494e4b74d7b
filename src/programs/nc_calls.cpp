#include "programs/nc_calls.h"

#include <array>
#include <cmath>
#include <cstring>

#include "base/platform.h"
#include "base/rows.h"
#include "programs/nc_reader.h"
#include "programs/nc_text.h"

namespace {

void clear(nc_marks &m)
{
    m.label[0] = m.call[0] = 0;
    m.repeat = m.number = -1;
    m.end = NO_END;
}

void key(char (&to)[12], std::string_view s)
{
    const std::size_t n = std::min(s.size(), sizeof to - 1);
    std::memcpy(to, s.data(), n);
    to[n] = 0;
}

void key(char (&to)[12], long n)
{
    std::snprintf(to, sizeof to, "%ld", n % 1000000000); // labels are below a thousand million
}

// A whole number that is no more than a label needs.
bool label_number(double v, long &n)
{
    if (!(v >= 0 && v < 1e9) || v != std::floor(v))
        return false;
    n = static_cast<long>(v);
    return true;
}

// A Heidenhain label: a number, or a name in quotes; the text after it.
std::string_view heidenhain_label(std::string_view s, char (&to)[12])
{
    s = trimmed(s);
    if (!s.empty() && s[0] == '"') {
        const std::size_t close = s.find('"', 1);
        key(to, s.substr(1, close == std::string_view::npos ? s.size() - 1 : close - 1));
        return close == std::string_view::npos ? std::string_view() : s.substr(close + 1);
    }
    std::size_t at = 0;
    double v;
    long n;
    if (read_nc_number(s, at, v) && label_number(v, n))
        key(to, n);
    return s.substr(at);
}

} // namespace

bool may_mark(std::string_view s, bool heidenhain)
{
    if (heidenhain)
        return s.find('M') != std::string_view::npos || s.find("LBL") != std::string_view::npos;
    static constexpr auto MARKS = [] {
        std::array<bool, 256> t{};
        for (const unsigned char c : std::string_view("MmOo:"))
            t[c] = true;
        return t;
    }();
    for (const char c : s)
        if (MARKS[static_cast<unsigned char>(c)])
            return true;
    return false;
}

void iso_marks(std::string_view s, nc_marks &m)
{
    clear(m);
    s = trimmed(past_bom(s));
    if (!s.empty() && s[0] == '/')
        s.remove_prefix(1);
    bool m98 = false;
    for (std::size_t at = 0; next_iso_word(s, at);) {
        const char c = s[at];
        const bool first = at == 0; // a label starts its line
        if (c == ':' && first) {    // Fanuc's other way to write O
            ++at;
            double v;
            long n;
            if (read_nc_number(s, at, v) && label_number(v, n))
                key(m.label, n);
            continue;
        }
        if (!is_letter(c)) {
            ++at;
            continue;
        }
        char room[16];
        if (letters_at(s, at, room).size() > 1)
            continue;
        const char letter = upper(c);
        while (at < s.size() && (is_space(s[at]) || s[at] == '='))
            ++at;
        double v;
        long n;
        if (!read_nc_number(s, at, v) || !label_number(v, n))
            continue;
        if (letter == 'O' && first)
            key(m.label, n);
        else if (letter == 'M' && n == 98)
            m98 = true;
        else if (letter == 'M' && n == 99 && m.end == NO_END)
            m.end = RETURN_END;
        else if (letter == 'M' && (n == 30 || n == 2))
            m.end = PROGRAM_END;
        else if (letter == 'P')
            m.number = n;
        else if (letter == 'L')
            m.repeat = n;
    }
    if (m98 && m.number >= 0)
        key(m.call, m.number);
    else
        m.repeat = m.number = -1; // P and L of other words: G10 L2 P1, G4 P500
}

void heidenhain_marks(std::string_view s, nc_marks &m)
{
    clear(m);
    s = past_block_number(past_bom(s));
    s = trimmed(s.substr(0, s.find(';')));
    char room[16];
    std::size_t at = 0;
    const std::string_view head = letters_at(s, at, room);
    std::string_view rest = s.substr(at);
    if (head == "LBL" && (rest.empty() || is_space(rest[0]))) {
        heidenhain_label(rest, m.label);
        return;
    }
    if (head == "CALL") {
        std::size_t n = 0;
        rest = trimmed(rest);
        if (letters_at(rest, n, room) != "LBL")
            return;
        rest = trimmed(heidenhain_label(rest.substr(n), m.call));
        n = 0;
        if (letters_at(rest, n, room) == "REP") {
            while (n < rest.size() && is_space(rest[n]))
                ++n;
            double v;
            long k;
            if (read_nc_number(rest, n, v) && label_number(v, k))
                m.repeat = k;
        }
        return;
    }
    // M30 or M2 anywhere in a block: "L Z+100 R0 FMAX M30", "STOP M2".
    for (std::size_t from = 0; (from = s.find_first_of("Mm", from)) != std::string_view::npos; ++from) {
        if (from > 0 && !is_space(s[from - 1]))
            continue;
        std::size_t n = from + 1;
        double v;
        long code;
        if (read_nc_number(s, n, v) && (n == s.size() || is_space(s[n])) && label_number(v, code) &&
            (code == 30 || code == 2) && s[from + 1] != '+' && s[from + 1] != '-')
            m.end = PROGRAM_END;
    }
}

bool calls_anything(std::FILE *in, bool heidenhain)
{
    constexpr std::size_t PIECE = 1u << 20, KEPT = 16; // KEPT: a word cut between pieces
    std::string piece(PIECE + KEPT, '\0');
    std::size_t had = 0;
    for (;;) {
        const std::size_t got = std::fread(piece.data() + had, 1, PIECE, in);
        const std::string_view s(piece.data(), had + got);
        if (heidenhain && s.find("CALL") != std::string_view::npos)
            return true;
        for (const char letter : {'M', 'm'})
            for (const char *p = s.data(), *end = p + s.size(); !heidenhain && p < end; ++p) {
                p = static_cast<const char *>(std::memchr(p, letter, static_cast<std::size_t>(end - p)));
                if (!p)
                    break;
                std::size_t n = static_cast<std::size_t>(p - s.data()) + 1;
                while (n < s.size() && (is_space(s[n]) || s[n] == '0'))
                    ++n;
                if (s.substr(n, 2) == "98" && (n + 2 >= s.size() || !is_digit(s[n + 2])))
                    return true;
            }
        if (got < PIECE)
            return false;
        had = std::min(KEPT, s.size());
        std::memmove(piece.data(), s.data() + s.size() - had, had);
    }
}

void label_scan::line(std::string_view s, long number, long long next_offset)
{
    found_.lines = number;
    // Most lines name no label and call none: passed over at a glance.
    if (heidenhain_ ? s.find("LBL") == std::string_view::npos : s.find_first_of("OoMm:") == std::string_view::npos)
        return;
    nc_marks m;
    heidenhain_ ? heidenhain_marks(s, m) : iso_marks(s, m);
    if (m.label[0] && !(heidenhain_ && std::strcmp(m.label, "0") == 0) && !found_.of.count(m.label)) {
        nc_label &l = found_.of[m.label];
        l.line = number, l.offset = next_offset;
    }
    if (m.call[0]) {
        found_.called.insert(m.call);
        if (!heidenhain_ && m.number >= 10000) { // Fanuc's P0030100: O100 three times
            char split[12];
            key(split, m.number % 10000);
            found_.called.insert(split);
        }
    }
}

bool label_scan::hold(std::FILE *in, nc_labels &labels)
{
    labels.lines = found_.lines;
    labels.called = found_.called;
    std::size_t held = 0;
    for (const std::string &called : found_.called) {
        const auto f = found_.of.find(called);
        if (f == found_.of.end())
            continue;
        nc_label l = f->second;
        if (!seek_to(in, l.offset))
            return false;
        line_reader lines(in);
        std::string_view s;
        while (lines.next(s)) {
            nc_marks m;
            heidenhain_ ? heidenhain_marks(s, m) : iso_marks(s, m);
            const std::string_view text = trimmed(past_block_number(s));
            // ISO: up to M99, or the next program; Heidenhain: up to LBL 0,
            // the end, or the call that repeats the section.
            if (heidenhain_ ? std::strcmp(m.label, "0") == 0 || called == m.call || text.substr(0, 3) == "END"
                            : m.label[0] || (!text.empty() && text[0] == '%'))
                break;
            if (held + s.size() + 1 > MOST_LABEL_TEXT) {
                l.whole = false;
                break;
            }
            l.text.append(s).push_back('\n');
            held += s.size() + 1;
            if (lines.too_long())
                l.whole = false;
            if (!heidenhain_ && m.end == RETURN_END) {
                l.returns = true;
                break;
            }
        }
        if (lines.failed())
            return false;
        labels.of.emplace(called, std::move(l));
    }
    return true;
}

// A call's frame pushed: the label found in this file, held whole, and
// not nested too deep. Null when it runs; else why not.
const char *nc_reader::call(const nc_marks &m)
{
    static thread_local char why[96];
    const bool iso = dialect_ == NC_ISO;
    long runs = m.repeat >= 0 ? m.repeat : 1;
    const nc_label *label = nullptr;
    if (labels_) {
        auto l = labels_->of.find(m.call);
        if (l == labels_->of.end() && iso && m.number >= 10000 && m.repeat < 0) {
            char split[12];
            key(split, m.number % 10000);
            l = labels_->of.find(split), runs = m.number / 10000;
        }
        if (l != labels_->of.end())
            label = &l->second;
    }
    if (!label) {
        std::snprintf(why, sizeof why,
                      iso ? "M98 P%s: O%s is not in this file" : "CALL LBL %s: LBL %s is not in this file", m.call,
                      m.call);
        return why;
    }
    if (!label->whole) {
        std::snprintf(why, sizeof why, "%s %s is too long to hold for its calls", iso ? "O" : "LBL", m.call);
        return why;
    }
    if (called_lines_ > most_called_lines_) {
        std::snprintf(why, sizeof why, "calls ran more than %lld lines: the rest is not read", most_called_lines_);
        return why;
    }
    if (frames_.size() >= DEEPEST_CALLS) {
        std::snprintf(why, sizeof why, "calls nested more than %d deep are not read", DEEPEST_CALLS);
        return why;
    }
    if (runs > 0)
        frames_.push_back({label, line_reader(label->text), label->line, runs, false});
    return nullptr;
}

bool nc_reader::called(nc_block &b)
{
    for (;;) {
        if (queued_at_ < queued_count_) {
            b = queued_[queued_at_++];
            return true;
        }
        if (frames_.empty())
            return false;
        frame &f = frames_.back();
        std::string_view s;
        if (f.done || !f.lines.next(s)) {
            if (--f.runs > 0)
                f.lines = line_reader(f.label->text), f.line = f.label->line, f.done = false;
            else
                frames_.pop_back();
            continue;
        }
        const long line = ++f.line;
        if (++called_lines_ > most_called_lines_) {
            frames_.clear();
            return failing(b, line, "calls run more than %lld lines: the rest is not read", most_called_lines_);
        }
        nc_words w;
        char text[96];
        read(s, f.lines.too_long(), w, text);
        queued_count_ = queued_at_ = 0;
        if (run(w, text, line, b))
            return true;
    }
}
