#include "verify/verify.h"

#include <cerrno>
#include <cstring>
#include <string>

#include "base/exit_status.h"
#include "base/pipeline.h"
#include "base/platform.h"
#include "base/spool.h"
#include "path/check.h"
#include "path/positions.h"
#include "programs/nc_reader.h"
#include "programs/units.h"
#include "verify/cl_path.h"

namespace {

// How many points of the path ahead a block is looked for, and how many
// behind are kept to tell a block out of order from one off the path.
constexpr long LOOKAHEAD = 256, LOOKBEHIND = 256;
constexpr int SHOWN = 10;

enum fault_kind { OFF_PATH, AXIS_OFF, NOT_REACHED, OUT_OF_ORDER, FAULT_KINDS };
const char *const FAULT_NAMES[FAULT_KINDS] = {"off the path", "axis off", "move not reached", "out of order"};

// The unit vector on the great circle from a to b, a fraction u along.
vec3 turned_between(const vec3 &a, const vec3 &b, const turn &t, double u)
{
    const double w = t.angle;
    if (t.scale == 0) {
        const vec3 m = plus(times(a, 1 - u), times(b, u));
        const double n = length(m);
        return n > 0 ? times(m, 1 / n) : a;
    }
    return times(plus(times(a, std::sin((1 - u) * w)), times(b, std::sin(u * w))), t.scale);
}

// What a point of a segment is: how far from the tip, and where along.
struct nearest_point {
    double distance, at;
};

// The point of an arc nearest q from `least` of its span on; false when
// the arc is not a sound one, which is taken as straight.
bool nearest_on_arc(const path_point &p, const vec3 &q, double least, nearest_point &best)
{
    const arc_frame f = frame_of(p);
    if (!f.sound)
        return false;
    const double size = p.end - p.start;
    const vec3 d = minus(q, f.plane);
    double phi = std::atan2(dot(d, f.v), dot(d, f.u));
    if (phi < 0)
        phi += 2 * PI;
    best = {INFINITY, p.end};
    for (double c : {phi, least * f.span, f.span}) {
        c = c < least * f.span ? least * f.span : c > f.span ? f.span : c;
        const double distance = length(minus(q, on_arc(f, c)));
        if (distance < best.distance)
            best = {distance, p.start + size * c / f.span};
    }
    return true;
}

// The point of a segment nearest q that lies at `low` along the path or
// beyond; its distance is infinite when none does. Small enough to be
// inlined where blocks are matched, the arcs apart.
inline nearest_point nearest_on(const path_point &p, const vec3 &q, double low)
{
    if (p.end < low)
        return {INFINITY, p.end};
    const double size = p.end - p.start;
    if (!(size > 0))
        return {length(minus(q, p.tip)), p.end};
    const double least = low > p.start ? (low - p.start) / size : 0;
    nearest_point best;
    if (p.arc && nearest_on_arc(p, q, least, best))
        return best;
    const vec3 along = minus(p.tip, p.from_tip);
    const double square = dot(along, along);
    double t = square > 0 ? dot(minus(q, p.from_tip), along) / square : 1;
    t = t < least ? least : t > 1 ? 1 : t;
    return {length(minus(q, plus(p.from_tip, times(along, t)))), p.start + size * t};
}

// The CL tool axis where the path is `at` along a segment.
vec3 axis_at(const path_point &p, double at)
{
    const double size = p.end - p.start;
    if (!(size > 0) || !p.has_from)
        return p.axis;
    const double u = (at - p.start) / size;
    return turned_between(p.from_axis, p.axis, p.turned, u < 0 ? 0 : u > 1 ? 1 : u);
}

// The line of the move nearer a point of a segment: its end's, or its start's.
long line_near(const path_point &p, double at)
{
    return p.has_from && at - p.start < p.end - at ? p.from_line : p.line;
}

// Whether the angle from a to b is plainly less than a limit: its tangent
// squared under `square`, the square of the tangent of a little less.
bool plainly_within(const vec3 &a, const vec3 &b, double square)
{
    const vec3 c = cross(a, b);
    const double d = dot(a, b);
    return d > 0 && dot(c, c) < d * d * square;
}

// Whether degrees_between(a, b) is at most `limit`, with no arc tangent
// where the angle is plainly less.
bool turned_within(const vec3 &a, const vec3 &b, double limit, double square)
{
    return plainly_within(a, b, square) || degrees_between(a, b) <= limit;
}

// That square for a limit in degrees; 0, which nothing passes, from 45
// degrees on.
double tangent_square(double limit)
{
    const double r = limit * 0.999 / 180 * PI;
    return r < PI / 4 ? std::tan(r) * std::tan(r) : 0;
}

struct fault_example {
    unsigned kinds; // a bit per fault_kind
    long nc_line, cl_line;
    double distance, angle;
};

// Feed blocks matched to the path in order, moves marked as reached; on
// lines of its own, as it changes with every block.
class alignas(64) follower {
public:
    follower(cl_source &cl, double tolerance, double angle_tolerance)
        : cl_(cl), tolerance_(tolerance), angle_tolerance_(angle_tolerance),
          tangent_square_(tangent_square(angle_tolerance)), by_ends_(angle_tolerance >= 1e-6)
    {
    }

