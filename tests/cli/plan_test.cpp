// The whole-path plan against a brute-force search over every sequence of
// candidates on short random paths, for every built-in machine and a few
// machines of other kinds; and the poses the plan hands out cost what it
// says.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "path/move_batch.h"
#include "path/plan.h"

namespace {

struct cost {
    long outside = 0, jumps = 0;
    double feed = 0, all = 0;
};

bool less(const cost &a, const cost &b)
{
    if (a.outside != b.outside)
        return a.outside < b.outside;
    if (a.jumps != b.jumps)
        return a.jumps < b.jumps;
    if (std::fabs(a.feed - b.feed) > 1e-9)
        return a.feed < b.feed;
    return a.all < b.all - 1e-9;
}

double &at(angle_pair &p, int f)
{
    return f == 0 ? p.first : p.second;
}

// The pose a candidate takes after `before`, as the plan's rules have it,
// written out here again: the free angle of a pole kept (held to its
// travel); an axis without travel, or with more turns than are listed,
// continued by the nearest turn and, if limited, turned back into it.
angle_pair taken(const machine_record &m, const plan_move &move, int k, angle_pair before)
{
    angle_pair q = move.poses[k];
    for (int f = 0; f < 2; ++f) {
        const rotary_axis &a = m.axes[f];
        const double b = at(before, f);
        double &v = at(q, f);
        if (move.pole && f == 1 - m.acting_first) {
            v = std::isnan(b) || a.endless ? b : std::fmin(std::fmax(b, a.travel.lower), a.travel.upper);
            continue;
        }
        const bool continues = a.endless || a.travel.upper - a.travel.lower + 2e-5 >= 1080;
        if (!continues)
            continue;
        if (!std::isnan(b))
            v += 360 * std::round((b - v) / 360);
        if (a.endless)
            continue;
        while (v > a.travel.upper + 1e-5)
            v -= 360;
        while (v < a.travel.lower - 1e-5)
            v += 360;
        v = std::fmin(std::fmax(v, a.travel.lower), a.travel.upper);
    }
    return q;
}

void add_step(cost &c, angle_pair before, angle_pair after, const plan_move &move, double max_step)
{
    const auto turned = [](double a, double b) { return std::isnan(a) || std::isnan(b) ? 0 : std::fabs(b - a); };
    const double first = turned(before.first, after.first), second = turned(before.second, after.second);
    c.outside += move.outside;
    const bool started = !std::isnan(before.first) || !std::isnan(before.second);
    if (!move.rapid) {
        c.jumps += started && (first > max_step || second > max_step);
        c.feed += first + second;
    }
    c.all += first + second;
}

machine_record other_machine(int kind)
{
    machine_record m;
    m.id = m.name = "other";
    const auto axis = [](const char *letter, axis_side side, vec3 v, bool endless, angle_range travel) {
        rotary_axis a;
        a.letter = letter, a.side = side, a.written = v, a.endless = endless, a.travel = travel;
        return a;
    };
    if (kind == 0) { // A/C trunnion, endless C
        m.axes[0] = axis("A", ON_TABLE, {1, 0, 0}, false, {-120, 30});
        m.axes[1] = axis("C", ON_TABLE, {0, 0, 1}, true, {});
        m.carrier = 0;
    } else if (kind == 1) { // nutating head, C of many turns
        m.axes[0] = axis("B", ON_HEAD, {1, 0, 1}, false, {-180, 180});
        m.axes[1] = axis("C", ON_TABLE, {0, 0, 1}, false, {-1500, 1500});
    } else { // a fork head with a narrow C
        m.axes[0] = axis("A", ON_HEAD, {1, 0, 0}, false, {-100, 100});
        m.axes[1] = axis("C", ON_HEAD, {0, 0, 1}, false, {-200, 200});
        m.carrier = 1;
    }
    if (complete(m))
        ADD_FAILURE() << "machine " << kind;
    return m;
}

// The built-ins and the three other kinds.
std::vector<machine_record> every_machine()
{
    std::vector<machine_record> machines;
    for (const machine &entry : machine_table)
        machines.push_back(builtin_record(entry));
    for (int kind = 0; kind < 3; ++kind)
        machines.push_back(other_machine(kind));
    return machines;
}

// A wandering tool axis, now and then straight up or far off, with some
// rapid moves: each move's candidates.
std::vector<move_candidates> wandering_path(const machine_record &m, std::mt19937_64 &rng, int n, angle_pair nearest)
{
    std::uniform_real_distribution<double> unit(0, 1);
    std::vector<move_candidates> moves(static_cast<std::size_t>(n));
    vec3 d = {0.2, 0.1, 1};
    for (move_candidates &mc : moves) {
        const double r = unit(rng);
        d = r < 0.15   ? vec3{0, 0, 1}
            : r < 0.35 ? vec3{unit(rng) - 0.5, unit(rng) - 0.5, unit(rng) - 0.3}
                       : vec3{d.i + 0.3 * (unit(rng) - 0.5), d.j + 0.3 * (unit(rng) - 0.5), d.k};
        candidate_poses more;
        const inverse_answer a = inverse(m, d, nearest, &more);
        if (a.status != INVERSE_ERROR && a.status != INVERSE_UNREACHABLE)
            nearest = a.chosen;
        candidates_of(m, a, more, unit(rng) < 0.3, mc);
    }
    return moves;
}

// The moves a plan takes: those with candidates.
std::vector<plan_move> planned(const std::vector<move_candidates> &path)
{
    std::vector<plan_move> kept;
    for (const move_candidates &mc : path)
        if (mc.count > 0)
            kept.push_back(mc.move());
    return kept;
}

TEST(plan, is_the_least_over_every_sequence_of_candidates)
{
    const std::vector<machine_record> machines = every_machine();
    std::mt19937_64 rng(15);
    std::uniform_real_distribution<double> unit(0, 1);
    int paths = 0, sequences = 0;
    for (const machine_record &m : machines)
        for (int trial = 0; trial < 60; ++trial) {
            const int n = 2 + trial % 5;
            const double max_step = 5 + 40 * unit(rng);
            const bool with_from = trial % 3 == 0;
            const angle_pair from = {unit(rng) * 100 - 50, unit(rng) * 600 - 300};
            const std::vector<move_candidates> moves = wandering_path(m, rng, n, with_from ? from : angle_pair{0, 0});
            std::vector<plan_move> kept = planned(moves);
            if (kept.empty())
                continue;
            if (with_from)
                kept[0].rapid = true;
            path_plan plan(m, max_step, with_from ? &from : nullptr);
            for (const plan_move &mv : kept)
                plan.add(mv);
            plan.finish();

            // Every sequence, by brute force.
            const angle_pair start = with_from ? from : angle_pair{NAN, NAN};
            cost best;
            bool any = false;
            const std::function<void(std::size_t, angle_pair, cost)> search = [&](std::size_t i, angle_pair before,
                                                                                  cost so_far) {
                if (i == kept.size()) {
                    ++sequences;
                    if (!any || less(so_far, best))
                        best = so_far, any = true;
                    return;
                }
                for (int k = 0; k < kept[i].count; ++k) {
                    const angle_pair after = taken(m, kept[i], k, before);
                    cost c = so_far;
                    add_step(c, before, after, kept[i], max_step);
                    search(i + 1, after, c);
                }
            };
            search(0, start, cost());

            const plan_cost said = plan.cost();
            const std::string where = m.id + " trial " + std::to_string(trial);
            EXPECT_EQ(said.outside, best.outside) << where;
            EXPECT_EQ(said.jumps, best.jumps) << where;
            EXPECT_NEAR(said.feed_travel, best.feed, 1e-9) << where;
            EXPECT_NEAR(said.travel, best.all, 1e-9) << where;
            // The poses handed out, costed again from the start.
            cost walked;
            angle_pair before = start;
            for (const plan_move &mv : kept) {
                const angle_pair after = plan.next(mv);
                add_step(walked, before, after, mv, max_step);
                before = after;
            }
            EXPECT_EQ(walked.outside, said.outside) << where;
            EXPECT_EQ(walked.jumps, said.jumps) << where;
            EXPECT_NEAR(walked.feed, said.feed_travel, 1e-9) << where;
            ++paths;
        }
    EXPECT_GT(paths, 500);
    std::printf("%d paths, %d sequences searched\n", paths, sequences);
}

// A move settled while the path is still being added is the one the whole
// path's plan chooses: taken as they settle, the poses are those taken
// after finish(), to the bit, and cost the least the plan found.
TEST(plan, settles_moves_as_the_whole_plan_chooses_them)
{
    const std::vector<machine_record> machines = every_machine();
    std::mt19937_64 rng(17);
    std::uniform_real_distribution<double> unit(0, 1);
    long early = 0, moves = 0;
    for (const machine_record &m : machines)
        for (int trial = 0; trial < 40; ++trial) {
            const std::vector<move_candidates> path = wandering_path(m, rng, 20 + trial * 5, {0, 0});
            const double max_step = 5 + 40 * unit(rng);
            const angle_pair from = {10, -20};
            const angle_pair *start = trial % 2 ? &from : nullptr;
            path_plan whole(m, max_step, start), going(m, max_step, start);
            std::vector<plan_move> kept = planned(path);
            if (start && !kept.empty())
                kept[0].rapid = true; // as the plan takes it from --from
            for (const plan_move &mv : kept)
                whole.add(mv);
            whole.finish();
            std::vector<angle_pair> taken;
            for (const plan_move &mv : kept) {
                going.add(mv);
                ASSERT_LE(going.settled(), kept.size());
                while (taken.size() < going.settled())
                    taken.push_back(going.next(kept[taken.size()]));
            }
            early += static_cast<long>(taken.size());
            going.finish();
            ASSERT_EQ(going.settled(), kept.size());
            while (taken.size() < kept.size())
                taken.push_back(going.next(kept[taken.size()]));
            for (std::size_t n = 0; n < kept.size(); ++n) {
                const angle_pair p = whole.next(kept[n]);
                const std::string where = m.id + " trial " + std::to_string(trial) + " move " + std::to_string(n);
                const auto bits = [](double x) { return std::bit_cast<std::uint64_t>(x); };
                ASSERT_EQ(bits(p.first), bits(taken[n].first)) << where;
                ASSERT_EQ(bits(p.second), bits(taken[n].second)) << where;
            }
            // And they cost what the plan says its least is.
            cost walked;
            angle_pair before = start ? *start : angle_pair{NAN, NAN};
            for (std::size_t n = 0; n < kept.size(); ++n) {
                add_step(walked, before, taken[n], kept[n], max_step);
                before = taken[n];
            }
            const plan_cost said = going.cost();
            const std::string where = m.id + " trial " + std::to_string(trial);
            EXPECT_EQ(walked.outside, said.outside) << where;
            EXPECT_EQ(walked.jumps, said.jumps) << where;
            EXPECT_NEAR(walked.feed, said.feed_travel, 1e-9) << where;
            EXPECT_NEAR(walked.all, said.travel, 1e-9) << where;
            moves += static_cast<long>(kept.size());
        }
    // Most moves settle before the path ends.
    EXPECT_GT(early, moves / 2) << early << " of " << moves;
}

// A plan is worked out over the candidates of one reading and followed over
// those of another, from other poses before: they must be the same list.
TEST(plan, candidates_do_not_depend_on_the_pose_before)
{
    const std::vector<machine_record> machines = every_machine();
    std::mt19937_64 rng(16);
    std::uniform_real_distribution<double> unit(0, 1);
    int compared = 0;
    for (const machine_record &m : machines)
        for (int n = 0; n < 400; ++n) {
            const vec3 d = n % 9 == 0 ? vec3{0, 0, 1} : vec3{unit(rng) - 0.5, unit(rng) - 0.5, unit(rng) - 0.2};
            move_candidates lists[2];
            for (move_candidates &list : lists) {
                // Far-wound poses before, as a long path reaches.
                const angle_pair before = {unit(rng) * 400 - 200, unit(rng) * 6000 - 3000};
                candidate_poses more;
                candidates_of(m, inverse(m, d, before, &more), more, false, list);
            }
            ASSERT_EQ(lists[0].count, lists[1].count) << m.id << " direction " << n;
            for (int k = 0; k < lists[0].count; ++k) {
                ASSERT_EQ(lists[0].poses[k].first, lists[1].poses[k].first) << m.id << " direction " << n;
                ASSERT_EQ(lists[0].poses[k].second, lists[1].poses[k].second) << m.id << " direction " << n;
            }
            ++compared;
        }
    EXPECT_GT(compared, 4000);
}

} // namespace
