#!/usr/bin/env python3
"""A reference post-processor for the tests: writes an NC program from a CL
file for a machine file, through a model of its own: rotation matrices of
the physical chain (head axes carry the spindle, table axes the part, each
about its point), and the angles from the cone each axis sweeps. It can
write the program right, changed in ways that are no fault, or with one
fault of a kind posts make.
Usage: post.py MACHINE.toml CLFILE [--dialect iso|heidenhain] [--tcp]
       [--incremental] [--inch] [--decimals N] [--tool-length L]
       [--other-branch] [--unwind] [--retract]
       [--fault sign|centre|tool|drop|swap|angle|inch-as-mm]"""
import argparse
import math
import sys
import tomllib

def unit(v):
    n = math.sqrt(sum(x * x for x in v))
    return [x / n for x in v]

def dot(a, b):
    return sum(x * y for x, y in zip(a, b))

def cross(a, b):
    return [a[1]*b[2] - a[2]*b[1], a[2]*b[0] - a[0]*b[2], a[0]*b[1] - a[1]*b[0]]

def add(a, b): return [x + y for x, y in zip(a, b)]
def sub(a, b): return [x - y for x, y in zip(a, b)]
def scale(a, f): return [x * f for x in a]

def rotation(u, degrees):
    x, y, z = unit(u)
    a = math.radians(degrees)
    c, s, t = math.cos(a), math.sin(a), 1 - math.cos(a)
    return [[t*x*x + c, t*x*y - s*z, t*x*z + s*y],
            [t*x*y + s*z, t*y*y + c, t*y*z - s*x],
            [t*x*z - s*y, t*y*z + s*x, t*z*z + c]]

def apply(m, v):
    return [dot(m[r], v) for r in range(3)]

def transpose(m):
    return [[m[c][r] for c in range(3)] for r in range(3)]

def product(a, b):
    return [[sum(a[r][k] * b[k][c] for k in range(3)) for c in range(3)] for r in range(3)]

# A rigid motion as (rotation, translation): x -> R x + t.
def turn_about(u, p, degrees):
    r = rotation(u, degrees)
    return (r, sub(p, apply(r, p)))

def compose(a, b):
    return (product(a[0], b[0]), add(apply(a[0], b[1]), a[1]))

def move(m, v):
    return add(apply(m[0], v), m[1])

IDENTITY = ([[1, 0, 0], [0, 1, 0], [0, 0, 1]], [0, 0, 0])