    void block(long line, const vec3 &tip, const vec3 &axis)
    {
        ++checked_;
        last_line_ = line, last_tip_ = tip, last_axis_ = axis, any_block_ = true;
        const double low = position_ - tolerance_;
        long found = -1, first_near = -1, nearest = -1, last_near = -1;
        nearest_point match = {}, near_match = {}, nearest_at = {INFINITY, 0};
        double near_angle = 0;
        for (long k = segment_; k < segment_ + LOOKAHEAD && have(k); ++k) {
            const path_point &p = at(k);
            if (!p.feed)
                continue;
            const nearest_point c = nearest_on(p, tip, low);
            if (c.distance < nearest_at.distance)
                nearest_at = c, nearest = k;
            if (!(c.distance <= tolerance_))
                continue;
            if (axis_within(p, c.at, axis)) {
                found = k, match = c;
                // Where the path runs on within the tolerance (a sharp turn
                // back, a point just past a long move), the nearest of the
                // run is the block's.
                for (long j = k + 1; have(j) && at(j).feed; ++j) {
                    const nearest_point d = nearest_on(at(j), tip, low);
                    if (!(d.distance <= tolerance_))
                        break;
                    if (d.distance < match.distance && axis_within(at(j), d.at, axis))
                        found = j, match = d;
                    last_near = j;
                }
                break;
            }
            if (first_near < 0)
                first_near = k, near_match = c, near_angle = degrees_between(axis, axis_at(p, c.at));
        }
        // On the path with the axis off: the block is at fault, and what
        // it would reach is not taken as reached, nor is the point.
        if (found < 0 && first_near >= 0) {
            note(1u << AXIS_OFF, line, line_near(at(first_near), near_match.at), near_match.distance, near_angle);
            return;
        }
        if (found >= 0) {
            for (long j = segment_; j <= (last_near > found ? last_near : found); ++j)
                if (at(j).feed && length(minus(tip, at(j).tip)) <= tolerance_)
                    at(j).reached = true;
            if (match.at > position_)
                position_ = match.at, segment_ = found;
            while (decided_ < segment_ && at(decided_).end < position_ - tolerance_)
                decide(decided_++);
            trim();
            return;
        }
        // Behind the point reached: out of order; else off the path.
        for (long k = segment_; k >= base_ && k < base_ + static_cast<long>(window_.size()); --k) {
            const path_point &p = at(k);
            if (!p.feed)
                continue;
            const nearest_point c = nearest_on(p, tip, -INFINITY);
            if (c.distance <= tolerance_) {
                const double turned = degrees_between(axis, axis_at(p, c.at));
                note(1u << OUT_OF_ORDER | (turned > angle_tolerance_ ? 1u << AXIS_OFF : 0), line, line_near(p, c.at),
                     c.distance, turned);
                return;
            }
        }
        if (nearest >= 0)
            note(1u << OFF_PATH, line, line_near(at(nearest), nearest_at.at), nearest_at.distance,
                 degrees_between(axis, axis_at(at(nearest), nearest_at.at)));
        else
            note(1u << OFF_PATH, line, 0, NAN, NAN);
    }

    // The program's end: the moves not reached yet never will be.
    void finish(long last_line)
    {
        last_line_ = last_line;
        for (;; ++decided_) {
            if (!have(decided_))
                break;
            decide(decided_);
            trim_all();
        }
    }

