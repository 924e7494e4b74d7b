#include "path/records.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "base/claim.h"
#include "programs/cl_words.h"

namespace {

// The records a batch keeps for the feed in force, where it times the path.
bool is_feed_record(const cl_record &r)
{
    return same_word(r.major, "FEDRAT") || same_word(r.major, "SPINDL");
}

} // namespace

int read_move(const cl_record &r, double *numbers, row_fault &fault)
{
    if (r.cut_short) {
        std::snprintf(fault.text, sizeof fault.text, "the record goes on past the end of the file");
        return -1;
    }
    const int count = read_motion(r.arguments, numbers, 6, fault);
    if (count >= 0 && count != 3 && count != 6) {
        std::snprintf(fault.text, sizeof fault.text, "%.*s needs 3 or 6 numbers, found %d",
                      static_cast<int>(r.major.size() > 20 ? 20 : r.major.size()), r.major.data(), count);
        return -1;
    }
    return count;
}

void cl_feed::take(int count, const double *numbers)
{
    if (count == 0) {
        feed = std::isnan(numbers[0]) ? feed : numbers[0];
        per_revolution = numbers[1] < 0 ? per_revolution : numbers[1] > 0;
    } else {
        rpm = numbers[0] != 0 || numbers[1] != 0 ? rpm : numbers[2]; // OFF, ON: the speed in force kept
    }
}

void record_batch::add(const cl_record &r)
{
    entry e;
    e.line = r.line, e.kind = r.kind, e.from = r.from, e.count = 0;
    switch (r.kind) {
    case MOTION_RECORD: {
        row_fault fault;
        if ((e.count = read_move(r, e.numbers, fault)) < 0)
            texts.emplace_back(fault.text);
        break;
    }
    case OPERATION_START: texts.emplace_back(r.arguments); break;
    case RAPID_RECORD: break;
    case CIRCLE_RECORD: {
        if (!circles)
            return;
        row_fault fault;
        double numbers[7];
        e.count = r.cut_short ? -1 : read_circle(r.arguments, numbers, fault);
        if (r.cut_short)
            std::snprintf(fault.text, sizeof fault.text, "the record goes on past the end of the file");
        else if (e.count >= 7)
            std::copy(numbers, numbers + 7, e.numbers);
        if (e.count < 7)
            e.count = -1, texts.emplace_back(fault.text);
        else if (clockwise)
            turn_counter_clockwise(e.numbers);
        break;
    }
    case OPERATION_END:
    case NC_BLOCK:
    case FEED_RECORD: return; // not a record as read
    case OTHER_RECORD:
        if (!r.cut_short) {
            if (!circles || !is_feed_record(r))
                return;
            e.kind = FEED_RECORD, e.count = same_word(r.major, "SPINDL");
            if (e.count == 0) {
                const cl_fedrat f = read_fedrat(r.arguments);
                e.numbers[0] = f.value, e.numbers[1] = f.per_revolution;
            } else {
                const cl_spindl s = read_spindl(r.arguments);
                e.numbers[0] = s.off, e.numbers[1] = s.on, e.numbers[2] = s.rpm;
            }
            break;
        }
        e.count = !r.major.empty();
        break;
    }
    claim_ahead(entries, 8);
    entries.push_back(e);
}

void record_batch::add(const nc_block &b)
{
    entry e;
    e.line = b.line, e.kind = NC_BLOCK, e.from = b.rapid;
    if (b.motion) {
        e.count = (b.tcp ? NC_TCP : 0) | (b.arc ? NC_ARC : 0) | (b.has_axis ? NC_AXIS : 0) |
                  (b.angles_written ? NC_ANGLES : 0) | (b.inverse_time ? NC_INVERSE_TIME : 0) |
                  (b.arc && b.has_centre ? NC_CENTRE : 0);
        for (int a = 0; a < 5; ++a)
            e.numbers[a] = b.axes[a];
        for (int a = 0; a < 3; ++a)
            e.numbers[5 + a] = b.axis[a];
        e.numbers[8] = b.feed;
        for (int a = 0; a < 3 && b.arc && b.has_centre; ++a)
            e.numbers[9 + a] = b.centre[a], e.numbers[12 + a] = b.normal[a];
    } else {
        e.count = -1;
        texts.emplace_back(b.fault);
    }
    claim_ahead(entries, 8);
    entries.push_back(e);
}

void record_batch::add_raw(const cl_record &r)
{
    // What add() keeps nothing of is not kept.
    if ((r.kind == OTHER_RECORD && !r.cut_short && !(circles && is_feed_record(r))) || r.kind == OPERATION_END ||
        (r.kind == CIRCLE_RECORD && !circles))
        return;
    raw.add(r);
}

// Every move entry a move of a plan's survey, its answer left to set:
// what the batch knows of the rapid moves, arcs and axes in force.
void record_batch::fill_moves(move_batch &fill) const
{
    fill.filled = true, fill.reserve(entries.size());
    bool known = false, rapid = false, arc_next = false;
    vec3 axis = {};
    arc_record arc = {};
    std::size_t text = 0;
    for (const entry &e : entries) {
        if (e.kind != MOTION_RECORD) {
            if (e.kind == RAPID_RECORD)
                rapid = true;
            else if (e.kind == CIRCLE_RECORD && e.count >= 0)
                arc_next = true, arc = {{e.numbers[0], e.numbers[1], e.numbers[2]},
                                        {e.numbers[3], e.numbers[4], e.numbers[5]},
                                        e.numbers[6]};
            text += e.kind == OPERATION_START || (e.kind == CIRCLE_RECORD && e.count < 0);
            continue;
        }
        if (e.count == 6)
            axis = {e.numbers[3], e.numbers[4], e.numbers[5]}, known = true;
        const char *fault = e.count < 0 ? texts[text++].c_str() : nullptr;
        fill.add_read(e.line, rapid || e.from, fault, axis, circles ? e.numbers : nullptr, arc_next ? &arc : nullptr);
        rapid = arc_next = false;
        if (!known)
            fill.leading = fill.size();
    }
}

