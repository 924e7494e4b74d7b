// Must not compile: a format's own text must leave the line room.
#include "base/line_format.h"

constexpr line_format FORMAT = "\n a label far too long for any listing line, one that runs on and on: %.3f ";
