#!/usr/bin/env python3
"""Puts each CSV row's angles back through a rotation model of the machine
(true pi, rotation matrices about the machine's own axes) and checks that
they give the row's tool axis. Usage: model.py SCHEME FILE.csv"""
import csv
import math
import sys

def rotation(u, degrees):
    a = math.radians(degrees)
    c, s, t = math.cos(a), math.sin(a), 1 - math.cos(a)
    x, y, z = u
    return [[t*x*x + c, t*x*y - s*z, t*x*z + s*y],
            [t*x*y + s*z, t*y*y + c, t*y*z - s*x],
            [t*x*z - s*y, t*y*z + s*x, t*z*z + c]]

def apply(m, v):
    return [sum(m[r][c] * v[c] for c in range(3)) for r in range(3)]

X, Y, Z, R = (1, 0, 0), (0, 1, 0), (0, 0, 1), math.sqrt(0.5)

def spindle(scheme, first, second):
    up = [0, 0, 1]
    if scheme == 1:
        return apply(rotation(Y, second), apply(rotation(X, first), up))
    if scheme == 2:
        return apply(rotation(Z, second), apply(rotation((0, -R, R), -first), up))
    if scheme in (3, 7):
        return apply(rotation(Z, second), apply(rotation(X, first), up))
    if scheme == 4:
        return apply(rotation(Z, second), apply(rotation((0, R, R), first), up))
    if scheme == 5:
        return apply(rotation(Z, second), apply(rotation(X, -first), up))
    return apply(rotation(Z, second), apply(rotation(Y, first), up))

scheme, rows, worst = int(sys.argv[1]), 0, 0.0
with open(sys.argv[2]) as f:
    reader = csv.reader(f)
    header = next(reader)
    for row in reader:
        if row[9] in ("error", "unreachable"):
            continue
        axis = [float(v) for v in row[4:7]]
        length = math.sqrt(sum(v * v for v in axis))
        got = spindle(scheme, float(row[7]), float(row[8]))
        worst = max(worst, max(abs(g - a / length) for g, a in zip(got, axis)))
        rows += 1
print("%d rows, worst component off by %.2g" % (rows, worst))
sys.exit(0 if worst < 1e-6 else 1)
