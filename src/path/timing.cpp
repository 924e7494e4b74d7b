#include "path/timing.h"

#include <algorithm>
#include <cmath>

axis_speeds speeds_of(const machine_record &m, bool inch)
{
    const double factor = m.geometry.inch == inch ? 1 : inch ? 1 / 25.4 : 25.4;
    return {{m.geometry.speed[0] * factor, m.geometry.speed[1] * factor, m.geometry.speed[2] * factor, m.axes[0].speed,
             m.axes[1].speed}};
}

block_time time_of(const axis_speeds &s, const whole_pose &from, const whole_pose &to, bool rapid, double path_length,
                   double per_minute)
{
    const double moved[5] = {std::fabs(to.position.i - from.position.i), std::fabs(to.position.j - from.position.j),
                             std::fabs(to.position.k - from.position.k), std::fabs(to.angles.first - from.angles.first),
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
        } else if (need > t.minutes * (1 + 1e-9)) {
            t.minutes = need, t.held = a;
        }
    }
    return t;
}

void program_time::add(const block_time &t, bool rapid, long line)
{
    if (rapid) {
        if (std::isnan(t.minutes))
            rapid_untimed = true;
        else
            rapid_minutes += t.minutes;
        return;
    }
    feed_minutes += t.minutes;
    if (t.held < 0)
        return;
    ++held[t.held], ++held_blocks;
    const double kept = t.minutes > 0 ? t.programmed / t.minutes : 0;
    if (kept < slowest)
        slowest = kept, slowest_line = line;
}

void program_time::report(std::FILE *out, const axis_speeds &s, const char *first, const char *second,
                          const char *lines) const
{
    std::fprintf(out, "time       %.3f min at the programmed feeds", feed_minutes);
    if (!s.any())
        std::fprintf(out, "; rapid moves not timed: the machine file gives no axis speeds\n");
    else if (rapid_untimed)
        std::fprintf(out, "; rapid moves not timed: an axis that moves has no speed\n");
    else
        std::fprintf(out, ", %.3f min rapid, %.3f in all\n", rapid_minutes, feed_minutes + rapid_minutes);
    if (!s.any())
        return;
    const char *names[5] = {"X", "Y", "Z", first, second};
    std::fprintf(out, "held back  %ld blocks by axis speed", held_blocks);
    for (int a = 0, shown = 0; a < 5; ++a)
        if (held[a])
            std::fprintf(out, "%s%s %ld", shown++ ? ", " : ": ", names[a], held[a]);
    if (held_blocks)
        std::fprintf(out, "; the slowest at %s %ld keeps %.3f of its feed", lines, slowest_line, slowest);
    std::fputc('\n', out);
}
