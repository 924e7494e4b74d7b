#include "path/linearize.h"

#include <climits>
#include <cmath>
#include <cstring>

namespace {

vec3 along(const vec3 &a, const vec3 &b, double t)
{
    return {a.i + (b.i - a.i) * t, a.j + (b.j - a.j) * t, a.k + (b.k - a.k) * t};
}

vec3 unit(const vec3 &v)
{
    const double size = std::sqrt(dot(v, v));
    return {v.i / size, v.j / size, v.k / size};
}

// On the great circle from a to b (unit vectors), the fraction t of the turn.
vec3 turned_toward(const vec3 &a, const vec3 &b, double t)
{
    const double angle = degrees_between(a, b) * 3.14159265358979323846 / 180;
    const double s = std::sin(angle);
    if (!(s > 1e-12))
        return unit(along(a, b, t));
    const double wa = std::sin((1 - t) * angle) / s, wb = std::sin(t * angle) / s;
    return unit({a.i * wa + b.i * wb, a.j * wa + b.j * wb, a.k * wa + b.k * wb});
}

bool has_pose(const inverse_answer &a)
{
    return a.status != INVERSE_ERROR && a.status != INVERSE_UNREACHABLE;
}

} // namespace

double axis_deviation(const machine_record &m, angle_pair from, angle_pair to, const vec3 &a, const vec3 &b)
{
    const vec3 n = cross(a, b);
    const double across = length(n);
    const vec3 normal = across > 1e-12 ? times(n, 1 / across) : n;
    double most = 0;
    constexpr int SAMPLES = 16; // the axis swings smoothly: a few looks find its worst
    for (int k = 1; k < SAMPLES; ++k) {
        const double t = static_cast<double>(k) / SAMPLES;
        const vec3 v =
            forward(m, {from.first + (to.first - from.first) * t, from.second + (to.second - from.second) * t});
        const double off = across > 1e-12
                               ? std::asin(std::min(1.0, std::fabs(dot(v, normal)))) * 180 / 3.14159265358979323846
                               : degrees_between(v, a);
        most = std::max(most, std::isnan(off) ? INFINITY : off);
    }
    return most;
}

bool split_move(const machine_record &m, const placement &p, const whole_pose &from, const vec3 &from_axis,
                const vec3 &to_tip, const vec3 &to_axis, double tolerance, std::vector<split_point> &points,
                double angle_tolerance)
{
    const vec3 a = unit(from_axis), b = unit(to_axis);
    std::vector<whole_pose> ends;
    double first_failure = NAN; // the deviation of the part that failed first, in two
    double failed_at = 0.5;     // where the last failing part lay, as a share of the move
    long spent = 0;             // samples the search took
    for (int parts = 2; parts <= MOST_PARTS; ++parts) {
        // Every part's end, each pose continuing from the one before.
        points.clear();
        ends.assign(1, from);
        for (int n = 1; n <= parts; ++n) {
            const double t = static_cast<double>(n) / parts;
            const split_point q = {n == parts ? to_tip : along(from.tip, to_tip, t),
                                   n == parts ? b : turned_toward(a, b, t)};
            const inverse_answer answer = inverse(m, q.axis, ends.back().angles);
            if (!has_pose(answer))
                return false;
            ends.push_back(pose_for(m, p, q.tip, answer.chosen));
            if (n < parts)
                points.push_back(q);
        }
        // The part where the last number failed is tried first: most often
        // it fails again. A coarse look decides most parts; a part near the
        // tolerance is looked at closely.
        const int first = static_cast<int>(failed_at * parts) < parts ? static_cast<int>(failed_at * parts) : parts - 1;
        double failed = 0;
        for (int k = 0; k < parts && failed == 0; ++k) {
            const int n = k == 0 ? first : k <= first ? k - 1 : k;
            const whole_pose &e0 = ends[static_cast<std::size_t>(n)], &e1 = ends[static_cast<std::size_t>(n) + 1];
            double d = deviation(m, p, e0, e1, tolerance / 10, tolerance, &spent);
            if (d <= tolerance && d > tolerance - tolerance / 10)
                d = deviation(m, p, e0, e1, tolerance / 100, tolerance, &spent);
            if (!(d <= tolerance)) { // its whole deviation, to see it shrink
                failed = deviation(m, p, e0, e1, tolerance / 100, INFINITY, &spent);
                failed = std::isnan(failed) ? INFINITY : failed;
                failed_at = (n + 0.5) / parts;
            } else if (std::isfinite(angle_tolerance)) {
                // The axis's excess as a length of the same share of the tolerance.
                const double off = axis_deviation(m, e0.angles, e1.angles, a, b);
                if (!(off <= angle_tolerance))
                    failed = tolerance * off / angle_tolerance, failed_at = (n + 0.5) / parts;
            }
        }
        if (failed == 0)
            return true;
        // Equal parts shrink a deviation by the square of their number; one
        // that stays (an axis swinging at a pole, a branch changed between
        // the points) no number of parts cures, and one that would need
        // far more parts than allowed is not tried to the end.
        if (parts == 2)
            first_failure = failed;
        else if (parts >= 8 &&
                 (!(failed < first_failure / 2) || parts * std::sqrt(failed / tolerance) > 4.0 * MOST_PARTS))
            break;
        if (spent > MOST_SAMPLES_SPENT)
            break; // the search itself would cost more than a check of millions of moves
    }
    points.clear();
    return false;
}

