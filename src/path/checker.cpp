#include "path/checker.h"

#include <algorithm>
#include <cstring>

void checker::summary(std::FILE *out, const std::vector<const char *> &files, const checker *survey,
                      const char *tool) const
{
    std::fprintf(out, "file       ");
    for (std::size_t n = 0; n < files.size(); ++n)
        std::fprintf(out, "%s%s", n ? ", " : "", shown_name(files[n]));
    std::fprintf(out, "\nmachine    %s (%s)\n", machine_.id.c_str(), machine_.name.c_str());
    std::fprintf(out, "moves      %ld: %ld rapid, %ld feed; %ld operation%s%s%s\n", moves_, rapid_moves_, feed_moves_,
                 operations_, operations_ == 1 ? "" : "s", operations_ ? ": " : "", operation_names_.c_str());
    const char *axes[2] = {machine_.axes[0].letter.c_str(), machine_.axes[1].letter.c_str()};
    for (int f = 0; f < 2; ++f) {
        const rotary_axis &axis = machine_.axes[f];
        std::fprintf(out, "%-10s ", (axis.letter + " used").c_str());
        if (used_low_[f] <= used_high_[f])
            std::fprintf(out, "%.3f .. %.3f", used_low_[f], used_high_[f]);
        else
            std::fprintf(out, "none");
        if (!axis.endless && !machine_.answers_only)
            std::fprintf(out, " of its travel %g .. %g\n", axis.travel.lower, axis.travel.upper);
        else
            std::fprintf(out, " (no travel limits)\n");
    }
    if (tips_)
        tips_->used_lines(out);
    if (tool)
        std::fprintf(out, "%s\n", tool);
    std::fprintf(out,
                 "problems   outside %ld, unreachable %ld, error %ld, jump %ld (pole %ld, limit %ld, branch %ld, "
                 "axis %ld); pole moves %ld\n",
                 counts_[OUTSIDE_MOVE], counts_[UNREACHABLE_MOVE], counts_[ERROR_MOVE], counts_[JUMP_MOVE],
                 causes_[POLE_JUMP], causes_[LIMIT_JUMP], causes_[BRANCH_JUMP], causes_[AXIS_JUMP], counts_[POLE_MOVE]);
    for (int k = 0; k < KINDS; ++k)
        for (int n = 0; n < SHOWN_EXAMPLES && n < counts_[k]; ++n) {
            const problem_example &e = examples_[k][n];
            const char *file = files[static_cast<std::size_t>(e.file)];
            std::fprintf(out, "  %-11s %s:%ld", KIND_NAMES[k], shown_name(file), e.line);
            if (e.has_angles && k == JUMP_MOVE)
                std::fprintf(out, "  %s %.3f -> %.3f, %s %.3f -> %.3f (%s; the tool axis turned %.3f)", axes[0],
                             e.before.first, e.after.first, axes[1], e.before.second, e.after.second,
                             CAUSE_NAMES[e.cause], e.turned);
            else if (e.has_angles)
                std::fprintf(out, "  %s %.3f, %s %.3f", axes[0], e.after.first, axes[1], e.after.second);
            if (e.what[0])
                std::fprintf(out, "  %s", e.what);
            std::fprintf(out, "\n");
        }
    if (tips_)
        tips_->problem_lines(out, files), tips_->time_lines(out, files);
    if (copy_)
        std::fprintf(out, "linearize  %ld record%s inserted into %s\n", copy_->inserted(),
                     copy_->inserted() == 1 ? "" : "s", options_.linearize_path);
    if (survey) {
        std::fprintf(out, "plan       jumps while cutting %ld (nearest choice: %ld)\n", counts_[JUMP_MOVE],
                     survey->counts_[JUMP_MOVE]);
        if (has_before_)
            std::fprintf(out, "  start      %s %.3f, %s %.3f\n", axes[0], start_.first, axes[1], start_.second);
        for (int n = 0; n < turns_shown_; ++n) {
            const turn_event &t = turns_[n];
            std::fprintf(out, "  %-10s %s:%ld  %s %.3f -> %.3f, %s %.3f -> %.3f (%s move)\n",
                         t.branch ? "branch" : "unwind", shown_name(files[static_cast<std::size_t>(t.file)]), t.line,
                         axes[0], t.before.first, t.after.first, axes[1], t.before.second, t.after.second,
                         t.rapid ? "rapid" : "feed");
        }
        std::fprintf(out, "  turns      %ld on rapid moves, %ld on feed moves\n", rapid_turns_, feed_turns_);
    }
    std::fprintf(out, "verdict    %s\n", any_failure() ? "problems found" : "fine");
    if (!survey && options_.input != INPUT_NC && causes_[LIMIT_JUMP] + causes_[BRANCH_JUMP] > 0)
        std::fprintf(out, "hint       check --plan chooses the angles over the whole path, "
                          "which may move these unwinds onto rapid moves\n");
}

