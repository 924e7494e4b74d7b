#include "path/plan.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace {

constexpr double TRAVEL_TIE = 1e-9;

double &field(angle_pair &p, int f)
{
    return f == 0 ? p.first : p.second;
}

double field(const angle_pair &p, int f)
{
    return f == 0 ? p.first : p.second;
}

// An axis the inverse lists only some turns of, or one: it continues.
bool continues(const rotary_axis &a)
{
    return a.endless || a.travel.upper - a.travel.lower + 2 * BOUND_TOLERANCE >= 360.0 * LISTED_TURNS;
}

bool same(const angle_pair &a, const angle_pair &b)
{
    const auto equal = [](double x, double y) { return x == y || (std::isnan(x) && std::isnan(y)); };
    return equal(a.first, b.first) && equal(a.second, b.second);
}

} // namespace

void candidates_of(const machine_record &m, const inverse_answer &a, const candidate_poses &more, bool rapid,
                   move_candidates &out)
{
    const bool inside = a.status == INVERSE_OK || a.status == INVERSE_POLE;
    out.count = 0, out.outside = a.status == INVERSE_OUTSIDE, out.pole = more.pole, out.rapid = rapid;
    if (!inside && a.status != INVERSE_OUTSIDE)
        return;
    const angle_pair *list = inside ? a.solutions : more.outside;
    const unsigned char *branch = inside ? more.solution_branch : more.outside_branch;
    const int count = inside ? a.solution_count : more.outside_count;
    const int xf = 1 - m.acting_first;
    if (!more.pole && inside && !continues(m.axes[0]) && !continues(m.axes[1])) {
        std::copy(list, list + count, out.poses); // as listed: distinct already
        out.count = count;
        return;
    }
    // The same for every pose before: an axis that continues by its
    // branch's own angle (its turns, listed near the pose before, round a
    // little apart), the free angle of a pole left to the plan.
    for (int n = 0; n < count; ++n) {
        angle_pair p = list[n];
        for (int f = 0; f < 2; ++f)
            if (more.pole && f == xf)
                field(p, f) = 0;
            else if (continues(m.axes[f]))
                field(p, f) = std::remainder(more.branch_angles[branch[n]][f], 360.0) + 0.0;
        bool repeated = false;
        for (int k = 0; k < out.count && !repeated; ++k)
            repeated = same(out.poses[k], p);
        if (!repeated)
            out.poses[out.count++] = p;
    }
}

path_plan::path_plan(const machine_record &m, double max_step, const angle_pair *from)
    : m_(m), max_step_(max_step), from_(from ? *from : angle_pair{NAN, NAN}), has_from_(from != nullptr), last_(from_)
{
    for (int f = 0; f < 2; ++f)
        continuing_[f] = continues(m.axes[f]);
    room_.resize(3 * MOST_STATES);
    before_.items = room_.data(), now_.items = before_.items + MOST_STATES,
    marked_states_.items = now_.items + MOST_STATES;
    before_.push_back({from_, {}, NAN, 0});
}

inline angle_pair path_plan::realize(const plan_move &move, int k, angle_pair before) const
{
    angle_pair q = move.poses[k];
    const int xf = 1 - m_.acting_first;
    for (int f = 0; f < 2; ++f) {
        const rotary_axis &axis = m_.axes[f];
        const angle_range r = axis.travel;
        const double b = field(before, f);
        double &v = field(q, f);
        if (move.pole && f == xf) {
            v = std::isnan(b) || axis.endless ? b : b < r.lower ? r.lower : b > r.upper ? r.upper : b;
            continue;
        }
        if (!continuing_[f])
            continue;
        if (!std::isnan(b))
            v += 360 * std::round((b - v) / 360);
        if (axis.endless)
            continue;
        // Turned back by whole turns at the bound, and put on it when that near.
        if (v > r.upper + BOUND_TOLERANCE)
            v -= 360 * std::ceil((v - r.upper - BOUND_TOLERANCE) / 360);
        else if (v < r.lower - BOUND_TOLERANCE)
            v += 360 * std::ceil((r.lower - BOUND_TOLERANCE - v) / 360);
        v = (v < r.lower ? r.lower : v > r.upper ? r.upper : v) + 0.0;
    }
    return q;
}

inline bool path_plan::beyond_slides(const plan_move &move, angle_pair pose) const
{
    double over[3];
    return place_ && move.tip && linear_excess(*place_, position_of(m_, *place_, *move.tip, pose), over);
}

inline bool path_plan::beyond_slides(const plan_move &move, int k) const
{
    if (move.beyond_known)
        return place_ && ((move.beyond >> k) & 1) != 0;
    return beyond_slides(move, move.poses[k]);
}

