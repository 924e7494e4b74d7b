#include "post/poster.h"

#include <algorithm>
#include <cmath>

settings settle_post(const post_options &o, bool cl_inch)
{
    const post_table none;
    const post_table &t = o.table ? *o.table : none;
    const bool file_inch = o.target->geometry.inch;
    const double from_file = file_inch == cl_inch ? 1 : file_inch ? 25.4 : 1 / 25.4;
    const auto length = [&](const std::optional<double> &flag, const std::optional<double> &table, double mm,
                            double inch) {
        return flag ? *flag : table ? *table * from_file : cl_inch ? inch : mm;
    };
    settings s;
    s.cl_inch = cl_inch;
    s.inch = o.inch.value_or(cl_inch);
    s.scale = s.inch == cl_inch ? 1 : s.inch ? 1 / 25.4 : 25.4;
    s.dialect = o.dialect ? *o.dialect : t.dialect == "heidenhain" ? NC_HEIDENHAIN : NC_ISO;
    s.tcp = o.tcp ? *o.tcp : t.tcp.value_or(false);
    s.tool_length = length(o.tool_length, t.tool_length, 0, 0);
    s.tolerance = length(o.tolerance, t.tolerance, 0.01, 0.0004);
    s.angle_tolerance = o.angle_tolerance ? *o.angle_tolerance : t.angle_tolerance.value_or(0.01);
    s.retract = length(o.retract, t.retract, 50, 2);
    s.decimals = o.decimals ? *o.decimals : t.decimals ? *t.decimals : s.inch ? 4 : 3;
    s.feed = o.feed                          ? *o.feed
             : t.feed                        ? (*t.feed == "inverse-time" ? FEED_INVERSE_TIME : FEED_PER_MINUTE)
             : s.dialect == NC_ISO && !s.tcp ? FEED_INVERSE_TIME
                                             : FEED_PER_MINUTE;
    s.program = o.program ? *o.program : t.program.value_or("1");
    return s;
}

// Whether two axes turning at once by at most `swing` degrees may take the
// tool axis off the great circle by half the angle tolerance: it leaves it
// by a quarter of the swing's square (in radians) at most, so a swing
// whose square stays under the tolerance keeps within a quarter of it.
bool axis_may_leave(double swing, double angle_tolerance)
{
    const double s = swing * PI / 180;
    return s * s > angle_tolerance * PI / 180;
}

// How far the end of an arc lies from the circle its start and centre make.
double off_circle(const arc_frame &f, const vec3 &end)
{
    const vec3 to_end = minus(end, f.plane);
    return std::fabs(length(minus(to_end, times(f.k, dot(to_end, f.k)))) - f.radius);
}

void poster::block(const vec3 &tip, angle_pair a, bool rapid, double path_length)
{
    const whole_pose to = pose_for(m, place, tip, a);
    const vec3 at = s.tcp ? tip : to.position;
    const double axes[5] = {at.i * s.scale, at.j * s.scale, at.k * s.scale, a.first, a.second};
    const double f = feed_of(to, rapid, path_length);
    const double turn = std::max(std::fabs(a.first - pose.angles.first), std::fabs(a.second - pose.angles.second));
    const bool inverse_time = !rapid && s.feed == FEED_INVERSE_TIME && turn > 0 && placed;
    w.move(axes, rapid, inverse_time ? (last.minutes > 0 ? 1 / last.minutes : 0) : f,
           inverse_time ? FEED_INVERSE_TIME : FEED_PER_MINUTE);
    measure(axes, to, rapid);
    pose = to;
}

