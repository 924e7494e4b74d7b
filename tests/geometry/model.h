// An independent model of each machine: the spindle turned by rotation
// matrices about the machine's own axes, with the true pi.
#pragma once

#include <cmath>

namespace model {

struct vec {
    double x, y, z;
};
struct mat {
    double m[3][3];
};

inline constexpr double PI = 3.14159265358979323846;
inline constexpr vec SPINDLE = {0, 0, 1};

inline vec apply(const mat &r, const vec &v)
{
    return {r.m[0][0] * v.x + r.m[0][1] * v.y + r.m[0][2] * v.z, r.m[1][0] * v.x + r.m[1][1] * v.y + r.m[1][2] * v.z,
            r.m[2][0] * v.x + r.m[2][1] * v.y + r.m[2][2] * v.z};
}

// Right-handed rotation by `degrees` about the unit axis u (Rodrigues).
inline mat about(vec u, double degrees)
{
    const double a = degrees * PI / 180, c = std::cos(a), s = std::sin(a), t = 1 - c;
    return {{{t * u.x * u.x + c, t * u.x * u.y - s * u.z, t * u.x * u.z + s * u.y},
             {t * u.x * u.y + s * u.z, t * u.y * u.y + c, t * u.y * u.z - s * u.x},
             {t * u.x * u.z - s * u.y, t * u.y * u.z + s * u.x, t * u.z * u.z + c}}};
}

inline const vec X = {1, 0, 0}, Y = {0, 1, 0}, Z = {0, 0, 1};
inline const double R = std::sqrt(0.5);
inline const vec INCLINED_HEAD = {0, R, R};   // B of the DMU-125P/200P head, 45 degrees between Y and Z
inline const vec INCLINED_TABLE = {0, -R, R}; // B of the DMU-50eV table, 45 degrees between -Y and Z

// The spindle direction in the part's frame, first angle applied first.
inline vec spindle(int scheme, double first, double second)
{
    switch (scheme) {
    case 1: return apply(about(Y, second), apply(about(X, first), SPINDLE));
    case 2: return apply(about(Z, second), apply(about(INCLINED_TABLE, -first), SPINDLE));
    case 3:
    case 7: return apply(about(Z, second), apply(about(X, first), SPINDLE));
    case 4: return apply(about(Z, second), apply(about(INCLINED_HEAD, first), SPINDLE));
    case 5: return apply(about(Z, second), apply(about(X, -first), SPINDLE));
    case 6:
    case 8: return apply(about(Z, second), apply(about(Y, first), SPINDLE));
    }
    return {NAN, NAN, NAN};
}

// The axis the second angle turns about, in the part's frame.
inline vec second_axis(int scheme)
{
    return scheme == 1 ? Y : Z;
}

} // namespace model