inline plan_step path_plan::step_between(angle_pair from, angle_pair to) const
{
    // Both poses whole, as all are but the start and leading poles.
    const double first_turned = std::fabs(to.first - from.first), second_turned = std::fabs(to.second - from.second);
    if (!std::isnan(first_turned + second_turned))
        return {first_turned + second_turned, first_turned > max_step_ || second_turned > max_step_};
    const auto turned = [](double a, double b) { return std::isnan(a) || std::isnan(b) ? 0 : std::fabs(b - a); };
    const double first = turned(from.first, to.first), second = turned(from.second, to.second);
    const bool started = !std::isnan(from.first) || !std::isnan(from.second);
    return {first + second, started && (first > max_step_ || second > max_step_)};
}

namespace {

inline plan_cost stepped(const plan_cost &from, const plan_step &s, bool outside, bool rapid)
{
    plan_cost c = from;
    c.outside += outside;
    if (!rapid) {
        c.jumps += s.jump;
        c.feed_travel += s.turned;
    }
    c.travel += s.turned;
    return c;
}

} // namespace

inline plan_cost path_plan::step(const state &from, angle_pair to, const plan_move &move, bool beyond) const
{
    return stepped(from.cost, step_between(from.pose, to), move.outside || beyond, move.rapid);
}

inline bool path_plan::first_of_two(const plan_cost &a, const plan_cost &b) const
{
    if (a.outside != b.outside)
        return a.outside < b.outside;
    if (a.jumps != b.jumps)
        return a.jumps < b.jumps;
    // Sums of the same turns met in another order differ in their last
    // bits: equal within a billionth of a degree, they tie.
    if (std::fabs(a.feed_travel - b.feed_travel) > TRAVEL_TIE)
        return a.feed_travel < b.feed_travel;
    return a.travel < b.travel - TRAVEL_TIE;
}

void path_plan::add(const plan_move &given)
{
    if (given.count == 0)
        return;
    // From --from, the first move is reached as by a rapid move.
    const bool rapid = given.rapid || (has_from_ && added_ == 0);
    now_.clear();
    if (!given.pole && own_poses()) {
        add_own(given, rapid); // not copied: a copy just written stalls
        return;
    }
    plan_move move = given;
    move.rapid = rapid;
    const int xf = 1 - m_.acting_first;
    std::uint8_t links[2 * MOST_STATES];
    // State s of this move, reached from state p before by candidate k.
    const auto keep = [&](std::size_t s, int p, int k, angle_pair pose, const plan_cost &cost) {
        const state &from = before_[static_cast<std::size_t>(p)];
        const double free =
            std::isnan(field(from.pose, xf)) && !std::isnan(field(pose, xf)) ? field(pose, xf) : from.start_free;
        links[2 * s] = static_cast<std::uint8_t>(p);
        links[2 * s + 1] = static_cast<std::uint8_t>(k);
        if (s == now_.size())
            now_.push_back({pose, cost, free, from.anchor});
        else
            now_[s] = {pose, cost, free, from.anchor};
    };
    const int befores = static_cast<int>(before_.size());
    for (int k = 0; k < move.count; ++k) {
        if (move.pole) {
            // Each state before keeps its own free angle: one state for each.
            for (int p = 0; p < befores; ++p) {
                const angle_pair pose = realize(move, k, before_[static_cast<std::size_t>(p)].pose);
                const plan_cost cost =
                    step(before_[static_cast<std::size_t>(p)], pose, move, beyond_slides(move, pose));
                std::size_t s = 0;
                while (s < now_.size() && !same(now_[s].pose, pose))
                    ++s;
                if (s == now_.size() ? s < MOST_STATES : first_of_two(cost, now_[s].cost))
                    keep(s, p, k, pose, cost);
            }
            continue;
        }
        // Only an axis that continues takes its pose from the one before.
        const bool own = !continuing_[0] && !continuing_[1];
        int best = 0;
        angle_pair best_pose = realize(move, k, before_[0].pose);
        // Whole turns move no slide: the candidate's own pose tells for all.
        const bool beyond = beyond_slides(move, k);
        plan_cost best_cost = step(before_[0], best_pose, move, beyond);
        for (int p = 1; p < befores; ++p) {
            const angle_pair pose = own ? best_pose : realize(move, k, before_[static_cast<std::size_t>(p)].pose);
            const plan_cost cost = step(before_[static_cast<std::size_t>(p)], pose, move, beyond);
            if (first_of_two(cost, best_cost))
                best = p, best_pose = pose, best_cost = cost;
        }
        if (now_.size() < MOST_STATES)
            keep(now_.size(), best, k, best_pose, best_cost);
    }
    added(links);
}

