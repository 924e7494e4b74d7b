#include "programs/nc_reader.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstring>
#include <numbers>

#include "base/platform.h"
#include "programs/nc_text.h"

nc_reader::nc_reader(std::FILE *file, const char (&letters)[2], bool inch, const nc_facts &facts)
    : lines_(file ? line_reader(file) : line_reader(std::string_view())), letters_{upper(letters[0]),
                                                                                   upper(letters[1])},
      inch_(inch), dialect_(facts.dialect), tape_(facts.tape), spindle_(facts.spindle), labels_(facts.labels)
{
    unit(facts.unit_found ? facts.inch : inch);
    frames_.reserve(DEEPEST_CALLS);
    if (labels_)
        most_called_lines_ = std::max<long long>(FEWEST_CALLED_LINES, CALLED_LINES_PER_LINE * labels_->lines);
}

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
    if (called(b))
        return true;
    std::string_view line;
    nc_words w;
    char text[96];
    while (lines_.next(line)) {
        read(line, lines_.too_long(), w, text);
        if (apply(w, text, lines_.line_number(), b) || called(b))
            return true;
    }
    return false;
}

void nc_reader::read(std::string_view line, bool too_long, nc_words &w, char (&text)[96]) const
{
    w.block = w.fault = w.arc = w.rapid_block = w.percent = w.has_r = false;
    w.unit = w.tcp_kept = w.motion = w.incremental = w.tcp = w.cycle = w.plane = w.retract = -1;
    w.has = w.relative = w.absolute = w.polar_has = w.vector_has = 0;
    w.frame = -1, w.orient = false;
    w.polar = NOT_POLAR;
    w.times = -1;
    w.feed = w.rpm = NAN, w.feed_mode = -1, w.arc_sense = 0, w.about_pole = false;
    line = past_bom(line);
    // Labels, calls and ends: on the few lines that may hold them.
    if (may_mark(line, dialect_ == NC_HEIDENHAIN))
        dialect_ == NC_HEIDENHAIN ? heidenhain_marks(line, w.marks) : iso_marks(line, w.marks);
    else
        w.marks.label[0] = w.marks.call[0] = 0, w.marks.repeat = w.marks.number = -1, w.marks.end = NO_END;
    if (too_long)
        fault(w, text, "line too long, skipped");
    else if (dialect_ == NC_HEIDENHAIN)
        heidenhain(line, w, text);
    else
        iso(line, w, text);
}

bool nc_reader::failing(nc_block &b, long line, const char *format, ...)
{
    b.line = line, b.motion = false, b.rapid = rapid_, b.arc = false, b.tcp = tcp_;
    b.has_axis = b.angles_written = false;
    va_list args;
    va_start(args, format);
    std::vsnprintf(b.fault, sizeof b.fault, format, args);
    va_end(args);
    return true;
}

bool nc_reader::apply(const nc_words &w, const char *fault, long line, nc_block &b)
{
    queued_count_ = queued_at_ = 0;
    // A tape: what stands before its first % line and after its second is
    // listing text, no part of the program.
    if (tape_ && (w.percent || percents_ != 1)) {
        percents_ += w.percent;
        return false;
    }
    if (ended_)
        return false;
    // An ISO subprogram runs where it is called, not where it stands.
    if (skipping_) {
        skipping_ = w.marks.end != RETURN_END;
        return false;
    }
    if (dialect_ == NC_ISO && w.marks.label[0] && labels_ && labels_->called.count(w.marks.label)) {
        const auto l = labels_->of.find(w.marks.label);
        if (l != labels_->of.end() && l->second.returns) {
            skipping_ = true;
            return false;
        }
    }
    return run(w, fault, line, b);
}

