// Must not compile: a line format holds exactly one conversion.
#include "base/line_format.h"

constexpr line_format FORMAT = "\n A= %.3f %.3f ";
