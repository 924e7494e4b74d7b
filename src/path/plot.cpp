#include "path/plot.h"

#include <cmath>
#include <functional>
#include <string>

namespace {

constexpr double WIDTH = 1200, LEFT = 80, RIGHT = 20, TOP = 50, PANEL = 240, GAP = 60;

const char *const SLIDE_NAMES[3] = {"X", "Y", "Z"};
const char *const SLIDE_COLOURS[3] = {"#c03030", "#2a8a2a", "#1f4fb4"};

// Text for SVG: the markup characters escaped.
void escaped(std::FILE *out, const char *text)
{
    for (; *text; ++text)
        switch (*text) {
        case '<': std::fputs("&lt;", out); break;
        case '>': std::fputs("&gt;", out); break;
        case '&': std::fputs("&amp;", out); break;
        case '"': std::fputs("&quot;", out); break;
        default:
            if (static_cast<unsigned char>(*text) >= 0x20 || *text == '\t')
                std::fputc(*text, out);
        }
}

// A panel's frame, its ticks from lo to hi with the label, the move
// numbers beneath; closes the panel's group.
void frame(std::FILE *out, double top, double lo, double hi, const char *label,
           const std::function<double(double)> &x_of, long span)
{
    const double bottom = top + PANEL, plot_width = WIDTH - LEFT - RIGHT;
    const auto y_of = [&](double v) { return bottom - PANEL * (v - lo) / (hi - lo); };
    std::fprintf(out, "<rect x=\"%.1f\" y=\"%.1f\" width=\"%.1f\" height=\"%.1f\" fill=\"none\" stroke=\"#444\"/>\n",
                 LEFT, top, plot_width, PANEL);
    const double step = std::pow(10, std::floor(std::log10((hi - lo) / 4)));
    const double tick = (hi - lo) / step > 8 ? ((hi - lo) / step > 16 ? 5 * step : 2 * step) : step;
    for (double v = std::ceil(lo / tick) * tick; v <= hi; v += tick)
        std::fprintf(out, "<text x=\"%.1f\" y=\"%.1f\" text-anchor=\"end\">%g</text>\n", LEFT - 6, y_of(v) + 4,
                     std::fabs(v) < tick / 1e6 ? 0.0 : v);
    std::fprintf(out, "<text x=\"20\" y=\"%.1f\" transform=\"rotate(-90 20 %.1f)\" text-anchor=\"middle\">",
                 (top + bottom) / 2, (top + bottom) / 2);
    escaped(out, label);
    std::fprintf(out, "</text>\n");
    for (int q = 0; q <= 4; ++q)
        std::fprintf(out, "<text x=\"%.1f\" y=\"%.1f\" text-anchor=\"middle\">%ld</text>\n", x_of(span * q / 4.0),
                     bottom + 16, span * q / 4);
    std::fprintf(out, "<text x=\"%.1f\" y=\"%.1f\" text-anchor=\"middle\">move</text>\n</g>\n", LEFT + plot_width / 2,
                 bottom + 32);
}

} // namespace

void path_plot::add(long move, const angle_pair *angles, bool outside, bool jump, const vec3 *position, bool beyond)
{
    moves_ = move + 1;
    long index = move / per_column_;
    while (index >= COLUMNS) {
        // Fold: every two columns become one.
        for (int n = 0; n < COLUMNS / 2; ++n) {
            column merged = columns_[2 * n];
            const column &next = columns_[2 * n + 1];
            for (int v = 0; v < VALUES; ++v) {
                const bool mine = v < 2 ? merged.any : merged.placed, theirs = v < 2 ? next.any : next.placed;
                if (theirs)
                    merged.low[v] = mine ? std::fmin(merged.low[v], next.low[v]) : next.low[v],
                    merged.high[v] = mine ? std::fmax(merged.high[v], next.high[v]) : next.high[v];
            }
            merged.any = merged.any || next.any;
            merged.placed = merged.placed || next.placed;
            merged.outside = merged.outside || next.outside;
            merged.jump = merged.jump || next.jump;
            merged.beyond = merged.beyond || next.beyond;
            columns_[n] = merged;
        }
        for (int n = COLUMNS / 2; n < COLUMNS; ++n)
            columns_[n] = column{};
        per_column_ *= 2;
        used_ = (used_ + 1) / 2;
        index = move / per_column_;
    }
    column &c = columns_[index];
    if (index >= used_)
        used_ = static_cast<int>(index) + 1;
    const auto keep = [&c](int v, double value, bool had) {
        c.low[v] = had && c.low[v] < value ? c.low[v] : value;
        c.high[v] = had && c.high[v] > value ? c.high[v] : value;
    };
    if (angles) {
        keep(0, angles->first, c.any), keep(1, angles->second, c.any);
        c.any = true;
    }
    if (position) {
        keep(2, position->i, c.placed), keep(3, position->j, c.placed), keep(4, position->k, c.placed);
        c.placed = true;
    }
    c.outside = c.outside || outside;
    c.jump = c.jump || jump;
    c.beyond = c.beyond || beyond;
}