checker::checker(const check_options &options, std::FILE *err, std::FILE *csv, check_mode mode, plan_walk *walk,
                 const placement *place, double tolerance, cl_copy *copy)
    : options_(options), machine_(*options.target), err_(err), csv_(csv, options.digits), mode_(mode), walk_(walk),
      pose_(options.from), pole_(pole_axis(machine_)), place_(place), copy_(copy)
{
    if (place && mode != SURVEY)
        tips_.reset(new tip_follow(machine_, *place, tolerance, options.tcp));
    for (int f = 0; f < 2; ++f)
        used_low_[f] = INFINITY, used_high_[f] = -INFINITY;
    if (csv && !options_.raw_rows)
        csv_header();
}

void checker::format_rows(record_batch &b) const
{
    const bool placed = place_ != nullptr;
    out_buffer text(&b.rows_text, options_.digits);
    for (const record_batch::row_values &v : b.rows)
        write_row(text, v, placed, options_.raw_rows);
}

void checker::take(const record_batch &b, progress_line &progress, long long done, record_batch::taken_tips *taken,
                   std::vector<record_batch::row_values> *rows)
{
    rows_ = rows;
    if ((taken_ = taken))
        taken->file = file_index_, taken->before_known = tip_known_, taken->before_tip = tip_before_,
        taken->before_angles = angles_before_, taken->feed = feed_in_force_;
    std::size_t text = 0;
    whole_batch_ = nullptr; // deviations ahead run within a batch
    survey_moves_ = b.moves.get(), survey_at_ = 0;
    for (std::size_t n = 0; n < b.entries.size(); ++n) {
        const record_batch::entry &e = b.entries[n];
        const int ahead = n < b.started.size() ? b.started[n] : int{record_batch::NOT_AHEAD};
        begun_ = ahead == record_batch::BEGUN ? &b.starts[b.ahead[n]] : nullptr;
        listed_ = ahead == record_batch::LISTED ? &b.lists[b.ahead[n]] : nullptr;
        listed_poses_ = listed_ ? b.poses.data() + listed_->first : nullptr;
        listed_whole_ = listed_ && !b.whole.empty() ? b.whole.data() + listed_->first : nullptr;
        batch_ = &b, entry_ = n;
        switch (e.kind) {
        case RAPID_RECORD: rapid_next_ = true; break;
        case OPERATION_START: operation(b.texts[text++]); break;
        case MOTION_RECORD:
            move(e.line, e.from, e.count, e.numbers, e.count < 0 ? b.texts[text++].c_str() : nullptr);
            break;
        case OPERATION_END: break;
        case CIRCLE_RECORD:
            if (e.count < 0)
                complain(e.line, b.texts[text++].c_str());
            else
                arc_next_ = true, arc_ = {{e.numbers[0], e.numbers[1], e.numbers[2]},
                                          {e.numbers[3], e.numbers[4], e.numbers[5]},
                                          e.numbers[6]};
            break;
        case OTHER_RECORD: complain(e.line, e.count ? "record cut short" : "line too long, skipped"); break;
        case FEED_RECORD:
            feed_in_force_.take(e.count, e.numbers), feed_changed_ = true;
            if (tips_)
                tips_->feed(feed_in_force_.per_minute(), FEED_ALONG_TIP);
            break;
        case NC_BLOCK:
            block(e.line, e.from, e.count, e.numbers, e.count < 0 ? b.texts[text++].c_str() : nullptr);
            break;
        }
        progress.tick(done + b.bytes, moves_);
    }
}

