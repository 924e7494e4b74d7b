#include "path/timing.h"

#include <algorithm>
#include <cmath>

#include "base/rows.h"

namespace {

constexpr double UNITS_PER_MINUTE = 1e9;
constexpr long long MOST_UNITS = 4000000000000000000; // far from overflow, a block added

void add_minutes(long long &sum, double minutes)
{
    const double units = std::min(minutes * UNITS_PER_MINUTE, 1e18);
    sum = std::min(sum + std::llround(units), MOST_UNITS);
}

} // namespace

std::string line_place(const std::vector<const char *> *files, int file, long line)
{
    return files ? std::string(shown_name((*files)[static_cast<std::size_t>(file)])) + ":" + std::to_string(line)
                 : "CL line " + std::to_string(line);
}

axis_speeds speeds_of(const machine_record &m, const placement &p)
{
    return {{p.speed[0], p.speed[1], p.speed[2], m.axes[0].speed, m.axes[1].speed}};
}

block_time time_of(const axis_speeds &s, const whole_pose &from, const whole_pose &to, bool rapid, double path_length,
                   double per_minute, double slack, const double *extent)
{
    const double moved[5] = {extent ? extent[0] : std::fabs(to.position.i - from.position.i),
                             extent ? extent[1] : std::fabs(to.position.j - from.position.j),
                             extent ? extent[2] : std::fabs(to.position.k - from.position.k),
                             std::fabs(to.angles.first - from.angles.first),
                             std::fabs(to.angles.second - from.angles.second)};
    block_time t = {0, 0, -1};
    if (!rapid) {
        double turn = 0; // a turn alone: at the rotaries' own speed where given
        for (int a = 3; a < 5; ++a)
            turn = std::max(turn, s.of[a] > 0 ? moved[a] / s.of[a] : per_minute > 0 ? moved[a] / per_minute : 0);
        t.programmed = path_length > 0 ? (per_minute > 0 ? path_length / per_minute : 0) : turn;
        t.minutes = t.programmed;
    }
    for (int a = 0; a < 5; ++a) {
        if (!(moved[a] > 0))
            continue;
        if (!(s.of[a] > 0)) {
            if (rapid)
                t.minutes = NAN;
            continue;
        }
        const double need = moved[a] / s.of[a];
        if (rapid) {
            t.minutes = std::max(t.minutes, need);
        } else if (need > t.minutes * (1 + slack)) {
            t.minutes = need, t.held = a;
        }
    }
    return t;
}

void program_time::add(const block_time &t, bool rapid, int file, long line)
{
    if (rapid) {
        if (std::isnan(t.minutes))
            rapid_untimed = true;
        else
            add_minutes(rapid_units, t.minutes);
        return;
    }
    if (!(t.minutes >= 0)) // NaN from numbers beyond reason: no time known
        return add_untimed(file, line);
    add_minutes(feed_units, t.minutes);
    if (t.held < 0)
        return;
    ++held[t.held], ++held_blocks;
    const double kept = t.minutes > 0 ? t.programmed / t.minutes : 0;
    if (kept < slowest)
        slowest = kept, slowest_file = file, slowest_line = line;
}

void program_time::add_untimed(int file, long line)
{
    if (untimed++ == 0)
        untimed_file = file, untimed_line = line;
}

void program_time::merge(const program_time &later)
{
    feed_units = std::min(feed_units + later.feed_units, MOST_UNITS);
    rapid_units = std::min(rapid_units + later.rapid_units, MOST_UNITS);
    rapid_untimed = rapid_untimed || later.rapid_untimed;
    if (untimed == 0)
        untimed_file = later.untimed_file, untimed_line = later.untimed_line;
    untimed += later.untimed;
    for (int a = 0; a < 5; ++a)
        held[a] += later.held[a];
    held_blocks += later.held_blocks;
    if (later.slowest < slowest)
        slowest = later.slowest, slowest_file = later.slowest_file, slowest_line = later.slowest_line;
}

void program_time::report(std::FILE *out, const axis_speeds &s, const char *first, const char *second,
                          const std::vector<const char *> *files) const
{
    const double feed = static_cast<double>(feed_units) / UNITS_PER_MINUTE;
    const double rapid = static_cast<double>(rapid_units) / UNITS_PER_MINUTE;
    std::fprintf(out, "time       %.3f min at the programmed feeds", feed);
    if (!s.any())
        std::fprintf(out, "; rapid moves not timed: the machine file gives no axis speeds\n");
    else if (rapid_untimed)
        std::fprintf(out, "; rapid moves not timed: an axis that moves has no speed\n");
    else
        std::fprintf(out, ", %.3f min rapid, %.3f in all\n", rapid, feed + rapid);
    if (untimed)
        std::fprintf(out, "  not timed  %ld feed move%s with no feed per minute known, the first at %s\n", untimed,
                     untimed == 1 ? "" : "s", line_place(files, untimed_file, untimed_line).c_str());
    if (!s.any())
        return;
    const char *names[5] = {"X", "Y", "Z", first, second};
    std::fprintf(out, "held back  %ld blocks by axis speed", held_blocks);
    for (int a = 0, shown = 0; a < 5; ++a)
        if (held[a])
            std::fprintf(out, "%s%s %ld", shown++ ? ", " : ": ", names[a], held[a]);
    if (held_blocks)
        std::fprintf(out, "; the slowest at %s keeps %.3f of its feed",
                     line_place(files, slowest_file, slowest_line).c_str(), slowest);
    std::fputc('\n', out);
}