void path_plot::stretches(std::FILE *out, bool slides, double top, const std::function<double(double)> &x_of) const
{
    const auto marked = [&](int n) { return slides ? columns_[n].beyond : columns_[n].outside; };
    for (int n = 0; n < used_; ++n) {
        if (!marked(n) || (n > 0 && marked(n - 1)))
            continue;
        int last = n;
        while (last + 1 < used_ && marked(last + 1))
            ++last;
        const double x0 = x_of(static_cast<double>(n) * per_column_);
        const double x1 = x_of(static_cast<double>(last + 1) * per_column_);
        std::fprintf(out,
                     "<rect class=\"outside\" data-move=\"%ld\" data-end=\"%ld\" x=\"%.2f\" y=\"%.1f\" "
                     "width=\"%.2f\" height=\"%.1f\" fill=\"#f4a0a0\"/>\n",
                     n * per_column_, (last + 1) * per_column_, x0, top, x1 - x0 > 1 ? x1 - x0 : 1, PANEL);
    }
}

void path_plot::values(std::FILE *out, int field, const char *kind, const char *colour,
                       const std::function<double(double)> &x_of, const std::function<double(double)> &y_of) const
{
    std::fprintf(out, "<path class=\"%s\" fill=\"none\" stroke=\"%s\" stroke-width=\"1.2\" d=\"", kind, colour);
    bool open = false;
    double last_y = 0;
    for (int n = 0; n < used_; ++n) {
        const column &c = columns_[n];
        if (!(field < 2 ? c.any : c.placed)) {
            open = false;
            continue;
        }
        const double x = x_of((n + 0.5) * static_cast<double>(per_column_));
        const double y_low = y_of(c.low[field]), y_high = y_of(c.high[field]);
        if (open)
            std::fprintf(out, "L%.2f %.2f", x, last_y);
        else
            std::fprintf(out, "M%.2f %.2f", x, y_low);
        std::fprintf(out, "V%.2fV%.2f", y_low, y_high);
        last_y = (y_low + y_high) / 2;
        open = true;
    }
    std::fprintf(out, "\"/>\n");
}

bool path_plot::write(std::FILE *out, const char *title, const machine_record &machine, const path_plot *under,
                      const linear_travel *slides) const
{
    const double height = TOP + (slides ? 3 : 2) * PANEL + (slides ? 2 : 1) * GAP + 50;
    const double plot_width = WIDTH - LEFT - RIGHT;
    const long span = moves_ > 0 ? moves_ : 1;
    const auto x_of = [&](double move) { return LEFT + plot_width * move / static_cast<double>(span); };
    std::fprintf(out,
                 "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                 "<svg xmlns=\"http://www.w3.org/2000/svg\" version=\"1.1\" width=\"%.0f\" height=\"%.0f\" "
                 "viewBox=\"0 0 %.0f %.0f\" font-family=\"sans-serif\" font-size=\"12\">\n"
                 "<rect width=\"100%%\" height=\"100%%\" fill=\"white\"/>\n<text x=\"%.0f\" y=\"24\" "
                 "font-size=\"16\">",
                 WIDTH, height, WIDTH, height, LEFT);
    escaped(out, title);
    std::fprintf(out, "</text>\n");
    for (int field = 0; field < 2; ++field) {
        const double top = TOP + field * (PANEL + GAP), bottom = top + PANEL;
        // An endless axis has no band: the angles alone set the scale.
        const bool banded = !machine.axes[field].endless;
        const angle_range travel = answer_range(machine, field);
        double lo = banded ? travel.lower : INFINITY, hi = banded ? travel.upper : -INFINITY;
        for (const path_plot *p : {this, under})
            for (int n = 0; p && n < p->used_; ++n)
                if (p->columns_[n].any)
                    lo = std::fmin(lo, p->columns_[n].low[field]), hi = std::fmax(hi, p->columns_[n].high[field]);
        if (!(lo <= hi))
            lo = -180, hi = 180;
        const double pad = (hi - lo) * 0.05 + 1;
        lo -= pad, hi += pad;
        const auto y_of = [&](double v) { return bottom - PANEL * (v - lo) / (hi - lo); };
        const char *axis = machine.axes[field].letter.c_str();
        std::fprintf(out, "<g class=\"panel\" data-axis=\"%s\">\n", axis);
        if (banded)
            std::fprintf(out,
                         "<rect class=\"travel\" x=\"%.1f\" y=\"%.1f\" width=\"%.1f\" height=\"%.1f\" "
                         "fill=\"#d9f0d9\"/>\n",
                         LEFT, y_of(travel.upper), plot_width, y_of(travel.lower) - y_of(travel.upper));
        // Outside stretches, each one band, and jumps, under the angles.
        stretches(out, false, top, x_of);
        for (int n = 0; n < used_; ++n) {
            if (!columns_[n].jump)
                continue;
            const double x = x_of((n + 0.5) * static_cast<double>(per_column_));
            std::fprintf(out,
                         "<line class=\"jump\" data-move=\"%ld\" x1=\"%.2f\" y1=\"%.1f\" x2=\"%.2f\" "
                         "y2=\"%.1f\" stroke=\"#e07000\" stroke-width=\"2\"/>\n",
                         n * per_column_, x, top, x, bottom);
        }
        if (under)
            under->values(out, field, "nearest", "#b8b8b8", x_of, y_of);
        values(out, field, "angles", "#1f4fb4", x_of, y_of);
        frame(out, top, lo, hi, (std::string(axis) + ", degrees").c_str(), x_of, span);
    }
    if (slides)
        slides_panel(out, TOP + 2 * (PANEL + GAP), slides, x_of, span);
    std::fprintf(out,
                 "<text x=\"%.0f\" y=\"%.0f\">travel: green band; outside the travel: red; jump: orange "
                 "line%s</text>\n</svg>\n",
                 LEFT, height - 8,
                 under    ? "; the plan in blue over the nearest choice in grey"
                 : slides ? "; X, Y, Z: each slide's travel between its dashed lines"
                          : "");
    return std::ferror(out) == 0;
}