inline void checker::move(long line, bool from, int count, const double *numbers, const char *fault)
{
    const bool rapid = rapid_next_ || from;
    rapid_next_ = false;
    if (fault)
        complain(line, fault);
    else if (count == 6)
        axis_ = {numbers[3], numbers[4], numbers[5]};
    const arc_record *arc = arc_next_ ? &arc_ : nullptr;
    arc_next_ = false;
    const vec3 tip = fault ? vec3{NAN, NAN, NAN} : vec3{numbers[0], numbers[1], numbers[2]};
    if (!feed_) {
        decide(line, rapid, fault, numbers, place_ ? &tip : nullptr, arc);
        return;
    }
    const std::size_t at = survey_at_++; // in the survey's moves
    if (feed_changed_)                   // for the plan's following, on the move it comes before
        survey_moves_->feeds.push_back({at, feed_in_force_.per_minute()}), feed_changed_ = false;
    const bool filled = survey_moves_->filled;
    candidates_ahead_ = filled && at >= survey_moves_->leading;
    decide(line, rapid, fault, numbers, place_ ? &tip : nullptr, arc);
    if (filled)
        feed_->patch(*survey_moves_, at, rapid, fault, axis_, file_index_, full_, candidates_, arc);
    else
        feed_->add(*survey_moves_, line, rapid, fault, axis_, file_index_, full_, candidates_,
                   place_ ? numbers : nullptr, arc);
}

void checker::complain(long line, const char *what)
{
    errors_.say(err_, name_, line, what);
}

void checker::file_read()
{
    errors_.finish(err_, name_);
}

void checker::operation(std::string_view arguments)
{
    ++operations_;
    const std::string_view name = trimmed(arguments.substr(0, arguments.find(',')));
    if (operation_names_.size() < 200) {
        if (!operation_names_.empty())
            operation_names_ += ", ";
        operation_names_.append(name.substr(0, 40));
    }
}

inline void checker::note(problem_kind k, long line, const move_answer *answer, jump_cause cause, double turned,
                          const char *what)
{
    if (counts_[k]++ >= SHOWN_EXAMPLES)
        return;
    problem_example &e = examples_[k][counts_[k] - 1];
    e.file = file_index_;
    e.line = line;
    e.has_angles = answer != nullptr;
    e.before = pose_;
    if (answer)
        e.after = answer->chosen;
    e.cause = cause;
    e.turned = turned;
    std::snprintf(e.what, sizeof e.what, "%s", what ? what : "");
}