    long checked() const { return checked_; }
    long reached() const { return reached_; }
    long faults() const { return faults_; }
    const long *counts() const { return counts_; }
    int shown() const { return shown_; }
    const fault_example &example(int n) const { return examples_[n]; }

private:
    // Whether the path's axis `at` along p is within the angle of `axis`.
    // Where the axes at both ends plainly are, every axis between them is:
    // those within less than 90 degrees of one make a convex cap, and the
    // margin, a thousandth of the limit, is far beyond the rounding of the
    // axis between (from a limit of a millionth of a degree).
    bool axis_within(const path_point &p, double at, const vec3 &axis) const
    {
        if (by_ends_ && p.has_from && plainly_within(axis, p.from_axis, tangent_square_) &&
            plainly_within(axis, p.axis, tangent_square_))
            return true;
        return turned_within(axis, axis_at(p, at), angle_tolerance_, tangent_square_);
    }

    bool have(long k)
    {
        while (k >= base_ + static_cast<long>(window_.size())) {
            if (!cl_.next(window_.append())) {
                window_.pop_back();
                return false;
            }
        }
        return k >= base_;
    }
    path_point &at(long k) { return window_[static_cast<std::size_t>(k - base_)]; }

    void decide(long k)
    {
        const path_point &p = at(k);
        if (!p.feed)
            return;
        if (p.reached) {
            ++reached_;
            return;
        }
        note(1u << NOT_REACHED, last_line_, p.line, any_block_ ? length(minus(last_tip_, p.tip)) : NAN,
             any_block_ ? degrees_between(last_axis_, p.axis) : NAN);
    }

    void trim()
    {
        while (base_ < decided_ && base_ + LOOKBEHIND < segment_)
            window_.pop_front(), ++base_;
    }
    void trim_all()
    {
        while (base_ < decided_ && !window_.empty())
            window_.pop_front(), ++base_;
    }

    void note(unsigned kinds, long nc_line, long cl_line, double distance, double angle)
    {
        ++faults_;
        for (int k = 0; k < FAULT_KINDS; ++k)
            counts_[k] += (kinds >> k) & 1;
        if (shown_ < SHOWN)
            examples_[shown_++] = {kinds, nc_line, cl_line, distance, angle};
    }

    cl_source &cl_;
    const double tolerance_, angle_tolerance_, tangent_square_;
    const bool by_ends_; // axis_within() may judge by the ends
    // The points kept, from base_ on, in a ring that grows to the most
    // ever kept and then allocates no more.
    struct ring {
        std::vector<path_point> room = std::vector<path_point>(1024);
        std::size_t first = 0, count = 0, mask = 1023; // room's size less one
        std::size_t size() const { return count; }
        bool empty() const { return count == 0; }
        path_point &operator[](std::size_t n) { return room[(first + n) & mask]; }
        // A point at the end, to be filled.
        path_point &append()
        {
            if (count == room.size()) {
                std::vector<path_point> more(2 * room.size());
                for (std::size_t n = 0; n < count; ++n)
                    more[n] = (*this)[n];
                room.swap(more), first = 0, mask = room.size() - 1;
            }
            return room[(first + count++) & mask];
        }
        void pop_back() { --count; }
        void pop_front() { first = (first + 1) & mask, --count; }
    };
    ring window_;
    long base_ = 0;    // the index of the window's first point
    long segment_ = 0; // where the program has reached
    double position_ = -INFINITY;
    long decided_ = 0; // the points before it are reached or not
    long checked_ = 0, reached_ = 0, faults_ = 0;
    long counts_[FAULT_KINDS] = {};
    int shown_ = 0;
    fault_example examples_[SHOWN] = {};
    long last_line_ = 0;
    bool any_block_ = false;
    vec3 last_tip_ = {}, last_axis_ = {};
};

// A program's lines a batch at a time: read on any thread; applied in
// order, which makes them blocks; where each block puts the tip and the
// tool axis on any thread; then matched to the path in order.
struct block_batch {
    static constexpr std::size_t SIZE = 4096;
    struct line {
        long number;
        std::size_t at, size; // in text
        bool too_long;
    };
    // A block as the stages after the reading hand it on, in a cache line:
    // its five axes.
    struct block {
        long line;
        int fault; // in faults, or -1 for a motion block
        bool rapid, tcp;
        double at[5];
    };
    // Where a feed block puts the tip and the tool axis: beside the blocks,
    // so that each cache line goes from one core to one other.
    struct placed {
        vec3 tip, axis;
    };
    std::string text;
    std::vector<line> lines;
    std::vector<nc_words> words;
    std::vector<std::string> faults; // of the lines
    std::vector<int> line_faults;    // per line, in faults, or -1
    std::vector<block> blocks;
    std::vector<placed> places;
};

// Read by every thread: on lines of its own.
struct alignas(64) block_run {
    const machine_record &m;
    const placement &where;
    bool tcp;
    nc_reader &program;
    follower &path;
    const char *name;
    std::FILE *err;
    long blocks = 0, faults = 0;

