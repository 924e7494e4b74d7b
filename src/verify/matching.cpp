#include "verify/matching.h"

#include <algorithm>

namespace {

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
    // A helix's turns: the one its height points to, or without a rise
    // the first from `least` on; and the turns either side.
    double turn = 0;
    if (f.span > 2 * PI) {
        const double along = f.rise != 0 ? dot(d, f.k) / f.rise * f.span : least * f.span;
        turn = std::round((along - phi) / (2 * PI));
        if (!std::isfinite(turn))
            turn = 0;
    }
    for (double c :
         {phi + 2 * PI * (turn - 1), phi + 2 * PI * turn, phi + 2 * PI * (turn + 1), least * f.span, f.span}) {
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
cl_place line_near(const path_point &p, double at)
{
    return p.has_from && at - p.start < p.end - at ? cl_place{p.from_file, p.from_line} : cl_place{p.file, p.line};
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

} // namespace

follower::follower(cl_source &cl, double tolerance, double angle_tolerance)
    : cl_(cl), tolerance_(tolerance), angle_tolerance_(angle_tolerance),
      tangent_square_(tangent_square(angle_tolerance)), by_ends_(angle_tolerance >= 1e-6)
{
}

void follower::block(long line, const vec3 &tip, const vec3 &axis)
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
        double best = c.at;
        if (axis_within_reach(p, c.at, axis, tip, low, best)) {
            found = k, match = {c.distance, best};
            run_on(k, tip, axis, low, found, match, last_near);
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
    // Back on the path after a rapid block, where it stands and where a
    // later pass comes by again: the later pass, past a rapid move.
    if (found >= 0 && left_ && !(match.at > position_)) {
        bool apart = false;
        for (long k = found + 1; k < segment_ + LOOKAHEAD && have(k); ++k) {
            const path_point &p = at(k);
            apart = apart || !p.feed;
            if (!apart || !p.feed)
                continue;
            const nearest_point c = nearest_on(p, tip, low);
            double best = c.at;
            if (c.distance <= tolerance_ && axis_within_reach(p, c.at, axis, tip, low, best) && best > position_) {
                found = k, match = {c.distance, best}, last_near = -1;
                run_on(k, tip, axis, low, found, match, last_near);
                break;
            }
        }
    }
    left_ = false;
    if (found >= 0) {
        for (long j = segment_; j <= (last_near > found ? last_near : found); ++j)
            if (at(j).feed && length(minus(tip, at(j).tip)) <= tolerance_)
                at(j).reached = true;
        // A later segment at the same place (a point repeated, a rapid
        // move between) is further on too.
        if (match.at > position_ || (match.at == position_ && found > segment_))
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
        note(1u << OFF_PATH, line, {0, 0}, NAN, NAN);
}

void follower::finish(long last_line)
{
    last_line_ = last_line;
    for (;; ++decided_) {
        if (!have(decided_))
            break;
        decide(decided_);
        trim_all();
    }
}

bool follower::axis_within(const path_point &p, double at, const vec3 &axis) const
{
    if (by_ends_ && p.has_from && plainly_within(axis, p.from_axis, tangent_square_) &&
        plainly_within(axis, p.axis, tangent_square_))
        return true;
    return turned_within(axis, axis_at(p, at), angle_tolerance_, tangent_square_);
}

void follower::run_on(long k, const vec3 &tip, const vec3 &axis, double low, long &found, nearest_point &match,
                      long &last_near)
{
    // Where the path runs on within the tolerance (a sharp turn
    // back, a point just past a long move), the nearest of the
    // run is the block's. A run that goes away and comes back (the
    // path back to a point it passed) is not one: its start stays
    // within twice the tolerance, room for a corner just outside
    // it. Where the tip stands and the axis turns by more than the
    // angle tolerance, a pass of its own ends the run: the block is
    // that pass's only where it gets no further on the one before.
    for (long j = k + 1; have(j); ++j) {
        if (!at(j).feed) {
            // A rapid move that goes nowhere leaves nothing.
            if (!(length(minus(at(j).tip, at(j).from_tip)) > 0) && at(j).turned.angle == 0)
                continue;
            break;
        }
        if (!(length(minus(tip, at(j).from_tip)) <= 2 * tolerance_))
            break;
        const nearest_point d = nearest_on(at(j), tip, low);
        // Nor an arc's far part, a whole circle's end where it began.
        if (!(d.distance <= tolerance_) || (at(j).arc && d.at - at(j).start > 2 * tolerance_))
            break;
        const bool stands =
            !(length(minus(at(j).tip, at(j).from_tip)) > 0) && at(j).turned.angle * 180 / PI > angle_tolerance_;
        double there = d.at;
        if (stands) {
            if (!(match.at > position_) && axis_within_reach(at(j), d.at, axis, tip, low, there) && there > position_)
                found = j, match = {d.distance, there}, last_near = j;
            break;
        }
        if (d.distance < match.distance && axis_within_reach(at(j), d.at, axis, tip, low, there))
            found = j, match = {d.distance, there};
        last_near = j;
    }
}

bool follower::axis_within_reach(const path_point &p, double at, const vec3 &axis, const vec3 &tip, double low,
                                 double &best) const
{
    best = at;
    if (axis_within(p, at, axis))
        return true;
    // The segment's end, where a whole circle also starts.
    best = p.end;
    if (length(minus(tip, p.tip)) <= tolerance_ && p.end >= low &&
        turned_within(axis, p.axis, angle_tolerance_, tangent_square_))
        return true;
    const vec3 along = minus(p.tip, p.from_tip);
    const double square = dot(along, along);
    if (p.arc || !p.has_from || p.turned.scale == 0)
        return false;
    // The span of the segment within the tolerance of the tip, as a share;
    // all of it where the tip stands still and the axis turns.
    const double size = p.end - p.start;
    double u0 = low > p.start && size > 0 ? (low - p.start) / size : 0, u1 = 1;
    if (square > 0) {
        const vec3 q = minus(tip, p.from_tip);
        const double middle = dot(q, along) / square;
        const vec3 off = minus(q, times(along, middle));
        const double reach = tolerance_ * tolerance_ - dot(off, off);
        if (!(reach >= 0))
            return false;
        const double half = std::sqrt(reach / square);
        u0 = std::max({middle - half, u0, 0.0}), u1 = std::min(middle + half, 1.0);
    } else if (!(length(minus(tip, p.tip)) <= tolerance_)) {
        return false;
    }
    if (!(u0 <= u1))
        return false;
    // The axis there nearest the block's: its angle on the great circle.
    const double w = p.turned.angle;
    const vec3 across = times(minus(p.axis, times(p.from_axis, std::cos(w))), p.turned.scale);
    const double u = std::clamp(std::atan2(dot(axis, across), dot(axis, p.from_axis)) / w, u0, u1);
    best = p.start + size * u;
    return turned_within(axis, turned_between(p.from_axis, p.axis, p.turned, u), angle_tolerance_, tangent_square_);
}

bool follower::have(long k)
{
    while (k >= base_ + static_cast<long>(window_.size())) {
        if (!cl_.next(window_.append())) {
            window_.pop_back();
            return false;
        }
    }
    return k >= base_;
}

void follower::decide(long k)
{
    const path_point &p = at(k);
    if (!p.feed)
        return;
    if (p.reached) {
        ++reached_;
        return;
    }
    note(1u << NOT_REACHED, last_line_, {p.file, p.line}, any_block_ ? length(minus(last_tip_, p.tip)) : NAN,
         any_block_ ? degrees_between(last_axis_, p.axis) : NAN);
}

void follower::trim()
{
    while (base_ < decided_ && base_ + LOOKBEHIND < segment_)
        window_.pop_front(), ++base_;
}

void follower::trim_all()
{
    while (base_ < decided_ && !window_.empty())
        window_.pop_front(), ++base_;
}

void follower::note(unsigned kinds, long nc_line, cl_place cl, double distance, double angle)
{
    ++faults_;
    for (int k = 0; k < FAULT_KINDS; ++k)
        counts_[k] += (kinds >> k) & 1;
    if (shown_ < SHOWN)
        examples_[shown_++] = {kinds, nc_line, cl, distance, angle};
}