void checker::block(long line, bool rapid, int flags, const double *axes, const char *fault)
{
    if (fault) {
        complain(line, fault);
        judge(line, rapid, fault, nullptr, {}, nullptr, nullptr);
        return;
    }
    angle_pair angles = {axes[3], axes[4]};
    const vec3 xyz = {axes[0], axes[1], axes[2]};
    const bool tcp = (flags & NC_TCP) || options_.tcp;
    // A block that gives its tool axis (G43.5, LN) and no angles takes
    // those the inverse chooses nearest the pose before.
    const bool given = flags & NC_AXIS, chosen = given && !(flags & NC_ANGLES);
    const vec3 written = {axes[5], axes[6], axes[7]};
    if (chosen)
        full_ = inverse(machine_, written, pose_, nullptr), angles = full_.chosen;
    axis_ = chosen ? full_.direction : given ? times(written, 1 / length(written)) : forward(machine_, angles);
    // A block that writes both its tool axis and its angles: the angles are
    // what the machine turns to, and must give that axis.
    if (given && !chosen && std::isfinite(axis_.i)) {
        const double off = degrees_between(axis_, forward(machine_, angles));
        if (!(off <= AXIS_AGREEMENT)) {
            char what[96];
            std::snprintf(what, sizeof what, "the angles written turn the tool %.3f degrees off its I J K", off);
            complain(line, what);
            note(ERROR_MOVE, line, nullptr, NO_JUMP, 0, what);
        }
    }
    const vec3 tip = tcp ? xyz : tip_of(machine_, *place_, xyz, angles);
    const bool pole = std::isfinite(axis_.i) && arc_to_pole(axis_, axis_, pole_) < POLE_WITHIN;
    if (!chosen)
        full_.status = !std::isfinite(axis_.i)        ? INVERSE_ERROR
                       : !in_travel(machine_, angles) ? INVERSE_OUTSIDE
                       : pole                         ? INVERSE_POLE
                                                      : INVERSE_OK;
    full_.direction = axis_, full_.chosen = angles;
    const double numbers[3] = {tip.i, tip.j, tip.k};
    straight_ = !(flags & NC_ARC) && !tcp;
    written_ = tcp ? nullptr : &xyz;
    if (tips_)
        tips_->feed(axes[8],
                    flags & NC_INVERSE_TIME ? FEED_AS_MINUTES
                    : tcp                   ? FEED_ALONG_TIP
                                            : FEED_ALONG_SLIDES,
                    true);
    angles_written_ = !chosen;
    // An arc about its centre, in part coordinates: the slides' extremes
    // along it and its time.
    arc_record about = {};
    const bool arc = (flags & NC_ARC) && (flags & NC_CENTRE) && !rapid;
    if (arc) {
        const vec3 c = {axes[9], axes[10], axes[11]}, n = {axes[12], axes[13], axes[14]};
        about.centre = tcp ? c : tip_of(machine_, *place_, c, angles);
        about.axis = tcp ? n : minus(tip_of(machine_, *place_, plus(c, n), angles), about.centre);
    }
    judge(line, rapid, nullptr, numbers, {}, &tip, arc ? &about : nullptr);
    straight_ = true, written_ = nullptr, angles_written_ = false;
}

void checker::follow(const move_batch &b, std::size_t n, int file, const char *fault)
{
    file_index_ = file;
    axis_ = b.axes[n];
    const bool rapid = b.flags[n] & move_batch::RAPID;
    while (arc_at_ < b.arcs.size() && b.arcs[arc_at_].first < n)
        ++arc_at_;
    const arc_record *arc = arc_at_ < b.arcs.size() && b.arcs[arc_at_].first == n ? &b.arcs[arc_at_].second : nullptr;
    const vec3 *tip = b.tips.empty() ? nullptr : &b.tips[n];
    for (; feed_at_ < b.feeds.size() && b.feeds[feed_at_].first <= n; ++feed_at_)
        if (tips_)
            tips_->feed(b.feeds[feed_at_].second, FEED_ALONG_TIP);
    if (n + 1 == b.size())
        arc_at_ = feed_at_ = 0; // the next batch's
    following_ = &b, following_at_ = n;
    chosen_whole_ = nullptr, chosen_over_ = nullptr, deviation_ahead_ = nullptr;
    if (fault) {
        judge(b.line(n), rapid, fault, nullptr, {}, tip, arc);
        return;
    }
    const move_batch::answer &a = b.answers[n];
    full_.status = a.status, full_.direction = a.direction, full_.chosen = {NAN, NAN};
    judge(b.line(n), rapid, nullptr, nullptr, b.candidates(n), tip, arc);
}