class machine:
    def __init__(self, path, inch, tool_length, centre_left_out):
        with open(path, "rb") as f:
            t = tomllib.load(f)
        self.axes = [t["first"], t["second"]]
        self.letters = [a["letter"] for a in self.axes]
        self.tool = unit(t.get("tool", [0, 0, 1]))
        factor = 1
        if (t.get("units", "mm") == "inch") != inch:
            factor = 1 / 25.4 if inch else 25.4
        zero = centre_left_out
        self.points = [[0, 0, 0] if zero else scale(a.get("point", [0, 0, 0]), factor) for a in self.axes]
        self.origin = [0, 0, 0] if zero else scale(t.get("origin", [0, 0, 0]), factor)
        self.tool_length = tool_length
        self.travel = [a.get("travel") for a in self.axes]
        carrier = {"first": 0, "second": 1}.get(t.get("carrier"))
        sides = [a["on"] for a in self.axes]
        # Nearer the frame first, on each side.
        self.heads = [f for f in (carrier, 1 - carrier if carrier is not None else None, 0, 1)
                      if f is not None and sides[f] == "head"]
        self.heads = list(dict.fromkeys(self.heads))
        self.tables = list(dict.fromkeys(f for f in (carrier, 0, 1) if f is not None and sides[f] == "table"))
        # The axis that turns the tool first, and the other.
        if sides[0] != sides[1]:
            self.y = 0 if sides[0] == "head" else 1
        elif sides[0] == "head":
            self.y = 1 - carrier
        else:
            self.y = carrier
        self.x = 1 - self.y

    def chains(self, angles):
        head, table = IDENTITY, IDENTITY
        for f in self.heads:
            head = compose(head, turn_about(self.axes[f]["axis"], self.points[f], angles[f]))
        for f in self.tables:
            table = compose(table, turn_about(self.axes[f]["axis"], self.points[f], -angles[f]))
        return head, table

    def direction(self, angles):
        head, table = self.chains(angles)
        return apply(transpose(table[0]), apply(head[0], self.tool))

    def position(self, tip, angles):
        """The machine position that puts the tip at `tip` (part coordinates)."""
        head, table = self.chains(angles)
        tip_from_gauge = move(head, scale(self.tool, -self.tool_length))
        return sub(move(table, add(tip, self.origin)), tip_from_gauge)

    def branches(self, d):
        """Both pairs of angles that point the tool along d, or none."""
        x, y, t = unit(self.axes[self.x]["axis"]), unit(self.axes[self.y]["axis"]), self.tool
        a = dot(x, y) * dot(y, t)
        b = dot(x, sub(t, scale(y, dot(y, t))))
        c = dot(x, cross(y, t))
        r = math.hypot(b, c)
        if r < 1e-12:
            return []
        cosine = (dot(x, d) - a) / r
        if abs(cosine) > 1 + 1e-12:
            return []
        spread = math.degrees(math.acos(max(-1, min(1, cosine))))
        phi = math.degrees(math.atan2(c, b))
        out = []
        for ay in (phi + spread, phi - spread):
            w = apply(rotation(y, ay), t)
            wp, dp = sub(w, scale(x, dot(x, w))), sub(d, scale(x, dot(x, d)))
            ax = math.degrees(math.atan2(dot(x, cross(wp, dp)), dot(wp, dp))) if math.sqrt(dot(wp, wp)) > 1e-9 else 0.0
            pair = [0.0, 0.0]
            pair[self.y], pair[self.x] = ay, ax
            out.append(pair)
        return out

    def nearest(self, pair, previous, limited=True):
        """The turns of each angle nearest the pose before, inside the travel."""
        out = []
        for f in range(2):
            v = pair[f] + 360 * round((previous[f] - pair[f]) / 360)
            travel = self.travel[f]
            if travel and limited:
                for shift in (0, 360, -360, 720, -720):
                    if travel[0] - 1e-9 <= v + shift <= travel[1] + 1e-9:
                        v += shift
                        break
                else:
                    return None
            out.append(v)
        return out

def read_cl(path):
    moves, rapid, axis, units_inch = [], False, [0, 0, 1], None
    for number, line in enumerate(open(path), 1):
        s = line.strip().upper()
        if s.startswith("RAPID"):
            rapid = True
        elif s.startswith("UNITS/"):
            units_inch = "INCH" in s
        elif s.startswith("GOTO/") or s.startswith("FROM/"):
            n = [float(v) for v in s.split("/", 1)[1].split(",")]
            if len(n) >= 6:
                axis = unit(n[3:6])
            moves.append({"line": number, "tip": n[:3], "axis": axis, "rapid": rapid or s.startswith("FROM")})
            rapid = False
        elif s.startswith("PAINT") or s.startswith("$$") or not s:
            pass
        elif s.startswith("TOOL PATH") and moves:
            moves.append({"operation": True})
    return moves, units_inch

