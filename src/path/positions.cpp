#include "path/positions.h"

#include <algorithm>
#include <cmath>

#include "base/rows.h"

namespace {

const char *const LINEAR_LETTERS[3] = {"X", "Y", "Z"};

double coordinate(const vec3 &v, int a)
{
    return a == 0 ? v.i : a == 1 ? v.j : v.k;
}

} // namespace

arc_frame frame_of(const vec3 &from, const vec3 &to, const arc_record &circle)
{
    arc_frame f = {};
    const double size = length(circle.axis);
    if (!(size > 0))
        return f;
    f.k = times(circle.axis, 1 / size);
    const vec3 start = minus(from, circle.centre), end = minus(to, circle.centre);
    const vec3 across = minus(start, times(f.k, dot(start, f.k)));
    f.radius = length(across);
    if (!(f.radius > 0) || !(length(start) < FARTHEST_CENTRE))
        return f;
    f.u = times(across, 1 / f.radius), f.v = cross(f.k, f.u);
    const vec3 e = minus(end, times(f.k, dot(end, f.k)));
    f.span = std::atan2(dot(e, f.v), dot(e, f.u));
    if (f.span <= 0)
        f.span += 2 * PI;
    f.span += 2 * PI * circle.turns;
    f.plane = plus(circle.centre, times(f.k, dot(start, f.k)));
    f.rise = dot(end, f.k) - dot(start, f.k);
    f.sound = true;
    return f;
}

vec3 on_arc(const arc_frame &f, double phi)
{
    return plus(plus(f.plane, times(f.k, f.rise * phi / f.span)),
                plus(times(f.u, f.radius * std::cos(phi)), times(f.v, f.radius * std::sin(phi))));
}

// The angles held, the position is affine in the tip: each coordinate runs
// as c + a cos phi + b sin phi + d phi, fastest at sqrt(a^2 + b^2) + |d|
// per radian.
void arc_extents(const machine_record &m, const placement &p, const arc_frame &f, angle_pair angles,
                 double (&extent)[3])
{
    const auto at = [&](const vec3 &tip) { return position_of(m, p, tip, angles); };
    const vec3 centre = at(f.plane), a = minus(at(plus(f.plane, times(f.u, f.radius))), centre),
               b = minus(at(plus(f.plane, times(f.v, f.radius))), centre),
               d = minus(at(plus(f.plane, times(f.k, f.rise))), centre);
    for (int n = 0; n < 3; ++n)
        extent[n] = std::hypot(coordinate(a, n), coordinate(b, n)) * f.span + std::fabs(coordinate(d, n));
}

void tip_follow::use(const vec3 &position, double (&over)[3])
{
    double here[3];
    linear_excess(p_, position, here);
    tally(position);
    for (int a = 0; a < 3; ++a)
        if (std::fabs(here[a]) > std::fabs(over[a]))
            over[a] = here[a];
}

void tip_follow::tally(const vec3 &position)
{
    for (int a = 0; a < 3; ++a) {
        const double v = coordinate(position, a);
        low_[a] = v < low_[a] ? v : low_[a], high_[a] = v > high_[a] ? v : high_[a];
    }
}

// The machine position along the arc, the angles held: the part turned
// rigidly, so it too runs on a circle; each coordinate's extremes lie
// where its derivative vanishes.
void tip_follow::arc_extremes(const vec3 &from, const vec3 &to, const arc_record &arc, angle_pair angles,
                              double (&over)[3])
{
    const arc_frame a = frame_of(from, to, arc);
    if (!a.sound)
        return;
    const vec3 u = a.u, v = a.v, plane = a.plane;
    const double radius = a.radius, span = a.span;
    const auto at = [&](double phi) {
        return position_of(
            m_, p_, plus(plane, plus(times(u, radius * std::cos(phi)), times(v, radius * std::sin(phi)))), angles);
    };
    // The angles held, the position is affine in the tip: each coordinate
    // is a cos phi + b sin phi + c, whose extremes lie at atan2(b, a) and
    // half a turn on.
    const vec3 p0 = at(0), p90 = at(PI / 2), p180 = at(PI);
    for (int a = 0; a < 3; ++a) {
        const double mid = (coordinate(p0, a) + coordinate(p180, a)) / 2;
        const double phi = std::atan2(coordinate(p90, a) - mid, coordinate(p0, a) - mid);
        for (double f : {phi, phi + PI}) {
            f = std::fmod(f + 2 * PI, 2 * PI);
            if (f > 0 && f < span)
                use(at(f), over);
        }
    }
}