inline void checker::decide(long line, bool rapid, const char *fault, const double *numbers, const vec3 *tip,
                            const arc_record *arc)
{
    chosen_whole_ = nullptr, chosen_over_ = nullptr, deviation_ahead_ = nullptr;
    listed_choice_ = -1;
    // The plan's candidates, unless the batch has them.
    const bool wanted = mode_ == FOLLOW || (mode_ == SURVEY && !candidates_ahead_);
    // Listed ahead, on the axis in force, when the batch knew it: the
    // choice alone is left.
    if (!fault && listed_ && !wanted) {
        const int nearest = nearest_pose(listed_poses_, listed_->count, pose_);
        full_.status = listed_->status, full_.direction = listed_->direction, full_.solution_count = 0;
        full_.chosen = nearest >= 0 ? listed_poses_[nearest] : angle_pair{NAN, NAN};
        listed_choice_ = nearest;
        if (listed_whole_ && nearest >= 0)
            chosen_whole_ = listed_whole_ + nearest, chosen_index_ = nearest,
            chosen_over_ = batch_->over.data() + listed_->first + nearest;
        // Worked out from the pose the tip holds, to this one.
        if (chosen_whole_ && whole_batch_ == batch_ && whole_entry_ == listed_->previous &&
            whole_index_ < listed_->deviations_count) {
            const record_batch::deviation_ahead &d =
                batch_->deviations[listed_->deviations_first + static_cast<unsigned>(whole_index_)];
            if (d.next == nearest)
                deviation_ahead_ = &d.deviation;
        }
        cached_ = false;
        // A move that keeps the axis and the pose gets the same answer.
    } else if (!fault && (!cached_ || (wanted && !cached_candidates_) || axis_.i != cached_axis_.i ||
                          axis_.j != cached_axis_.j || axis_.k != cached_axis_.k || pose_.first != cached_pose_.first ||
                          pose_.second != cached_pose_.second)) {
        // Begun ahead, on the axis in force, when the batch knew it.
        full_ = begun_ ? inverse_finish(machine_, *begun_, pose_, wanted ? &more_ : nullptr)
                       : inverse(machine_, axis_, pose_, wanted ? &more_ : nullptr);
        if (wanted)
            candidates_of(machine_, full_, more_, false, candidates_);
        cached_ = true, cached_candidates_ = wanted, cached_axis_ = axis_, cached_pose_ = pose_;
    }
    plan_move move = candidates_.move();
    move.rapid = rapid;
    move.tip = tip;
    judge(line, rapid, fault, numbers, move, tip, arc);
}

