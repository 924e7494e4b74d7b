// The keys of a machine file, which its reader and its writer share.
#pragma once

inline const char *const TOP_KEYS[] = {"id",     "name",  "tool",   "carrier", "units",
                                       "origin", "first", "second", "linear",  "post"};
inline const char *const AXIS_KEYS[] = {"letter", "on", "axis", "travel", "point", "speed"};
inline const char *const LINEAR_KEYS[] = {"x", "y", "z"};
inline const char *const LINEAR_TABLE_KEYS[] = {"x", "y", "z", "speed"};
inline const char *const FIELD_NAMES[2] = {"first", "second"};
inline const char *const POST_KEYS[] = {"dialect", "tcp",     "tool_length", "tolerance", "angle_tolerance", "decimals",
                                        "feed",    "retract", "program",     "start",     "tool_change",     "end"};
// What a [post] template line may ask to be filled in.
inline const char *const TEMPLATE_FIELDS[] = {"{program}", "{tool}", "{rpm}", "{unit}"};
