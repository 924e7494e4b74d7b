#!/usr/bin/env python3
"""Writes sample.cls: three operations of a five-axis program as a CAM
system writes them, for the DMU-125PA: a swarf cut once round a ring and on
past a full turn of C, a pass across the tool's vertical, and an undercut
tilted beyond the A travel."""
import math
import os

def axis(a, c):  # the DMU-125PA's A (head) and C (table), in degrees
    A, C = math.radians(a), math.radians(c)
    return math.sin(C) * math.sin(A), -math.cos(C) * math.sin(A), math.cos(A)

out = ["$$ sample five-axis program for toolaxis check", "MSYS/0.0000,0.0000,0.0000,1.0000000,0.0000000,0.0000000,0.0000000,1.0000000,0.0000000"]
def operation(name, moves):
    out.extend(["TOOL PATH/%s,TOOL,BALL_MILL_D8" % name, "TLDATA/MILL,8.0000,4.0000,60.0000,0.0000,0.0000",
                "LOADTL/1,IN,1,ADJUST,1", "SPINDL/RPM,14000.0,CLW", "PAINT/COLOR,186", "RAPID"])
    for n, (x, y, z, v) in enumerate(moves):
        out.append("GOTO/%.4f,%.4f,%.4f,%.7f,%.7f,%.7f" % (x, y, z, *v))
        if n == 0:
            out.extend(["PAINT/COLOR,211", "FEDRAT/MMPM,1500.0000"])
    out.append("END-OF-PATH")

# Round the ring: C from 0 to 420 degrees, A -35 with a small wobble.
ring = []
for n in range(1400):
    c = n * 0.3
    a = -35 + 3 * math.sin(math.radians(4 * c))
    ring.append((60 * math.cos(math.radians(c)), 60 * math.sin(math.radians(c)), -10 + 0.002 * n, axis(a, c)))
operation("SWARF_RING", ring)
# Across the vertical: the axis tips from 20 degrees one side to 20 the other.
across = []
for n in range(600):
    t = -20 + 40 * n / 599
    across.append((-30 + 0.1 * n, 5.0, 2.0, axis(t, 90)))
operation("ACROSS_TOP", across)
# An undercut reaching 125 degrees from the vertical.
under = []
for n in range(400):
    a = -100 - 30 * math.sin(math.pi * n / 399)
    under.append((40.0, -20 + 0.1 * n, -30.0, axis(a, 180)))
operation("UNDERCUT", under)
open(os.path.join(os.path.dirname(os.path.abspath(__file__)), "sample.cls"), "w").write("\n".join(out) + "\n")