inline void checker::judge(long line, bool rapid, const char *fault, const double *numbers, const plan_move &move,
                           const vec3 *tip, const arc_record *arc)
{
    const long index = moves_++;
    rapid ? ++rapid_moves_ : ++feed_moves_;
    if (fault) {
        note(ERROR_MOVE, line, nullptr, NO_JUMP, 0, fault);
        csv_row(line, nullptr, nullptr, INVERSE_ERROR, nullptr, NO_JUMP, nullptr);
        if (taken_)
            tip_lost();
        else if (tips_)
            tips_->lost(), whole_batch_ = nullptr;
        if (options_.plot_path)
            plot_.add(index, nullptr, false, false);
        return;
    }
    move_answer a = {full_.status, full_.direction, full_.chosen};
    if (mode_ == FOLLOW && move.count > 0) {
        a.chosen = walk_->next(move);
        // The candidate's own pose, as the batch has it, when the plan
        // took it as it is (to the bit: a zero's sign shows).
        const int k = walk_->candidate();
        if (following_ && std::memcmp(&move.poses[k], &a.chosen, sizeof a.chosen) == 0 &&
            following_->whole_of(following_at_, k, following_whole_))
            chosen_whole_ = &following_whole_;
    }
    const bool has_angles = a.status != INVERSE_ERROR && a.status != INVERSE_UNREACHABLE;
    double step = NAN;
    jump_cause cause = NO_JUMP;
    double turned = 0;
    if (has_angles && has_before_) {
        const double first = std::fabs(a.chosen.first - pose_.first);
        const double second = std::fabs(a.chosen.second - pose_.second);
        step = first > second ? first : second;
        // Rapid moves turn as they must; a plan's unwinds on them are listed.
        if (step > options_.max_step && (!rapid || mode_ == FOLLOW)) {
            turned = degrees_between(before_axis_, a.direction);
            cause = jump_of(a, rapid, line);
            if (rapid)
                cause = NO_JUMP;
        }
    }
    switch (a.status) {
    case INVERSE_ERROR:
        complain(line, "a zero tool axis has no direction");
        note(ERROR_MOVE, line, nullptr, NO_JUMP, 0, "a zero tool axis has no direction");
        break;
    case INVERSE_UNREACHABLE: note(UNREACHABLE_MOVE, line, nullptr, NO_JUMP, 0, nullptr); break;
    case INVERSE_OUTSIDE: note(OUTSIDE_MOVE, line, &a, NO_JUMP, 0, nullptr); break;
    case INVERSE_POLE: note(POLE_MOVE, line, &a, NO_JUMP, 0, nullptr); break;
    case INVERSE_OK: break;
    }
    if (cause != NO_JUMP) {
        note(JUMP_MOVE, line, &a, cause, turned, nullptr);
        ++causes_[cause];
    }
    tip_follow::move_result where = {};
    inverse_status status = a.status;
    if (taken_ && has_angles) {
        tip_taken(rapid, arc, a.chosen, *tip);
    } else if (taken_) {
        tip_lost();
    } else if (tips_ && has_angles) {
        whole_pose before; // for the copy's split
        if (copy_)
            before = tips_->before();
        where = tips_->move(file_index_, line, rapid, *tip, a.chosen, arc, straight_, written_, chosen_whole_,
                            deviation_ahead_, chosen_over_);
        whole_batch_ = chosen_whole_ ? batch_ : nullptr, whole_entry_ = entry_, whole_index_ = chosen_index_;
        if (where.outside)
            status = INVERSE_OUTSIDE;
        // Split in the copy, from the move before with the axis it had.
        if (copy_ && where.deviation > tips_->tolerance() &&
            split_move(machine_, *place_, before, before_axis_, *tip, a.direction, tips_->tolerance(), split_))
            copy_->insert(file_index_, line, split_);
    } else if (tips_) {
        tips_->lost();
        whole_batch_ = nullptr;
    }
    csv_row(line, numbers, &a, status, has_angles && has_before_ ? &step : nullptr, cause,
            tips_ && has_angles ? &where : nullptr);
    if (options_.plot_path) // the only reader of the plot
        plot_.add(index, has_angles ? &a.chosen : nullptr, a.status == INVERSE_OUTSIDE, cause != NO_JUMP,
                  tips_ && has_angles ? &where.position : nullptr, where.outside);
    if (has_angles) {
        const double v[2] = {a.chosen.first, a.chosen.second};
        for (int f = 0; f < 2; ++f)
            used_low_[f] = v[f] < used_low_[f] ? v[f] : used_low_[f],
            used_high_[f] = v[f] > used_high_[f] ? v[f] : used_high_[f];
        if (!has_before_)
            start_ = a.chosen;
        pose_ = a.chosen;
        before_axis_ = a.direction;
        has_before_ = true;
    }
}

inline void checker::tip_taken(bool rapid, const arc_record *arc, angle_pair chosen, const vec3 &tip)
{
    using codes = record_batch::taken_tips;
    std::uint8_t code = static_cast<std::uint8_t>(listed_choice_ >= 0 ? listed_choice_ : int{codes::OWN});
    if (code == codes::OWN)
        taken_->own.push_back(chosen);
    if (arc)
        code |= codes::ARC, taken_->arcs.push_back(*arc);
    taken_->codes.push_back(rapid ? code | codes::RAPID : code);
    tip_known_ = true, tip_before_ = tip, angles_before_ = chosen;
}

inline void checker::tip_lost()
{
    taken_->codes.push_back(record_batch::taken_tips::LOST);
    tip_known_ = false;
}