def main():
    p = argparse.ArgumentParser()
    p.add_argument("machine"), p.add_argument("cl")
    p.add_argument("--dialect", default="iso")
    p.add_argument("--tcp", action="store_true")
    p.add_argument("--incremental", action="store_true")
    p.add_argument("--inch", action="store_true", help="the CL file is in inch")
    p.add_argument("--decimals", type=int, default=6)
    p.add_argument("--tool-length", type=float, default=0)
    p.add_argument("--other-branch", action="store_true")
    p.add_argument("--unwind", action="store_true")
    p.add_argument("--retract", action="store_true")
    p.add_argument("--fault", default="")
    o = p.parse_args()
    length = o.tool_length + (10 if o.fault == "tool" else 0)
    m = machine(o.machine, o.inch, length, o.fault == "centre")
    moves, _ = read_cl(o.cl)
    blocks, previous, feeds = [], [0.0, 0.0], 0
    for mv in moves:
        if "operation" in mv:
            if o.retract and blocks:
                blocks.append({"rapid": True, "retract": True})
            continue
        pairs = [q for q in (m.nearest(b, previous) for b in m.branches(mv["axis"])) if q]
        if not pairs: # outside the travel: as near as it goes, as a post writes it
            pairs = [m.nearest(b, previous, False) for b in m.branches(mv["axis"])]
        if not pairs:
            sys.exit("post.py: line %d cannot be reached" % mv["line"])
        pairs.sort(key=lambda q: max(abs(q[0] - previous[0]), abs(q[1] - previous[1])))
        angles = pairs[-1] if o.other_branch and len(pairs) > 1 else pairs[0]
        d = m.direction(angles)
        assert max(abs(u - v) for u, v in zip(d, mv["axis"])) < 1e-9, (mv["line"], d, mv["axis"])
        if o.unwind and mv["rapid"] and not m.travel[1] and blocks:
            angles = [angles[0], angles[1] + 360]
        previous = angles
        xyz = mv["tip"] if o.tcp else m.position(mv["tip"], angles)
        written = list(angles)
        if o.fault == "sign":
            written[1] = -written[1]
        if not mv["rapid"]:
            feeds += 1
            if o.fault == "angle" and feeds == 5:
                written[0] += 1
        blocks.append({"rapid": mv["rapid"], "xyz": xyz, "angles": written, "feed": feeds})
    if o.fault == "drop":
        blocks = [b for b in blocks if b.get("feed") != 6 or b["rapid"]]
    if o.fault == "swap":
        at = next(n for n, b in enumerate(blocks) if b.get("feed") == 6 and not b["rapid"])
        blocks[at], blocks[at + 1] = blocks[at + 1], blocks[at]
    inch_written = o.inch != (o.fault == "inch-as-mm")
    write(o, m, blocks, inch_written)

def write(o, m, blocks, inch):
    f = "%%.%df" % o.decimals
    out = sys.stdout.write
    last = None
    if o.dialect == "heidenhain":
        out("0 BEGIN PGM POSTED %s\n" % ("INCH" if inch else "MM"))
        out("1 TOOL CALL 1 Z S12000\n")
        if o.tcp:
            out("2 FUNCTION TCPM F TCP AXIS POS PATHCTRL AXIS\n")
        n = 3
        for b in blocks:
            if b.get("retract"):
                out("%d L Z+%s R0 FMAX ; retract\n" % (n, f % (last[2] + 50)) if last else "")
                n += 1
                continue
            words = []
            values = b["xyz"] + b["angles"]
            for letter, v, k in zip(["X", "Y", "Z"] + m.letters, values, range(5)):
                if o.incremental and last is not None:
                    words.append("I%s%s" % (letter, ("%+" + f[1:]) % (v - last[k])))
                else:
                    words.append("%s%s" % (letter, ("%+" + f[1:]) % v))
            last = values
            out("%d L %s R0 %s\n" % (n, " ".join(words), "FMAX" if b["rapid"] else "F1500"))
            n += 1
        if o.tcp:
            out("%d FUNCTION RESET TCPM\n" % n)
            n += 1
        out("%d END PGM POSTED %s\n" % (n, "INCH" if inch else "MM"))
        return
    out("%\nO1234 (POSTED BY THE TESTS)\n")
    out("N10 %s G90 G17 G40\n" % ("G20" if inch else "G21"))
    out("N20 T1 M6 ; tool change\n")
    if o.tcp:
        out("N30 G43.4 H1\n")
    n = 40
    mode = None
    for b in blocks:
        if b.get("retract"):
            if last:
                out("N%d G0 Z%s (retract)\n" % (n, f % 50 if o.incremental else f % (last[2] + 50)))
                out("N%d Z%s\n" % (n + 10, f % -50 if o.incremental else f % last[2]))
                n += 20
            continue
        values = b["xyz"] + b["angles"]
        g = "G0" if b["rapid"] else "G1"
        words = [] if g == mode else [g]
        mode = g
        for letter, v, k in zip(["X", "Y", "Z"] + m.letters, values, range(5)):
            words.append(letter + f % ((v - last[k]) if o.incremental and last else v))
        out("N%d %s%s\n" % (n, " ".join(words), "" if b["rapid"] else " F1500"))
        if o.incremental and last is None:
            out("G91\n")
        last = values
        n += 10
    out("N%d G49\nM30\n%%\n" % n if o.tcp else "N%d M30\n%%\n" % n)

if __name__ == "__main__":
    main()