void poster::measure(const double (&axes)[5], const whole_pose &exact, bool rapid)
{
    const double unit = unit_;
    const auto r = [&](double v) { return std::round(v * unit) / unit; };
    const vec3 q = {r(axes[0]) / s.scale, r(axes[1]) / s.scale, r(axes[2]) / s.scale};
    const angle_pair a = {r(axes[3]), r(axes[4])};
    // Under TCPM the tip is what is written: the slides are not wanted.
    const whole_pose now = s.tcp ? whole_pose{{}, a, q, 0} : pose_at(m, place, q, a);
    if (!rapid && any_written) {
        double d = length(minus(now.tip, exact.tip));
        if (!s.tcp && (a.first != written.angles.first || a.second != written.angles.second))
            d += deviation(m, place, written, now, s.tolerance / 10);
        deviated(d);
    }
    written = now, any_written = true;
}

void poster::deviated(double d)
{
    if (d > largest)
        largest = d, largest_line = line, largest_file = file;
}

double poster::feed_of(const whole_pose &to, bool rapid, double path_length, const double *extent)
{
    const double per_minute = per_revolution ? feed * rpm : feed;
    last = time_of(speeds, pose, to, rapid, path_length, per_minute, 1e-9, extent);
    if (!placed)
        return per_minute * s.scale; // from where the machine stands: nothing to time it by
    timed.add(last, rapid, file, line);
    const double kept = last.held >= 0 && last.minutes > 0 ? last.programmed / last.minutes : 1;
    return per_minute * s.scale * kept;
}

bool poster::circular(const arc_frame &f, const vec3 &end, angle_pair a, double tolerance)
{
    if (!placed || a.first != pose.angles.first || a.second != pose.angles.second || !(f.span < 2 * PI - 1e-6) ||
        !(std::fabs(f.rise) <= tolerance / 10) || !(f.radius > tolerance))
        return false;
    if (!(off_circle(f, end) <= tolerance / 2))
        return false; // a control would refuse the end's radius
    const auto written = [&](const vec3 &q) { return s.tcp ? q : position_of(m, place, q, a); };
    const vec3 centre = written(f.plane), normal = minus(written(plus(f.plane, f.k)), centre);
    const double n[3] = {normal.i, normal.j, normal.k};
    int plane = -1;
    for (int axis = 0; axis < 3; ++axis)
        if (std::fabs(n[axis]) >= 1 - 1e-9)
            plane = axis;
    if (plane < 0 || (s.dialect == NC_HEIDENHAIN && (plane != 2 || (spindle_axis(m) && spindle_axis(m) != 'Z'))))
        return false;
    const vec3 at = written(end);
    const double axes[5] = {at.i * s.scale, at.j * s.scale, at.k * s.scale, a.first, a.second};
    const double about[3] = {centre.i * s.scale, centre.j * s.scale, centre.k * s.scale};
    const whole_pose to = pose_for(m, place, end, a);
    double extent[3]; // the slides' swing along the arc, for their speeds
    arc_extents(m, place, f, a, extent);
    w.arc(axes, about, plane, n[plane] < 0, feed_of(to, false, f.radius * f.span, extent));
    measure(axes, to, false); // the control's own arc between
    pose = to;
    return true;
}

double poster::reach_up(const vec3 &tip, const vec3 &tool_axis, angle_pair a)
{
    const vec3 from = position_of(m, place, tip, a);
    const vec3 way = minus(position_of(m, place, plus(tip, unit_of(tool_axis)), a), from);
    const double at[3] = {from.i, from.j, from.k}, per[3] = {way.i, way.j, way.k};
    double d = s.retract;
    for (int k = 0; k < 3; ++k) {
        const linear_travel &l = place.linear[k];
        if (!l.bounded || per[k] == 0)
            continue;
        const double room = (per[k] > 0 ? l.upper - at[k] : l.lower - at[k]) / per[k];
        d = std::min(d, std::max(room, 0.0));
    }
    if (d < s.retract)
        ++shortened, shortened_most = std::max(shortened_most, s.retract - d);
    return d;
}

void poster::tool_call()
{
    if (!tool_pending)
        return;
    w.tool(tool, rpm);
    tool_pending = false;
}