// X, Y and Z against the move number, each slide's travel a band of its
// colour, its ends dashed.
void path_plot::slides_panel(std::FILE *out, double top, const linear_travel *slides,
                             const std::function<double(double)> &x_of, long span) const
{
    const double bottom = top + PANEL, plot_width = WIDTH - LEFT - RIGHT;
    double lo = INFINITY, hi = -INFINITY;
    for (int a = 0; a < 3; ++a) {
        if (slides[a].bounded)
            lo = std::fmin(lo, slides[a].lower), hi = std::fmax(hi, slides[a].upper);
        for (int n = 0; n < used_; ++n)
            if (columns_[n].placed)
                lo = std::fmin(lo, columns_[n].low[2 + a]), hi = std::fmax(hi, columns_[n].high[2 + a]);
    }
    if (!(lo <= hi) || !std::isfinite(lo) || !std::isfinite(hi))
        lo = -100, hi = 100;
    const double pad = (hi - lo) * 0.05 + 1;
    lo -= pad, hi += pad;
    const auto y_of = [&](double v) { return bottom - PANEL * (v - lo) / (hi - lo); };
    std::fprintf(out, "<g class=\"panel\" data-axis=\"XYZ\">\n");
    stretches(out, true, top, x_of);
    for (int a = 0; a < 3; ++a)
        if (slides[a].bounded) {
            const double y0 = y_of(slides[a].upper), y1 = y_of(slides[a].lower);
            std::fprintf(out,
                         "<rect class=\"travel\" data-axis=\"%s\" x=\"%.1f\" y=\"%.1f\" width=\"%.1f\" "
                         "height=\"%.1f\" fill=\"%s\" fill-opacity=\"0.08\"/>\n",
                         SLIDE_NAMES[a], LEFT, y0, plot_width, y1 - y0, SLIDE_COLOURS[a]);
            for (double y : {y0, y1})
                std::fprintf(out,
                             "<line x1=\"%.1f\" y1=\"%.1f\" x2=\"%.1f\" y2=\"%.1f\" stroke=\"%s\" "
                             "stroke-dasharray=\"6 4\"/>\n",
                             LEFT, y, LEFT + plot_width, y, SLIDE_COLOURS[a]);
        }
    for (int a = 0; a < 3; ++a)
        values(out, 2 + a, SLIDE_NAMES[a], SLIDE_COLOURS[a], x_of, y_of);
    for (int a = 0; a < 3; ++a)
        std::fprintf(out, "<text x=\"%.1f\" y=\"%.1f\" fill=\"%s\">%s</text>\n", LEFT + 8 + 24 * a, top + 16,
                     SLIDE_COLOURS[a], SLIDE_NAMES[a]);
    frame(out, top, lo, hi, "X, Y, Z (machine)", x_of, span);
}