inline jump_cause checker::jump_of(const move_answer &a, bool rapid, long line)
{
    const angle_pair smooth = nearest_unlimited(machine_, axis_, pose_);
    const auto apart = [](double x, double y) { return std::fabs(x - y) > BOUND_TOLERANCE; };
    const bool moved = apart(smooth.first, a.chosen.first) || apart(smooth.second, a.chosen.second);
    const auto whole_turns = [](double d) { return std::fabs(std::remainder(d, 360.0)) <= BOUND_TOLERANCE; };
    const bool unwound = whole_turns(a.chosen.first - smooth.first) && whole_turns(a.chosen.second - smooth.second);
    if (mode_ == FOLLOW && moved) {
        ++(rapid ? rapid_turns_ : feed_turns_);
        if (turns_shown_ < SHOWN_TURNS)
            turns_[turns_shown_++] = {file_index_, line, rapid, !unwound, pose_, a.chosen};
    }
    if (arc_to_pole(before_axis_, a.direction, pole_) < POLE_ZONE)
        return POLE_JUMP;
    const angle_range first = answer_range(machine_, 0), second = answer_range(machine_, 1);
    const double over = std::fmax(std::fmax(first.lower - smooth.first, smooth.first - first.upper),
                                  std::fmax(second.lower - smooth.second, smooth.second - second.upper));
    // A program's own angles that continue the pose before smoothly turn
    // as the tool axis asks, beyond the travel or not: nothing unwinds.
    if ((over > BOUND_TOLERANCE && (moved || !angles_written_)) || (moved && unwound))
        return LIMIT_JUMP;
    return moved ? BRANCH_JUMP : AXIS_JUMP;
}

void checker::csv_header()
{
    csv_.text("line,x,y,z,i,j,k,");
    csv_.text(machine_.axes[0].letter);
    csv_.put(',');
    csv_.text(machine_.axes[1].letter);
    csv_.text(place_ ? ",X,Y,Z,status,step,jump,deviation\n" : ",status,step,jump\n");
}

inline void checker::csv_row(long line, const double *numbers, const move_answer *a, inverse_status status,
                             const double *step, jump_cause cause, const tip_follow::move_result *where)
{
    if (!csv_enabled())
        return;
    record_batch::row_values v;
    std::memset(&v, 0, sizeof v); // its bytes are the raw rows' too
    v.line = line, v.read = numbers != nullptr;
    for (int n = 0; n < 3; ++n)
        v.numbers[n] = numbers ? numbers[n] : 0;
    v.axis[0] = axis_.i, v.axis[1] = axis_.j, v.axis[2] = axis_.k;
    v.has_angles = a && status != INVERSE_ERROR && status != INVERSE_UNREACHABLE;
    v.angles = a ? a->chosen : angle_pair{};
    v.has_position = where != nullptr;
    v.position = where ? where->position : vec3{};
    v.deviation = where ? where->deviation : NAN;
    v.status = status, v.cause = static_cast<std::uint8_t>(cause);
    v.has_step = step != nullptr, v.step = step ? *step : 0;
    if (rows_)
        claim_ahead(*rows_, 16), rows_->push_back(v);
    else
        write_row(csv_, v, place_ != nullptr, options_.raw_rows);
}

void checker::write_row(out_buffer &out, const record_batch::row_values &v, bool placed, bool raw)
{
    if (raw)
        return out.text(std::string_view(reinterpret_cast<const char *>(&v), sizeof v));
    char whole[24];
    out.text(std::string_view(whole, static_cast<std::size_t>(std::snprintf(whole, sizeof whole, "%ld", v.line))));
    out.put(',');
    for (const double *values : {v.numbers, v.axis})
        for (int n = 0; n < 3; ++n) {
            if (v.read)
                out.number(values[n]);
            out.put(',');
        }
    if (v.has_angles)
        out.number(v.angles.first);
    out.put(',');
    if (v.has_angles)
        out.number(v.angles.second);
    out.put(',');
    if (placed)
        for (int n = 0; n < 3; ++n) {
            if (v.has_position)
                out.number(n == 0 ? v.position.i : n == 1 ? v.position.j : v.position.k);
            out.put(',');
        }
    out.text(status_name(v.status));
    out.put(',');
    if (v.has_step)
        out.number(v.step);
    out.put(',');
    out.text(CAUSE_NAMES[v.cause]);
    if (placed) {
        out.put(',');
        if (!std::isnan(v.deviation))
            out.number(v.deviation);
    }
    out.put('\n');
}
