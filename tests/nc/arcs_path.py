#!/usr/bin/env python3
"""A CL file of six rounds of tilted axes, moves along the axis in force, a
rapid move and a half circle: 48 moves, 42 of them feed moves; and the same
path with points inside its segments, for post.py to write a program of
102 blocks, 96 of them feed blocks, that verify must find on the path.
Usage: arcs_path.py OUT.cls DENSE.cls"""
import math
import sys

def unit(v):
    n = math.sqrt(sum(x * x for x in v))
    return [x / n for x in v]

def goto(p, axis=None):
    return "GOTO/%.4f,%.4f,%.4f" % tuple(p) + (",%.7f,%.7f,%.7f" % tuple(unit(axis)) if axis else "")

cl, dense = ["TOOL PATH/ARCS,TOOL,BALL"], ["TOOL PATH/ARCS,TOOL,BALL"]
for r in range(6):
    y = 40 * r
    first, second = [0.2, 0.1, 0.97], [0.1, 0.3 - 0.05 * r, 0.95]
    cl += [goto([0, y, 10], first), goto([10, y, 10]), goto([20, y, 10]), "RAPID", goto([20, y, 30]),
           goto([30, y + 5, 10], second), goto([40, y + 5, 10]),
           "CIRCLE/40,%d,10,0,0,-1,10,0.01,0.5,10,0" % (y + 15), goto([40, y + 25, 10]), goto([30, y + 25, 10])]
    dense += [goto([0, y, 10], first), goto([5, y, 10]), goto([10, y, 10]), goto([15, y, 10]), goto([20, y, 10]),
              "RAPID", goto([20, y, 30]), goto([30, y + 5, 10], second), goto([35, y + 5, 10]), goto([40, y + 5, 10])]
    # The half circle about (40, y + 15), counterclockwise about +Z from (40, y + 5): the host's
    # CL files (with a TOOL PATH record) turn clockwise about the record's axis, here -Z.
    for d in range(1, 7):
        phi = math.pi * d / 6
        dense.append(goto([40 + 10 * math.sin(phi), y + 15 - 10 * math.cos(phi), 10]))
    dense += [goto([35, y + 25, 10]), goto([30, y + 25, 10])]
for path, lines in ((sys.argv[1], cl), (sys.argv[2], dense)):
    with open(path, "w") as f:
        f.write("\n".join(lines + ["END-OF-PATH"]) + "\n")