cl_copy::cl_copy(std::FILE *out, std::vector<std::FILE *> inputs, int digits)
    : out_(out, digits), inputs_(std::move(inputs)), buffer_(1 << 16)
{
}

bool cl_copy::fill()
{
    if (file_ < 0 || !inputs_[static_cast<std::size_t>(file_)])
        return false;
    start_ = 0;
    end_ = std::fread(buffer_.data(), 1, buffer_.size(), inputs_[static_cast<std::size_t>(file_)]);
    if (end_ == 0 && std::ferror(inputs_[static_cast<std::size_t>(file_)]))
        failed_ = true;
    return end_ > 0;
}

// The buffer's bytes up to and with the next line end, or all it holds;
// empty at the end of the file.
std::string_view cl_copy::piece(bool &line_end)
{
    line_end = false;
    if (start_ == end_ && !fill())
        return {};
    const char *at = buffer_.data() + start_;
    const void *newline = std::memchr(at, '\n', end_ - start_);
    const std::size_t taken =
        newline ? static_cast<std::size_t>(static_cast<const char *>(newline) - at) + 1 : end_ - start_;
    start_ += taken;
    line_end = newline != nullptr;
    return {at, taken};
}

// Copies whole lines up to the start of `line`.
void cl_copy::copy_lines_before(long line)
{
    while (line_ < line) {
        bool line_end;
        const std::string_view bytes = piece(line_end);
        if (bytes.empty())
            return;
        out_.text(bytes);
        last_ = bytes.back();
        line_ += line_end;
    }
}

void cl_copy::reach(int file)
{
    while (file_ < file) {
        if (file_ >= 0)
            copy_lines_before(LONG_MAX);
        // Files read as one path are one copy: a last line without its
        // line end must not run into the next file's first.
        if (last_ != '\n')
            out_.put('\n'), last_ = '\n';
        ++file_;
        line_ = 1, start_ = end_ = 0;
    }
}

void cl_copy::insert(int file, long line, const std::vector<split_point> &points)
{
    reach(file);
    copy_lines_before(line);
    // The record's own line ending, read ahead of copying it.
    std::string held;
    bool ended = false;
    while (!ended) {
        const std::string_view bytes = piece(ended);
        if (bytes.empty())
            break;
        held.append(bytes);
    }
    const char *ending = held.size() >= 2 && held[held.size() - 2] == '\r' && ended ? "\r\n" : "\n";
    for (const split_point &q : points) {
        out_.text("GOTO/");
        const double v[6] = {q.tip.i, q.tip.j, q.tip.k, q.axis.i, q.axis.j, q.axis.k};
        for (int n = 0; n < 6; ++n) {
            if (n)
                out_.put(',');
            out_.number(v[n]);
        }
        out_.text(ending);
    }
    inserted_ += static_cast<long>(points.size());
    out_.text(held);
    if (!held.empty())
        last_ = held.back();
    line_ += ended;
}

bool cl_copy::finish()
{
    reach(static_cast<int>(inputs_.size()) - 1);
    copy_lines_before(LONG_MAX);
    return out_.flush() && !failed_;
}
