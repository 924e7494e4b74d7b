// The keys of a machine file, which its reader and its writer share.
#pragma once

inline const char *const TOP_KEYS[] = {"id", "name", "tool", "carrier", "units", "origin", "first", "second", "linear"};
inline const char *const AXIS_KEYS[] = {"letter", "on", "axis", "travel", "point"};
inline const char *const LINEAR_KEYS[] = {"x", "y", "z"};
inline const char *const FIELD_NAMES[2] = {"first", "second"};
