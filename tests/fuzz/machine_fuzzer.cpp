// Any bytes as a machine file: a machine or faults with a position, never
// a crash; a machine read answers forward and inverse, and the file
// written from it reads back as the same machine.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "geometry/pose.h"
#include "machines/machine_file.h"

namespace {

// Aborting makes a broken rule look like a crash to the fuzzer, which then keeps the input that
// caused it. The text has to go out first, since nothing runs after the abort.
void require(bool ok, const char *what)
{
    if (!ok) {
        std::fprintf(stderr, "broken: %s\n", what);
        std::abort();
    }
}

bool same(const vec3 &a, const vec3 &b)
{
    return (a.i == b.i || (std::isnan(a.i) && std::isnan(b.i))) &&
           (a.j == b.j || (std::isnan(a.j) && std::isnan(b.j))) && (a.k == b.k || (std::isnan(a.k) && std::isnan(b.k)));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size > static_cast<std::size_t>(LARGEST_MACHINE_FILE))
        return 0;
    const std::string_view text(reinterpret_cast<const char *>(data), size);
    machine_record m;
    post_table post;
    std::vector<machine_fault> faults;
    if (!parse_machine(text, m, faults, &post)) {
        require(!faults.empty(), "an unsound file has a fault");
        for (const machine_fault &f : faults)
            require(f.line >= 1 && f.column >= 1 && !f.what.empty(), "a fault has a position and a text");
        return 0;
    }
    machine_record again;
    post_table post_again;
    require(parse_machine(machine_file_text(m, &post), again, faults, &post_again), "a machine written reads back");
    const machine_geometry &g = m.geometry, &h = again.geometry;
    bool alike = g.given == h.given && g.inch == h.inch && same(g.origin, h.origin);
    for (int f = 0; f < 2; ++f)
        alike = alike && same(g.point[f], h.point[f]) && m.axes[f].speed == again.axes[f].speed;
    for (int a = 0; a < 3; ++a)
        alike = alike && g.speed[a] == h.speed[a];
    for (int a = 0; a < 3; ++a)
        alike = alike && g.linear[a].bounded == h.linear[a].bounded &&
                (!g.linear[a].bounded ||
                 (g.linear[a].lower == h.linear[a].lower && g.linear[a].upper == h.linear[a].upper));
    require(alike, "the geometry reads back");
    require(post.dialect == post_again.dialect && post.feed == post_again.feed && post.program == post_again.program &&
                post.tcp == post_again.tcp && post.tool_length == post_again.tool_length &&
                post.tolerance == post_again.tolerance && post.angle_tolerance == post_again.angle_tolerance &&
                post.decimals == post_again.decimals && post.retract == post_again.retract &&
                post.start == post_again.start && post.tool_change == post_again.tool_change &&
                post.end == post_again.end,
            "the [post] table reads back");
    const placement place = placement_of(m, !g.inch, 100, nullptr);
    // Angles and directions from the file's own bytes, and the awkward ones.
    std::vector<double> values = {0, 90, -180, 1e-9, 359.999, 1e300, -1e300, NAN, INFINITY};
    for (std::size_t n = 0; n + 8 <= size && values.size() < 40; n += 8) {
        double v;
        std::memcpy(&v, data + n, 8);
        values.push_back(v);
    }
    for (std::size_t n = 0; n + 1 < values.size(); ++n) {
        const angle_pair pose = {values[n], values[n + 1]};
        const vec3 d = forward(m, pose);
        require(same(d, forward(again, pose)), "the machine read back turns alike");
        if (std::isfinite(pose.first) && std::isfinite(pose.second))
            require(std::isfinite(d.i) && std::isfinite(d.j) && std::isfinite(d.k), "finite angles give a direction");
        const vec3 asked = n + 2 < values.size() ? vec3{values[n], values[n + 1], values[n + 2]} : d;
        for (const vec3 &direction : {d, asked}) {
            const inverse_answer a = inverse(m, direction, pose);
            require(a.solution_count >= 0 && a.solution_count <= MAX_SOLUTIONS, "solutions fit");
            nearest_unlimited(m, direction, pose);
        }
        // The whole pose at these angles and a position from the values.
        const vec3 position = n + 2 < values.size() ? vec3{values[n + 2], values[n], values[n + 1]} : vec3{1, 2, 3};
        const vec3 tip = tip_of(m, place, position, pose);
        position_of(m, place, tip, pose);
        double over[3];
        linear_excess(place, position, over);
        deviation(m, place, pose_at(m, place, position, pose),
                  pose_at(m, place, {position.i + 1, position.j, position.k}, {pose.first + 1, pose.second}), 1e-3, 1);
    }
    return 0;
}
