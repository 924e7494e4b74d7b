// A plot of both angles against the move number, as plain SVG 1.1, and
// when the tip is followed a third panel with X, Y and Z. A long path is
// folded into at most COLUMNS columns, each keeping the least and the
// greatest value of its moves, so no spike is lost and the file stays
// small whatever the number of moves.
#pragma once

#include <cstdio>
#include <functional>

#include "geometry/kinematics.h"

class path_plot {
public:
    static constexpr int COLUMNS = 2000;

    // position: the machine's X, Y, Z, when the tip is followed, and
    // whether they lie beyond the slides' travel.
    void add(long move, const angle_pair *angles, bool outside, bool jump, const vec3 *position = nullptr,
             bool beyond = false);
    // False when the file refuses the text. `under`, when given, is drawn
    // faintly beneath (the nearest choice under a plan); `slides`, when
    // given, are the travels of X, Y and Z for the third panel.
    bool write(std::FILE *out, const char *title, const machine_record &machine, const path_plot *under = nullptr,
               const linear_travel *slides = nullptr) const;

private:
    // Values 0 and 1 are the angles, 2 to 4 X, Y and Z.
    static constexpr int VALUES = 5;
    // Bands where the columns hold a move outside (or, for the slides, beyond).
    void stretches(std::FILE *out, bool slides, double top, const std::function<double(double)> &x_of) const;
    // The path of one value, column by column.
    void values(std::FILE *out, int value, const char *kind, const char *colour,
                const std::function<double(double)> &x_of, const std::function<double(double)> &y_of) const;
    void slides_panel(std::FILE *out, double top, const linear_travel *slides,
                      const std::function<double(double)> &x_of, long span) const;
    struct column {
        double low[VALUES], high[VALUES];
        bool any, placed, outside, jump, beyond; // any: angles; placed: a position
    };
    column columns_[COLUMNS] = {};
    int used_ = 0;
    long per_column_ = 1;
    long moves_ = 0;
};
