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

bool split_move(const machine_record &m, const placement &p, const vec3 &from_tip, const vec3 &from_axis,
                const vec3 &from_position, angle_pair from, const vec3 &to_tip, const vec3 &to_axis,
                double tolerance, std::vector<split_point> &points)
{
    const vec3 a = unit(from_axis), b = unit(to_axis);
    for (int parts = 2; parts <= MOST_PARTS; ++parts) {
        points.clear();
        vec3 position = from_position;
        angle_pair pose = from;
        bool within = true;
        for (int n = 1; n <= parts && within; ++n) {
            const double t = static_cast<double>(n) / parts;
            const split_point q = {n == parts ? to_tip : along(from_tip, to_tip, t),
                                   n == parts ? b : turned_toward(a, b, t)};
            const inverse_answer answer = inverse(m, q.axis, pose);
            if (!has_pose(answer))
                return false;
            const vec3 next = position_of(m, p, q.tip, answer.chosen);
            within = deviation(m, p, position, pose, next, answer.chosen, tolerance / 100) <= tolerance;
            position = next, pose = answer.chosen;
            if (n < parts)
                points.push_back(q);
        }
        if (within)
            return true;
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

// Copies whole lines up to the start of `line`.
void cl_copy::copy_lines_before(long line)
{
    while (line_ < line) {
        if (start_ == end_ && !fill())
            return;
        const char *at = buffer_.data() + start_;
        const void *newline = std::memchr(at, '\n', end_ - start_);
        const std::size_t taken = newline ? static_cast<std::size_t>(static_cast<const char *>(newline) - at) + 1
                                          : end_ - start_;
        out_.text(std::string_view(at, taken));
        start_ += taken;
        line_ += newline != nullptr;
    }
}

void cl_copy::reach(int file)
{
    while (file_ < file) {
        if (file_ >= 0)
            copy_lines_before(LONG_MAX);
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
        if (start_ == end_ && !fill())
            break;
        const char *at = buffer_.data() + start_;
        const void *newline = std::memchr(at, '\n', end_ - start_);
        const std::size_t taken = newline ? static_cast<std::size_t>(static_cast<const char *>(newline) - at) + 1
                                          : end_ - start_;
        held.append(at, taken);
        start_ += taken;
        ended = newline != nullptr;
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
    line_ += ended;
}

bool cl_copy::finish()
{
    reach(static_cast<int>(inputs_.size()) - 1);
    copy_lines_before(LONG_MAX);
    return out_.flush() && !failed_;
}