    static void read(void *owner, void *batch)
    {
        const block_run &r = *static_cast<const block_run *>(owner);
        block_batch &b = *static_cast<block_batch *>(batch);
        b.words.resize(b.lines.size());
        b.line_faults.assign(b.lines.size(), -1);
        b.faults.clear();
        char fault[96];
        for (std::size_t n = 0; n < b.lines.size(); ++n) {
            const block_batch::line &l = b.lines[n];
            r.program.read(std::string_view(b.text).substr(l.at, l.size), l.too_long, b.words[n], fault);
            if (b.words[n].fault) {
                b.line_faults[n] = static_cast<int>(b.faults.size());
                b.faults.emplace_back(fault);
            }
        }
    }

    static void apply(void *owner, void *batch)
    {
        block_run &r = *static_cast<block_run *>(owner);
        block_batch &b = *static_cast<block_batch *>(batch);
        b.blocks.clear();
        nc_block k;
        for (std::size_t n = 0; n < b.lines.size(); ++n) {
            const int fault = b.line_faults[n];
            if (!r.program.apply(b.words[n], fault < 0 ? "" : b.faults[static_cast<std::size_t>(fault)].c_str(), k))
                continue;
            // A fault block is its line's fault, whose text read() kept.
            block_batch::block c = {b.lines[n].number, k.motion ? -1 : fault, k.rapid, k.tcp, {}};
            std::memcpy(c.at, k.axes, sizeof k.axes);
            b.blocks.push_back(c);
        }
    }

    static void place(void *owner, void *batch)
    {
        const block_run &r = *static_cast<const block_run *>(owner);
        block_batch &b = *static_cast<block_batch *>(batch);
        b.places.resize(b.blocks.size());
        for (std::size_t n = 0; n < b.blocks.size(); ++n) {
            const block_batch::block &k = b.blocks[n];
            if (k.fault >= 0 || k.rapid)
                continue;
            const angle_pair angles = {k.at[3], k.at[4]};
            const vec3 xyz = {k.at[0], k.at[1], k.at[2]};
            b.places[n] = {k.tcp || r.tcp ? xyz : tip_of(r.m, r.where, xyz, angles), forward(r.m, angles)};
        }
    }

    static void match(void *owner, void *batch)
    {
        block_run &r = *static_cast<block_run *>(owner);
        const block_batch &b = *static_cast<const block_batch *>(batch);
        // Counted here and added once: the run is read by every thread.
        long blocks = 0, faults = 0;
        for (std::size_t n = 0; n < b.blocks.size(); ++n) {
            const block_batch::block &k = b.blocks[n];
            if (k.fault >= 0) {
                std::fprintf(r.err, "toolaxis: %s:%ld: %s\n", r.name, k.line,
                             b.faults[static_cast<std::size_t>(k.fault)].c_str());
                ++faults;
                continue;
            }
            ++blocks;
            if (!k.rapid) // a rapid block may go anywhere
                r.path.block(k.line, b.places[n].tip, b.places[n].axis);
        }
        r.blocks += blocks, r.faults += faults;
    }
};

// A file opened for reading more than once. A stream (standard input, a
// pipe) is read once, into a copy kept for the readings after.
std::FILE *opened_again(const char *path, std::FILE *&kept)
{
    if (kept) {
        std::rewind(kept);
        return kept;
    }
    const bool standard = is_standard_input(path);
    if (!standard && file_size(path) >= 0)
        return open_input(path);
    std::FILE *in = open_input(path);
    if (!in)
        return nullptr;
    kept = kept_copy(in);
    close_input(path, in);
    return kept;
}

void closed(const char *path, std::FILE *in, std::FILE *kept)
{
    if (in != kept)
        close_input(path, in);
}

} // namespace