void record_batch::parse(const machine_record *m, bool list, const placement *place, double within, bool candidates,
                         const placement *slides)
{
    if (!piece.empty()) {
        cl_reader reader{std::string_view(piece)};
        cl_record r;
        while (reader.next(r)) {
            cl_records += is_cl_record(r);
            add(r);
        }
        piece_lines = reader.lines_read();
    }
    for (std::size_t n = 0; n < raw.size(); ++n)
        add(raw[n]);
    raw.clear();
    if (!m)
        return;
    // The axis in force is known from the batch's first move with one on.
    started.reserve(room_for(entries.size())), ahead.reserve(room_for(entries.size()));
    started.assign(entries.size(), NOT_AHEAD);
    ahead.resize(entries.size());
    move_batch *const fill = candidates ? moves.get() : nullptr;
    if (fill)
        fill_moves(*fill);
    if (fill && slides)
        fill->placed.reserve(fill->poses.capacity()); // room for every candidate at once, as poses has
    bool known = false;
    vec3 axis = {};
    std::size_t previous = entries.size(); // the move entry before
    std::size_t moved = 0;                 // move entries before
    for (std::size_t n = 0; n < entries.size(); ++n) {
        const entry &e = entries[n];
        if (e.kind != MOTION_RECORD)
            continue;
        const std::size_t before = previous;
        previous = n;
        const std::size_t at = moved++;
        if (e.count < 0)
            continue;
        if (e.count == 6)
            axis = {e.numbers[3], e.numbers[4], e.numbers[5]}, known = true;
        if (!known)
            continue;
        const inverse_start start = inverse_begin(*m, axis);
        if (fill) {
            candidate_poses more;
            const inverse_answer a = inverse_finish(*m, start, {NAN, NAN}, &more);
            move_candidates c;
            candidates_of(*m, a, more, false, c);
            fill->set_answer(at, a, c);
            if (slides)
                fill->set_whole(at, *m, *slides, {e.numbers[0], e.numbers[1], e.numbers[2]}, c);
        }
        angle_pair listed_poses[MAX_SOLUTIONS];
        inverse_status status;
        const int count = list ? inverse_listed(*m, start, listed_poses, status) : -1;
        if (count >= 0) {
            claim_ahead(lists, 8), claim_ahead(poses, 16);
            started[n] = LISTED, ahead[n] = static_cast<unsigned>(lists.size());
            lists.push_back({start.direction, static_cast<unsigned>(poses.size()), count, status, before,
                             static_cast<unsigned>(deviations.size()), 0});
            poses.insert(poses.end(), listed_poses, listed_poses + count);
            const vec3 tip = {e.numbers[0], e.numbers[1], e.numbers[2]};
            for (int x = 0; place && x < count; ++x) {
                whole.push_back(pose_for(*m, *place, tip, listed_poses[x]));
                double o[3];
                linear_excess(*place, whole.back().position, o);
                over.push_back({o[0], o[1], o[2]});
            }
            // From each pose the move before may take, to the nearest of these.
            if (!place || std::isnan(within) || before == entries.size() || started[before] != LISTED)
                continue;
            const listed &from = lists[ahead[before]], &to = lists.back();
            for (int x = 0; x < from.count; ++x) {
                const int next = nearest_pose(listed_poses, count, poses[from.first + x]);
                deviations.push_back({next, next < 0
                                                ? NAN
                                                : deviation(*m, *place, whole[from.first + x],
                                                            whole[to.first + static_cast<unsigned>(next)], within)});
            }
            lists.back().deviations_count = from.count;
        } else {
            claim_ahead(starts, 4);
            started[n] = BEGUN, ahead[n] = static_cast<unsigned>(starts.size());
            starts.push_back(start);
        }
    }
}

void record_batch::follow_taken(const machine_record &m, const placement &p, double tolerance, bool tcp)
{
    taken.tally.reset(new tip_follow(m, p, tolerance, tcp));
    tip_follow &t = *taken.tally;
    if (taken.before_known)
        t.resume(pose_for(m, p, taken.before_tip, taken.before_angles));
    cl_feed feed = taken.feed;
    t.feed(feed.per_minute(), FEED_ALONG_TIP);
    std::size_t move = 0, own = 0, arc = 0;
    for (std::size_t n = 0; n < entries.size(); ++n) {
        const entry &e = entries[n];
        if (e.kind == FEED_RECORD)
            feed.take(e.count, e.numbers), t.feed(feed.per_minute(), FEED_ALONG_TIP);
        if (e.kind != MOTION_RECORD)
            continue;
        const std::uint8_t code = taken.codes[move++];
        if (code == taken_tips::LOST) {
            t.lost();
            continue;
        }
        const int k = code & taken_tips::CANDIDATE;
        const angle_pair angles =
            k == taken_tips::OWN ? taken.own[own++] : poses[lists[ahead[n]].first + static_cast<unsigned>(k)];
        const arc_record *about = code & taken_tips::ARC ? &taken.arcs[arc++] : nullptr;
        t.move(taken.file, e.line, (code & taken_tips::RAPID) != 0, {e.numbers[0], e.numbers[1], e.numbers[2]}, angles,
               about);
    }
}