tip_follow::move_result tip_follow::move(int file, long line, bool rapid, const vec3 &tip, angle_pair angles,
                                         const arc_record *arc, bool straight, const vec3 *position,
                                         const whole_pose *known, const double *known_deviation, const vec3 *known_over)
{
    move_result r;
    whole_pose worked;
    const whole_pose &pose = known      ? *known
                             : position ? (worked = pose_at(m_, p_, *position, angles))
                                        : (worked = pose_for(m_, p_, tip, angles));
    r.position = pose.position;
    r.deviation = NAN;
    double over[3];
    if (known_over)
        over[0] = known_over->i, over[1] = known_over->j, over[2] = known_over->k;
    else
        linear_excess(p_, r.position, over);
    tally(r.position);
    if (arc && has_before_)
        arc_extremes(before_.tip, tip, *arc, angles, over);
    r.outside = over[0] != 0 || over[1] != 0 || over[2] != 0;
    if (r.outside) {
        int worst = 0;
        for (int a = 0; a < 3; ++a) {
            outside_by_axis_[a] += over[a] != 0;
            if (std::fabs(over[a]) > std::fabs(over[worst]))
                worst = a;
        }
        if (outside_ < SHOWN) {
            const double bound = over[worst] > 0 ? p_.linear[worst].upper : p_.linear[worst].lower;
            outside_shown_[outside_] = {file, line, worst, bound + over[worst], over[worst]};
        }
        ++outside_;
    }
    if (!rapid && !arc && !tcp_ && straight && has_before_) {
        r.deviation = known_deviation ? *known_deviation : deviation(m_, p_, before_, pose, tolerance_ / 100);
        ++measured_;
        if (r.deviation > largest_)
            largest_ = r.deviation, largest_file_ = file, largest_line_ = line;
        if (!(r.deviation <= tolerance_)) { // a deviation without a number is no success
            if (beyond_ < SHOWN_DEVIATIONS)
                beyond_shown_[beyond_] = {file, line, r.deviation};
            ++beyond_;
        }
    }
    if (speeds_.any() && has_before_)
        time_move(file, line, rapid, pose, arc);
    has_before_ = true;
    before_ = pose;
    return r;
}

void tip_follow::time_move(int file, long line, bool rapid, const whole_pose &to, const arc_record *arc)
{
    if (!rapid && !(feed_ > 0)) {
        time_.add_untimed(file, line);
        return;
    }
    double along = 1;                   // G93: the block's minutes are 1 / F
    double extent[3] = {NAN, NAN, NAN}; // of an arc's slides; a line's as they move
    // An arc the machine runs with its angles held: its slides run on an
    // arc as long as the tip's.
    const arc_frame f = arc ? frame_of(before_.tip, to.tip, *arc) : arc_frame{};
    if (f.sound)
        arc_extents(m_, p_, f, to.angles, extent);
    if (f.sound && basis_ != FEED_AS_MINUTES) {
        along = std::hypot(f.radius * f.span, f.rise);
    } else if (basis_ == FEED_ALONG_TIP) {
        along = length(minus(to.tip, before_.tip));
    } else if (basis_ == FEED_ALONG_SLIDES) {
        along = length(minus(to.position, before_.position));
        if (!(along > 0))
            along = std::max(std::fabs(to.angles.first - before_.angles.first),
                             std::fabs(to.angles.second - before_.angles.second));
    }
    time_.add(time_of(speeds_, before_, to, rapid, along, feed_, slack_, std::isnan(extent[0]) ? nullptr : extent),
              rapid, file, line);
}

