#include "path/checker.h"

void checker::summary(std::FILE *out, const std::vector<const char *> &files, const checker *survey,
                      const char *tool) const
{
    std::fprintf(out, "file       ");
    for (std::size_t n = 0; n < files.size(); ++n)
        std::fprintf(out, "%s%s", n ? ", " : "", shown_name(files[n]));
    std::fprintf(out, "\nmachine    %s (%s)\n", machine_.id.c_str(), machine_.name.c_str());
    std::fprintf(out, "moves      %ld: %ld rapid, %ld feed; %ld operation%s%s%s\n", moves_, rapid_moves_,
                 feed_moves_, operations_, operations_ == 1 ? "" : "s", operations_ ? ": " : "",
                 operation_names_.c_str());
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
    std::fprintf(out, "problems   outside %ld, unreachable %ld, error %ld, jump %ld (pole %ld, limit %ld, branch %ld, "
                      "axis %ld); pole moves %ld\n",
                 counts_[OUTSIDE_MOVE], counts_[UNREACHABLE_MOVE], counts_[ERROR_MOVE], counts_[JUMP_MOVE],
                 causes_[POLE_JUMP], causes_[LIMIT_JUMP], causes_[BRANCH_JUMP], causes_[AXIS_JUMP],
                 counts_[POLE_MOVE]);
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
        tips_->problem_lines(out, files);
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