bool nc_reader::run(const nc_words &w, const char *fault, long line, nc_block &b)
{
    b.has_axis = b.angles_written = false;
    if (w.unit >= 0)
        unit(w.unit);
    if (w.tcp_kept >= 0)
        tcp_ = w.tcp_kept;
    if (w.fault)
        return failing(b, line, "%s", fault);
    if (w.marks.call[0])
        if (const char *why = call(w.marks))
            return failing(b, line, "%s", why);
    // An L neither M98's repeats nor a cycle's holes: Siemens's call of a
    // subprogram L<n>, which this does not follow.
    if (w.times >= 0 && !w.marks.call[0] && w.cycle <= 0 && cycle_ == 0 && dialect_ == NC_ISO)
        return failing(b, line, "L%.0f: Siemens subprogram calls are not read", w.times);
    if (w.marks.end == PROGRAM_END)
        ended_ = true, frames_.clear();
    else if (w.marks.end == RETURN_END && frames_.empty())
        ended_ = true; // the main program's M99: its end, where the control starts again
    else if (w.marks.end == RETURN_END)
        frames_.back().done = true;
    if (w.motion >= 0)
        rapid_ = w.motion == 0, arc_ = w.motion == 2;
    if (w.motion == 2)
        arc_sense_ = w.arc_sense;
    if (w.feed_mode >= 0)
        feed_mode_ = w.feed_mode;
    if (!std::isnan(w.rpm))
        rpm_ = w.rpm;
    feed_given_ = !std::isnan(w.feed);
    if (feed_given_) // G93's F is the block's minutes' inverse, in no unit
        feed_ = w.feed < 0 ? NAN : feed_mode_ == 1 ? w.feed : w.feed * scale_;
    if (w.incremental >= 0)
        incremental_ = w.incremental;
    if (w.tcp >= 0)
        tcp_ = w.tcp, tcp_vector_ = w.tcp == 2;
    if (w.plane >= 0)
        plane_ = w.plane;
    if (w.retract >= 0)
        to_r_ = w.retract;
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
    // G0 to G3 end a drilling cycle, as G80 does.
    if (w.cycle == 0 || (w.motion >= 0 && w.cycle < 0))
        cycle_ = 0, r_known_ = bottom_known_ = false;
    if (w.cycle > 0 || (cycle_ && w.block))
        return drill(w, line, b);
    if (!w.block)
        return false;
    const bool heidenhain = dialect_ == NC_HEIDENHAIN;
    if (w.polar == VECTOR_LINE && !tcp_) // its T is then the tool's compensation, no pose
        return failing(b, line, "LN without TCPM (M128) is not read");
    const double before[2] = {axes_[0], axes_[1]}, start[3] = {axes_[0], axes_[1], axes_[2]};
    for (int a = 0; a < 5; ++a)
        if ((w.has >> a) & 1)
            set(a, w.given[a], (w.relative >> a) & 1 || (!heidenhain && incremental_ && !((w.absolute >> a) & 1)));
    if (w.polar == POLAR_LINE || w.polar == POLAR_ARC)
        polar_move(w, before);
    // The tool axis a block gives: LN's T, or G43.5's I J K on a block that
    // is no arc (whose I J K are its centre: the axis before holds).
    const bool vector = heidenhain ? w.polar == VECTOR_LINE : tcp_vector_;
    if (vector && w.vector_has && (heidenhain || !arc_)) {
        for (int a = 0; a < 3; ++a)
            if ((w.vector_has >> a) & 1)
                vector_[a] = w.vector[a];
        vector_known_ = true;
    }
    place(b, line, w.rapid_block || rapid_, heidenhain ? w.arc : arc_, vector && vector_known_);
    b.angles_written = ((w.has >> 3) & 3) != 0;
    if (b.arc && !b.rapid)
        arc_centre(w, start, b);
    return true;
}

// ISO: I J K from the start in the plane of G17 (X Y about Z), G18 (Z X
// about Y) or G19 (Y Z about X), or R, the shorter arc for R > 0;
// Heidenhain: the pole CC in X Y, or CR's R. Tilted as place() tilts the axes.
void nc_reader::arc_centre(const nc_words &w, const double (&start)[3], nc_block &b) const
{
    const bool heidenhain = dialect_ == NC_HEIDENHAIN;
    const int sense = heidenhain ? w.arc_sense : arc_sense_;
    const int n = heidenhain ? 2 : plane_ == 0 ? 2 : plane_ == 1 ? 1 : 0, u = (n + 1) % 3, v = (n + 2) % 3;
    double c[3] = {start[0], start[1], start[2]};
    if (sense == 0 || (heidenhain && !w.about_pole && !w.has_r))
        return;
    if (heidenhain && w.about_pole) {
        c[0] = pole_[0], c[1] = pole_[1];
    } else if (!heidenhain && (w.vector_has & ((1u << u) | (1u << v)))) {
        for (int a : {u, v})
            if ((w.vector_has >> a) & 1)
                c[a] = start[a] + w.vector[a] * scale_;
    } else if (w.has_r) {
        // On the chord's bisector, to the left of the chord for the shorter
        // arc turning counter-clockwise.
        const double dx = axes_[u] - start[u], dy = axes_[v] - start[v], d = std::hypot(dx, dy);
        const double r = std::fabs(w.r * scale_);
        if (!(d > 0) || !(d <= 2 * r))
            return;
        const double h = std::sqrt(std::max(0.0, r * r - d * d / 4)), side = sense * (w.r > 0 ? 1 : -1);
        c[u] = start[u] + dx / 2 - side * dy / d * h, c[v] = start[v] + dy / 2 + side * dx / d * h;
    } else {
        return;
    }
    double normal[3] = {0, 0, 0};
    normal[n] = sense;
    for (int r = 0; r < 3; ++r) {
        b.centre[r] = tilted_ ? origin_[r] + frame_[r][0] * c[0] + frame_[r][1] * c[1] + frame_[r][2] * c[2] : c[r];
        b.normal[r] =
            tilted_ ? frame_[r][0] * normal[0] + frame_[r][1] * normal[1] + frame_[r][2] * normal[2] : normal[r];
    }
    b.has_centre = std::isfinite(b.centre[0]) && std::isfinite(b.centre[1]) && std::isfinite(b.centre[2]);
}