// The states of the move just worked out, and what settles with them.
void path_plan::added(const std::uint8_t *links)
{
    const int xf = 1 - m_.acting_first;
    counts_.push_back(static_cast<std::uint8_t>(now_.size()));
    links_.insert(links_.end(), links, links + 2 * now_.size());
    std::swap(before_, now_);
    ++added_;
    if (has_mark_) {
        const std::uint8_t anchor = before_[0].anchor;
        for (const state &s : before_)
            if (s.anchor != anchor)
                return;
        // The mark's state all descend from is on the path; settled, unless
        // the free angle of leading poles is still open there.
        const state &x = marked_states_[anchor];
        if (!std::isnan(field(x.pose, xf))) {
            start_free_ = x.start_free;
            settle(marked_, anchor, marked_links_);
        }
    }
    mark();
}

// Each candidate a state of its own, its pose its own whatever the state
// before: no pose is worked out from another.
void path_plan::add_own(const plan_move &move, bool rapid)
{
    const int xf = 1 - m_.acting_first;
    // Held apart from what the states written could alias.
    const state *const before = before_.data();
    const std::size_t befores = before_.size();
    const int count = move.count < MOST_STATES ? move.count : MOST_STATES;
    now_.resize(static_cast<std::size_t>(count));
    state *const now = now_.data();
    std::uint8_t links[2 * MOST_STATES];
    for (int k = 0; k < count; ++k) {
        const angle_pair pose = move.poses[k];
        const bool outside = move.outside || beyond_slides(move, k);
        std::size_t best = 0;
        plan_cost best_cost = stepped(before[0].cost, step_between(before[0].pose, pose), outside, rapid);
        for (std::size_t p = 1; p < befores; ++p) {
            const plan_cost cost = stepped(before[p].cost, step_between(before[p].pose, pose), outside, rapid);
            if (first_of_two(cost, best_cost))
                best = p, best_cost = cost;
        }
        const state &from = before[best];
        const double free =
            std::isnan(field(from.pose, xf)) && !std::isnan(field(pose, xf)) ? field(pose, xf) : from.start_free;
        links[2 * k] = static_cast<std::uint8_t>(best);
        links[2 * k + 1] = static_cast<std::uint8_t>(k);
        now[k] = {pose, best_cost, free, from.anchor};
    }
    added(links);
}

void path_plan::mark()
{
    marked_ = added_ - 1;
    marked_links_ = links_.size() - 2 * before_.size();
    marked_states_.copy(before_);
    for (std::size_t s = 0; s < before_.size(); ++s)
        before_[s].anchor = static_cast<std::uint8_t>(s);
    has_mark_ = true;
}

// Walks back from a state of move `last`, whose links start at `start`,
// to the first move not settled; their links give way to the candidates.
void path_plan::settle(std::size_t last, std::size_t state, std::size_t start)
{
    if (taken_ - chosen_from_ > 4096 && 2 * (taken_ - chosen_from_) > chosen_.size()) {
        chosen_.erase(chosen_.begin(), chosen_.begin() + static_cast<long>(taken_ - chosen_from_));
        chosen_from_ = taken_;
    }
    const std::size_t moves = last + 1 - settled_, end = start + 2 * counts_[moves - 1];
    const std::size_t at = chosen_.size();
    chosen_.resize(at + moves);
    for (std::size_t n = moves; n-- > 0;) {
        chosen_[at + n] = links_[start + 2 * state + 1];
        state = links_[start + 2 * state];
        if (n > 0)
            start -= 2 * counts_[n - 1];
    }
    links_.erase(links_.begin(), links_.begin() + static_cast<long>(end));
    counts_.erase(counts_.begin(), counts_.begin() + static_cast<long>(moves));
    settled_ = last + 1;
}

void path_plan::finish()
{
    if (added_ == settled_)
        return;
    std::size_t chosen = 0;
    for (std::size_t s = 1; s < before_.size(); ++s)
        if (first_of_two(before_[s].cost, before_[chosen].cost))
            chosen = s;
    best_ = before_[chosen].cost;
    start_free_ = before_[chosen].start_free;
    settle(added_ - 1, chosen, links_.size() - 2 * before_.size());
    links_.clear();
    links_.shrink_to_fit();
    has_mark_ = false;
}

angle_pair path_plan::walked(const plan_move &move, int k, angle_pair before, double start_free) const
{
    angle_pair pose = realize(move, k, before);
    // The leading poles take the free angle of the first move that fixes it.
    const int xf = 1 - m_.acting_first;
    if (std::isnan(field(pose, xf)))
        field(pose, xf) = std::isnan(start_free) ? 0 : start_free;
    return pose;
}

angle_pair path_plan::next(const plan_move &move)
{
    return last_ = walked(move, chosen_[taken_++ - chosen_from_], last_, start_free_);
}

void path_plan::hand_settled(std::vector<std::uint8_t> &chosen)
{
    const std::size_t from = taken_ - chosen_from_;
    chosen.insert(chosen.end(), chosen_.begin() + static_cast<long>(from), chosen_.end());
    chosen_.clear();
    taken_ = chosen_from_ = settled_;
}