int run_verify(const verify_options &options, const char *cl_path, const char *nc_path, std::FILE *out, std::FILE *err)
{
    if (is_standard_input(cl_path) && is_standard_input(nc_path)) {
        std::fprintf(err, "toolaxis: only one of the two files can be standard input\n");
        return EXIT_USAGE;
    }
    char letters[2];
    if (!nc_letters(*options.target, letters, err))
        return EXIT_USAGE;
    // Each file's copy, when it is a stream.
    std::FILE *cl_kept = nullptr, *nc_kept = nullptr;
    const auto drop_kept = [&] {
        for (std::FILE *f : {cl_kept, nc_kept})
            if (f)
                std::fclose(f);
    };
    const auto fail = [&](const char *what, const char *path) {
        std::fprintf(err, "toolaxis: %s %s%s%s\n", what, shown_name(path), errno ? ": " : "",
                     errno ? std::strerror(errno) : "");
        drop_kept();
        return EXIT_USAGE;
    };
    // The units: the CL file's as check finds it, the program's own; both
    // compared in the CL file's.
    errno = 0;
    std::FILE *in = opened_again(cl_path, cl_kept);
    if (!in)
        return fail("cannot open", cl_path);
    cl_units units;
    if (!scan_units(in, units))
        return closed(cl_path, in, cl_kept), fail("cannot read", cl_path);
    closed(cl_path, in, cl_kept);
    const bool inch = units.source == UNITS_RECORD ? units.inch
                      : units.fedrat_found         ? units.fedrat_inch
                                                   : options.target->geometry.inch;
    const char *cl_units_from = units.source == UNITS_RECORD ? "the UNITS record"
                                : units.fedrat_found         ? "the FEDRAT record"
                                                             : "the machine";
    errno = 0;
    if (!(in = opened_again(nc_path, nc_kept)))
        return fail("cannot open", nc_path);
    nc_facts facts;
    facts.dialect = options.dialect == DIALECT_HEIDENHAIN ? NC_HEIDENHAIN : NC_ISO;
    if (!scan_nc(in, options.dialect != DIALECT_FROM_FILE, facts))
        return closed(nc_path, in, nc_kept), fail("cannot read", nc_path);
    closed(nc_path, in, nc_kept);
    if (!facts.unit_found)
        facts.inch = options.target->geometry.inch;
    facts.unit_found = true;

    const machine_record &m = *options.target;
    const placement place =
        placement_of(m, inch, options.tool_length, options.origin_given ? &options.origin : nullptr);
    const double tolerance = !std::isnan(options.tolerance) ? options.tolerance : inch ? 0.0004 : 0.01;

    errno = 0;
    std::FILE *cl_in = opened_again(cl_path, cl_kept);
    if (!cl_in)
        return fail("cannot open", cl_path);
    std::FILE *nc_in = opened_again(nc_path, nc_kept);
    if (!nc_in)
        return closed(cl_path, cl_in, cl_kept), fail("cannot open", nc_path);
    const int threads = options.threads > 0 ? options.threads : 1;
    long blocks = 0, nc_faults = 0, cl_moves = 0, cl_feed_moves = 0, cl_faults = 0;
    long checked = 0, reached = 0, faults = 0, counts[FAULT_KINDS] = {};
    bool cl_failed = false;
    std::vector<fault_example> shown;
    nc_reader program(letters, inch, facts);
    line_reader lines(nc_in);
    {
        cl_source cl(cl_in, shown_name(cl_path), err, threads, options.batch_lines);
        follower path(cl, tolerance, options.angle_tolerance);
        block_run run{m, place, options.tcp, program, path, shown_name(nc_path), err};
        {
            std::vector<block_batch> batches(slots_for(threads));
            pipeline work(threads,
                          {{block_run::read, false},
                           {block_run::apply, true},
                           {block_run::place, false},
                           {block_run::match, true}},
                          &run, slots_of(batches));
            const std::size_t size = options.batch_lines > 0 ? options.batch_lines : block_batch::SIZE;
            block_batch *filling = static_cast<block_batch *>(work.next());
            filling->text.clear(), filling->lines.clear();
            std::string_view line;
            while (lines.next(line)) {
                filling->lines.push_back({lines.line_number(), filling->text.size(), line.size(), lines.too_long()});
                filling->text.append(line);
                if (filling->lines.size() == size || filling->text.size() >= (1u << 20)) {
                    work.hand();
                    filling = static_cast<block_batch *>(work.next());
                    filling->text.clear(), filling->lines.clear();
                }
            }
            work.hand();
            work.finish();
        }
        path.finish(lines.line_number());
        blocks = run.blocks, nc_faults = run.faults;
        cl_moves = cl.moves(), cl_feed_moves = cl.feed_moves(), cl_faults = cl.faults(), cl_failed = cl.failed();
        checked = path.checked(), reached = path.reached(), faults = path.faults();
        for (int k = 0; k < FAULT_KINDS; ++k)
            counts[k] = path.counts()[k];
        for (int n = 0; n < path.shown(); ++n)
            shown.push_back(path.example(n));
    }
    const bool read = !cl_failed && !lines.failed();
    closed(cl_path, cl_in, cl_kept);
    closed(nc_path, nc_in, nc_kept);
    drop_kept();
    if (!read) {
        std::fprintf(err, "toolaxis: cannot read %s\n", shown_name(cl_failed ? cl_path : nc_path));
        return EXIT_USAGE;
    }
    if (cl_moves == 0) {
        std::fprintf(err, "toolaxis: %s: no CL records\n", shown_name(cl_path));
        return EXIT_USAGE;
    }
    if (blocks == 0) {
        std::fprintf(err, "toolaxis: %s: no motion blocks\n", shown_name(nc_path));
        return EXIT_USAGE;
    }

    const int decimals = tolerance >= 1e-3 ? 4 : 2 + static_cast<int>(std::ceil(-std::log10(tolerance)));
    const char *unit_name = inch ? "inch" : "mm";
    std::fprintf(out, "cl         %s: %ld moves, %ld feed; units %s (from %s)\n", shown_name(cl_path), cl_moves,
                 cl_feed_moves, unit_name, cl_units_from);
    std::fprintf(out, "program    %s: %ld motion blocks, %s; units %s\n", shown_name(nc_path), blocks,
                 facts.dialect == NC_HEIDENHAIN ? "Heidenhain" : "ISO", facts.inch ? "inch" : "mm");
    std::fprintf(out, "machine    %s (%s)\n", m.id.c_str(), m.name.c_str());
    std::fprintf(out, "tool       length %g, origin %g, %g, %g (%s)\n", place.tool_length, place.origin.i,
                 place.origin.j, place.origin.k, unit_name);
    std::fprintf(out, "within     %g %s and %g degrees of the path\n", tolerance, unit_name, options.angle_tolerance);
    std::fprintf(out, "checked    %ld feed blocks; %ld of %ld CL feed moves reached\n", checked, reached,
                 cl_feed_moves);
    for (const fault_example &e : shown) {
        std::string kinds;
        for (int k = 0; k < FAULT_KINDS; ++k)
            if ((e.kinds >> k) & 1)
                kinds += (kinds.empty() ? "" : ", ") + std::string(FAULT_NAMES[k]);
        std::fprintf(out, "  %-17s %s:%ld  %s:%ld  distance %.*f, angle %.4f\n", kinds.c_str(), shown_name(nc_path),
                     e.nc_line, shown_name(cl_path), e.cl_line, decimals, e.distance, e.angle);
    }
    if (faults > SHOWN)
        std::fprintf(out, "  and %ld more\n", faults - SHOWN);
    const long *c = counts;
    std::fprintf(out, "faults     off the path %ld, axis off %ld, move not reached %ld, out of order %ld\n",
                 c[OFF_PATH], c[AXIS_OFF], c[NOT_REACHED], c[OUT_OF_ORDER]);
    if (faults == 0)
        std::fprintf(out, "verdict    the program follows the toolpath\n");
    else
        std::fprintf(out, "verdict    %ld fault%s\n", faults, faults == 1 ? "" : "s");
    if (std::fflush(out) != 0) {
        std::fprintf(err, "toolaxis: cannot write the output: %s\n", std::strerror(errno));
        return EXIT_USAGE;
    }
    return faults > 0 || nc_faults > 0 || cl_faults > 0 ? EXIT_PROBLEM : EXIT_FINE;
}