// The block where the program is now.
void nc_reader::place(nc_block &b, long line, bool rapid, bool arc, bool has_axis)
{
    b.line = line, b.motion = true, b.rapid = rapid, b.arc = arc, b.tcp = tcp_;
    b.has_axis = has_axis, b.angles_written = false;
    b.inverse_time = feed_mode_ == 1;
    b.has_centre = false;
    b.feed = feed_mode_ == 1 ? (feed_given_ ? feed_ : NAN) : feed_mode_ == 2 ? feed_ * rpm_ : feed_;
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
}

// A hole of G81 to G89: a rapid to the point, a rapid to R, a feed to the
// bottom and the way back; G85 and G89 feed back to R, as they bore.
bool nc_reader::drill(const nc_words &w, long line, nc_block &b)
{
    if (w.cycle > 0)
        cycle_ = w.cycle, first_level_ = axes_[2];
    if (plane_ != 0)
        return failing(b, line, "drilling cycles outside G17 are not read");
    if (w.times > 1 || ((w.vector_has & 4) && w.vector[2] > 1))
        return failing(b, line, "a cycle's repeats (K, L) are not read");
    const bool along = incremental_;
    if (w.has_r)
        r_level_ = along ? first_level_ + w.r * scale_ : w.r * scale_, r_known_ = true;
    if ((w.has >> 2) & 1)
        bottom_ = along ? r_level_ + w.given[2] * scale_ : w.given[2] * scale_, bottom_known_ = true;
    if (!r_known_ || !bottom_known_)
        return failing(b, line, "a drilling cycle without %s", r_known_ ? "Z" : "R");
    for (int a = 0; a < 5; ++a)
        if (a != 2 && ((w.has >> a) & 1))
            set(a, w.given[a], (w.relative >> a) & 1 || (incremental_ && !((w.absolute >> a) & 1)));
    if (w.times == 0 || ((w.vector_has & 4) && w.vector[2] == 0))
        return false; // L0, K0: the cycle kept, no hole drilled
    const bool vector = tcp_vector_ && vector_known_;
    int n = 0;
    const auto at = [&](double z, bool rapid) {
        axes_[2] = z;
        place(queued_[n++], line, rapid, false, vector);
    };
    at(axes_[2], true);
    at(r_level_, true);
    at(bottom_, false);
    if (cycle_ == 85 || cycle_ == 89)
        at(r_level_, false);
    at(to_r_ ? r_level_ : first_level_, true);
    queued_count_ = n, queued_at_ = 1;
    b = queued_[0];
    return true;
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
    bool tape_known = false, known = false;
    while (!known && lines.next(s)) {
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
                known = facts.unit_found = true;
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
        known = tape_known && facts.unit_found;
    }
    if (lines.failed() || !seek_to(in, 0))
        return false;
    // A program that calls is read whole again for its labels.
    const bool calls = calls_anything(in, facts.dialect == NC_HEIDENHAIN);
    if (std::ferror(in) || !seek_to(in, 0))
        return false;
    auto held = std::make_shared<nc_labels>();
    if (calls) {
        label_scan labels(facts.dialect == NC_HEIDENHAIN);
        line_reader again(in);
        while (again.next(s))
            labels.line(s, again.line_number(), again.offset());
        if (again.failed() || !labels.hold(in, *held))
            return false;
    }
    facts.labels = std::move(held);
    return true;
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
