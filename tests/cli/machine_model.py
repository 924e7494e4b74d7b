#!/usr/bin/env python3
"""An independent model of a machine file: reads it with Python's own TOML
reader, turns the tool by rotation matrices about the axes in the order the
convention gives, and checks toolaxis's forward rows against it; then puts
the angles of toolaxis's inverse rows back through the model.
Usage: machine_model.py FILE.toml forward|inverse OUTPUT.csv"""
import csv
import math
import sys
import tomllib

def rotation(u, degrees):
    n = math.sqrt(sum(v * v for v in u))
    x, y, z = (v / n for v in u)
    a = math.radians(math.fmod(degrees, 360))
    c, s, t = math.cos(a), math.sin(a), 1 - math.cos(a)
    return [[t*x*x + c, t*x*y - s*z, t*x*z + s*y],
            [t*x*y + s*z, t*y*y + c, t*y*z - s*x],
            [t*x*z - s*y, t*y*z + s*x, t*z*z + c]]

def apply(m, v):
    return [sum(m[r][c] * v[c] for c in range(3)) for r in range(3)]

with open(sys.argv[1], "rb") as f:
    machine = tomllib.load(f)
axes = [machine["first"], machine["second"]]
tool = machine.get("tool", [0, 0, 1])
length = math.sqrt(sum(v * v for v in tool))
tool = [v / length for v in tool]
# The axis that turns the tool first: the head's; of two head axes the
# carried one; of two table axes the carrier.
sides = [a["on"] for a in axes]
carrier = {"first": 0, "second": 1}.get(machine.get("carrier"))
if sides[0] != sides[1]:
    first = 0 if sides[0] == "head" else 1
elif sides[0] == "head":
    first = 1 - carrier
else:
    first = carrier

def tool_axis(angles):
    w = apply(rotation(axes[first]["axis"], angles[first]), tool)
    return apply(rotation(axes[1 - first]["axis"], angles[1 - first]), w)

mode, worst, rows = sys.argv[2], 0.0, 0
with open(sys.argv[3]) as f:
    reader = csv.reader(f)
    next(reader)
    for row in reader:
        if row[-1] in ("error", "unreachable"):
            continue
        if mode == "forward":
            angles, axis = [float(row[0]), float(row[1])], [float(v) for v in row[2:5]]
        else:
            axis, angles = [float(v) for v in row[0:3]], [float(row[3]), float(row[4])]
            n = math.sqrt(sum(v * v for v in axis))
            axis = [v / n for v in axis]
        got = tool_axis(angles)
        worst = max(worst, max(abs(g - a) for g, a in zip(got, axis)))
        rows += 1
print("%s: %d %s rows, worst component off by %.2g" % (sys.argv[1], rows, mode, worst))
sys.exit(0 if rows > 0 and worst < 1e-12 else 1)
