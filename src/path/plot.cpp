#include "path/plot.h"

#include <cmath>
#include <functional>

namespace {

constexpr double WIDTH = 1200, LEFT = 80, RIGHT = 20, TOP = 50, PANEL = 240, GAP = 60;

void merge_into(double (&low)[2], double (&high)[2], const double (&other_low)[2], const double (&other_high)[2])
{
    for (int n = 0; n < 2; ++n) {
        low[n] = std::fmin(low[n], other_low[n]);
        high[n] = std::fmax(high[n], other_high[n]);
    }
}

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

} // namespace

void path_plot::add(long move, const angle_pair *angles, bool outside, bool jump)
{
    moves_ = move + 1;
    long index = move / per_column_;
    while (index >= COLUMNS) {
        // Fold: every two columns become one.
        for (int n = 0; n < COLUMNS / 2; ++n) {
            column merged = columns_[2 * n];
            const column &next = columns_[2 * n + 1];
            if (next.any) {
                if (merged.any)
                    merge_into(merged.low, merged.high, next.low, next.high);
                else {
                    merged.any = true;
                    for (int f = 0; f < 2; ++f)
                        merged.low[f] = next.low[f], merged.high[f] = next.high[f];
                }
            }
            merged.outside = merged.outside || next.outside;
            merged.jump = merged.jump || next.jump;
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
    if (angles) {
        const double value[2] = {angles->first, angles->second};
        for (int n = 0; n < 2; ++n) {
            c.low[n] = c.any && c.low[n] < value[n] ? c.low[n] : value[n];
            c.high[n] = c.any && c.high[n] > value[n] ? c.high[n] : value[n];
        }
        c.any = true;
    }
    c.outside = c.outside || outside;
    c.jump = c.jump || jump;
}

void path_plot::angles(std::FILE *out, int field, const char *kind, const char *colour,
                       const std::function<double(double)> &x_of, const std::function<double(double)> &y_of) const
{
    std::fprintf(out, "<path class=\"%s\" fill=\"none\" stroke=\"%s\" stroke-width=\"1.2\" d=\"", kind, colour);
    bool open = false;
    double last_y = 0;
    for (int n = 0; n < used_; ++n) {
        const column &c = columns_[n];
        if (!c.any) {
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

bool path_plot::write(std::FILE *out, const char *title, const machine_record &machine, const path_plot *under) const
{
    const double height = TOP + 2 * PANEL + GAP + 50;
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
            std::fprintf(out, "<rect class=\"travel\" x=\"%.1f\" y=\"%.1f\" width=\"%.1f\" height=\"%.1f\" "
                              "fill=\"#d9f0d9\"/>\n",
                         LEFT, y_of(travel.upper), plot_width, y_of(travel.lower) - y_of(travel.upper));
        // Outside stretches, each one band, and jumps, under the angles.
        for (int n = 0; n < used_; ++n) {
            if (!columns_[n].outside || (n > 0 && columns_[n - 1].outside))
                continue;
            int last = n;
            while (last + 1 < used_ && columns_[last + 1].outside)
                ++last;
            const double x0 = x_of(static_cast<double>(n) * per_column_);
            const double x1 = x_of(static_cast<double>(last + 1) * per_column_);
            std::fprintf(out, "<rect class=\"outside\" data-move=\"%ld\" data-end=\"%ld\" x=\"%.2f\" y=\"%.1f\" "
                              "width=\"%.2f\" height=\"%.1f\" fill=\"#f4a0a0\"/>\n",
                         n * per_column_, (last + 1) * per_column_, x0, top, x1 - x0 > 1 ? x1 - x0 : 1, PANEL);
        }
        for (int n = 0; n < used_; ++n) {
            if (!columns_[n].jump)
                continue;
            const double x = x_of((n + 0.5) * static_cast<double>(per_column_));
            std::fprintf(out, "<line class=\"jump\" data-move=\"%ld\" x1=\"%.2f\" y1=\"%.1f\" x2=\"%.2f\" "
                              "y2=\"%.1f\" stroke=\"#e07000\" stroke-width=\"2\"/>\n",
                         n * per_column_, x, top, x, bottom);
        }
        if (under)
            under->angles(out, field, "nearest", "#b8b8b8", x_of, y_of);
        angles(out, field, "angles", "#1f4fb4", x_of, y_of);
        // Frame, ticks and labels.
        std::fprintf(out, "<rect x=\"%.1f\" y=\"%.1f\" width=\"%.1f\" height=\"%.1f\" fill=\"none\" stroke=\"#444\"/>\n",
                     LEFT, top, plot_width, PANEL);
        const double step = std::pow(10, std::floor(std::log10((hi - lo) / 4)));
        const double tick = (hi - lo) / step > 8 ? ((hi - lo) / step > 16 ? 5 * step : 2 * step) : step;
        for (double v = std::ceil(lo / tick) * tick; v <= hi; v += tick)
            std::fprintf(out, "<text x=\"%.1f\" y=\"%.1f\" text-anchor=\"end\">%g</text>\n", LEFT - 6, y_of(v) + 4,
                         std::fabs(v) < tick / 1e6 ? 0.0 : v);
        std::fprintf(out, "<text x=\"20\" y=\"%.1f\" transform=\"rotate(-90 20 %.1f)\" text-anchor=\"middle\">%s, "
                          "degrees</text>\n",
                     (top + bottom) / 2, (top + bottom) / 2, axis);
        for (int q = 0; q <= 4; ++q)
            std::fprintf(out, "<text x=\"%.1f\" y=\"%.1f\" text-anchor=\"middle\">%ld</text>\n",
                         x_of(span * q / 4.0), bottom + 16, span * q / 4);
        std::fprintf(out, "<text x=\"%.1f\" y=\"%.1f\" text-anchor=\"middle\">move</text>\n</g>\n",
                     LEFT + plot_width / 2, bottom + 32);
    }
    std::fprintf(out, "<text x=\"%.0f\" y=\"%.0f\">travel: green band; outside the travel: red; jump: orange "
                      "line%s</text>\n</svg>\n",
                 LEFT, height - 8, under ? "; the plan in blue over the nearest choice in grey" : "");
    return std::ferror(out) == 0;
}