void tip_follow::time_lines(std::FILE *out, const std::vector<const char *> &files) const
{
    if (speeds_.any())
        time_.report(out, speeds_, m_.axes[0].letter.c_str(), m_.axes[1].letter.c_str(), &files);
}

void tip_follow::merge(const tip_follow &later)
{
    for (int a = 0; a < 3; ++a) {
        low_[a] = later.low_[a] < low_[a] ? later.low_[a] : low_[a];
        high_[a] = later.high_[a] > high_[a] ? later.high_[a] : high_[a];
        outside_by_axis_[a] += later.outside_by_axis_[a];
    }
    for (long n = 0; n < later.outside_ && n < SHOWN && outside_ + n < SHOWN; ++n)
        outside_shown_[outside_ + n] = later.outside_shown_[n];
    outside_ += later.outside_;
    for (long n = 0; n < later.beyond_ && n < SHOWN_DEVIATIONS && beyond_ + n < SHOWN_DEVIATIONS; ++n)
        beyond_shown_[beyond_ + n] = later.beyond_shown_[n];
    beyond_ += later.beyond_;
    measured_ += later.measured_;
    if (later.largest_ > largest_)
        largest_ = later.largest_, largest_file_ = later.largest_file_, largest_line_ = later.largest_line_;
    time_.merge(later.time_);
    has_before_ = later.has_before_, before_ = later.before_;
}

void tip_follow::used_lines(std::FILE *out) const
{
    for (int a = 0; a < 3; ++a) {
        std::fprintf(out, "%s used     ", LINEAR_LETTERS[a]);
        if (low_[a] <= high_[a])
            std::fprintf(out, "%.3f .. %.3f", low_[a], high_[a]);
        else
            std::fprintf(out, "none");
        if (p_.linear[a].bounded)
            std::fprintf(out, " of its travel %g .. %g\n", p_.linear[a].lower, p_.linear[a].upper);
        else
            std::fprintf(out, " (no travel limits)\n");
    }
}

void tip_follow::problem_lines(std::FILE *out, const std::vector<const char *> &files) const
{
    const auto name = [&](int file) { return shown_name(files[static_cast<std::size_t>(file)]); };
    std::fprintf(out, "linear     outside %ld (X %ld, Y %ld, Z %ld)\n", outside_, outside_by_axis_[0],
                 outside_by_axis_[1], outside_by_axis_[2]);
    for (long n = 0; n < outside_ && n < SHOWN; ++n) {
        const outside_example &e = outside_shown_[n];
        std::fprintf(out, "  outside     %s:%ld  %s %.3f, %.3f beyond its travel\n", name(e.file), e.line,
                     LINEAR_LETTERS[e.axis], e.value, std::fabs(e.over));
    }
    if (tcp_) {
        std::fprintf(out, "deviation  not measured: the control keeps the tip on the line (--tcp)\n");
        return;
    }
    if (measured_ == 0) {
        std::fprintf(out, "deviation  none measured\n");
        return;
    }
    // Two decimals finer than the tolerance, at least four.
    const int decimals = tolerance_ >= 1e-3 ? 4 : 2 + static_cast<int>(std::ceil(-std::log10(tolerance_)));
    std::fprintf(out, "deviation  max %.*f at %s:%ld; %ld feed move%s beyond %g\n", decimals, largest_,
                 name(largest_file_), largest_line_, beyond_, beyond_ == 1 ? "" : "s", tolerance_);
    for (long n = 0; n < beyond_ && n < SHOWN_DEVIATIONS; ++n)
        std::fprintf(out, "  deviation   %s:%ld  %.*f\n", name(beyond_shown_[n].file), beyond_shown_[n].line, decimals,
                     beyond_shown_[n].deviation);
    if (beyond_ > SHOWN_DEVIATIONS)
        std::fprintf(out, "  and %ld more\n", beyond_ - SHOWN_DEVIATIONS);
}
