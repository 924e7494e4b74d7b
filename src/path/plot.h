// A plot of both angles against the move number, as plain SVG 1.1. A long
// path is folded into at most COLUMNS columns, each keeping the least and
// the greatest angle of its moves, so no spike is lost and the file stays
// small whatever the number of moves.
#pragma once

#include <cstdio>
#include <functional>

#include "geometry/kinematics.h"

class path_plot {
public:
    static constexpr int COLUMNS = 2000;

    void add(long move, const angle_pair *angles, bool outside, bool jump);
    // False when the file refuses the text. `under`, when given, is drawn
    // faintly beneath (the nearest choice under a plan).
    bool write(std::FILE *out, const char *title, const machine_record &machine,
               const path_plot *under = nullptr) const;

private:
    // The path of one field's angles, column by column.
    void angles(std::FILE *out, int field, const char *kind, const char *colour,
                const std::function<double(double)> &x_of, const std::function<double(double)> &y_of) const;
    struct column {
        double low[2], high[2];
        bool any, outside, jump;
    };
    column columns_[COLUMNS] = {};
    int used_ = 0;
    long per_column_ = 1;
    long moves_ = 0;
};
