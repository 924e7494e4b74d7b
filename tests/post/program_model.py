#!/usr/bin/env python3
"""The tests' own reading of a posted program, apart from the product's
reader: ISO G0/G1/G2/G3 with G17/G18/G19 and I J K, Heidenhain L, CC and
C DR+/DR-. Each feed block is sampled as the control runs it (the axes
linearly between its ends, the tip on the line under TCPM, the arc in its
plane), taken back to part coordinates through the tests' machine model
(post.py's, rotation matrices of the axes) unless under TCPM: every sample
of a circular block must lie within the tolerance of a CIRCLE arc of the
CL file, inside its span; every sample of a linear block, of the CL
file's feed path (its lines and arcs); a feed block after a rapid one
(the feed down after a retract) only at its end. Prints the counts of
blocks read and the largest distance. An ISO program must use standard
words only: one motion word a block, G43.4 only under TCPM, every feed
block under G93 with its F.
Usage: program_model.py MACHINE.toml CL PROGRAM iso|heidenhain tcp|no TOLERANCE [FACTOR [TOOL_LENGTH]]
FACTOR: the CL file's unit per the program's (25.4 for an inch program of
a CL file in mm); TOOL_LENGTH in the CL file's unit."""
import math
import os
import re
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "nc"))
from post import add, cross, dot, machine, scale, sub, transpose, apply, unit  # noqa: E402

machine_path, cl_path_name, program_path, dialect, tcp, tolerance = sys.argv[1:7]
factor = float(sys.argv[7]) if len(sys.argv) > 7 else 1.0
tool_length = float(sys.argv[8]) if len(sys.argv) > 8 else 0.0
tcp, tolerance = tcp == "tcp", float(tolerance)


def cl_path(path):
    """Each CIRCLE arc (start, end, centre, the counter-clockwise axis), and
    the feed path in order: ("line", start, end) and ("arc", arc)."""
    text = open(path).read().upper()
    host = False  # the host's files turn clockwise about the record's axis
    arcs, feed, last, circle, inch, rapid = [], [], None, None, None, False
    for line in text.splitlines():
        s = line.strip()
        if s.startswith("TOOL PATH") and last is None:
            host = True
        if s.startswith("UNITS/"):
            inch = "INCH" in s
        if s.startswith("RAPID"):
            rapid = True
        if s.startswith("CIRCLE/"):
            n = [float(v) for v in s.split("/", 1)[1].split(",")[:7]]
            circle = (n[0:3], unit(n[3:6]))
        elif s.startswith("GOTO/") or s.startswith("FROM/"):
            tip = [float(v) for v in s.split("/", 1)[1].split(",")[:3]]
            if last and not rapid and not s.startswith("FROM/"):
                if circle:
                    k = scale(circle[1], -1) if host else circle[1]
                    arcs.append((last, tip, circle[0], k))
                    feed.append(("arc", arcs[-1]))
                else:
                    feed.append(("line", last, tip))
            circle, last, rapid = None, tip, False
    return arcs, feed, bool(inch)


def segment_distance(q, a, b):
    d = sub(b, a)
    size = dot(d, d)
    t = 0.0 if size == 0 else max(0.0, min(1.0, dot(sub(q, a), d) / size))
    e = sub(q, add(a, scale(d, t)))
    return math.sqrt(dot(e, e))


def span_check(q, arc):
    """How far q lies from the arc, infinite where outside its span."""
    start, end, centre, k = arc
    d = sub(q, centre)
    h = dot(d, k)
    radial = sub(d, scale(k, h))
    r0 = sub(sub(start, centre), scale(k, dot(sub(start, centre), k)))
    radius = math.sqrt(dot(r0, r0))
    rho = math.sqrt(dot(radial, radial))
    u = scale(r0, 1 / radius)
    v = cross(k, u)
    e = sub(sub(end, centre), scale(k, dot(sub(end, centre), k)))
    full = math.atan2(dot(e, v), dot(e, u)) % (2 * math.pi) or 2 * math.pi
    at = math.atan2(dot(radial, v), dot(radial, u)) % (2 * math.pi)
    if at > full + 1e-9 and at < 2 * math.pi - 1e-9:
        return math.inf
    h0 = dot(sub(start, centre), k)
    return math.hypot(h - h0, rho - radius)


arcs, feed_path, inch = cl_path(cl_path_name)
m = machine(machine_path, inch, tool_length, False)
letters = ["X", "Y", "Z"] + m.letters
axes = {a: 0.0 for a in letters}
motion, plane, pole, count, worst = 0, 2, {}, 0, 0.0
lines_read, worst_line, along = 0, 0.0, 0  # along: the feed path's piece the program is at


def path_distance(p):
    """How far p lies from the feed path, near where the program is on it:
    the pieces a little behind and ahead, for a program follows the path."""
    global along
    best, best_at = math.inf, along
    for n in range(max(0, along - 2), min(len(feed_path), along + 24)):
        piece = feed_path[n]
        d = segment_distance(p, piece[1], piece[2]) if piece[0] == "line" else span_check(p, piece[1])
        if d < best:
            best, best_at = d, n
    along = best_at
    return best


def line_block(start_values, end_values, samples):
    """A linear feed block: its axes run linearly from start to end."""
    global lines_read, worst_line
    lines_read += 1
    for n in range(1 if samples else 4, 5):
        u = n / 4
        values = {a: start_values[a] + (end_values[a] - start_values[a]) * u for a in letters}
        worst_line = max(worst_line, path_distance(to_part(values)))


def to_part(values):
    """Part coordinates of the tip where the program's axes stand."""
    position = [values[a] * factor for a in "XYZ"]
    if tcp:
        return position
    angles = [values[m.letters[0]], values[m.letters[1]]]
    head, table = m.chains(angles)
    gauge = add(apply(head[0], scale(m.tool, -m.tool_length)), head[1])
    inside = add(position, gauge)
    return sub(apply(transpose(table[0]), sub(inside, table[1])), m.origin)


def arc_block(start, end, centre, clockwise, plane):
    """Samples of the programmed arc, in the program's coordinates."""
    a, b = [i for i in range(3) if i != plane]
    # Counter-clockwise seen from the plane's normal, + side: a toward b
    # for G17 (X, Y) and G19 (Y, Z); G18's Z toward X.
    if plane == 1:
        a, b = b, a
    s = [start[a] - centre[a], start[b] - centre[b]]
    e = [end[a] - centre[a], end[b] - centre[b]]
    t0, t1 = math.atan2(s[1], s[0]), math.atan2(e[1], e[0])
    sweep = (t1 - t0) % (2 * math.pi)
    if clockwise:
        sweep -= 2 * math.pi
    radius = math.hypot(*s)
    out = []
    for n in range(1, 16):
        t = t0 + sweep * n / 16
        q = list(start)
        q[a], q[b] = centre[a] + radius * math.cos(t), centre[b] + radius * math.sin(t)
        q[plane] = start[plane]
        out.append(q)
    return out


def judge(start_values, end_values, centre, clockwise, plane):
    global count, worst
    count += 1
    start = [start_values[a] for a in "XYZ"]
    end = [end_values[a] for a in "XYZ"]
    for q in arc_block(start, end, centre, clockwise, plane):
        values = dict(end_values)
        values.update(zip("XYZ", q))
        p = to_part(values)
        best = min((span_check(p, arc) for arc in arcs), default=math.inf)
        worst = max(worst, best)


after_feed = False  # the block before was a feed block: this one starts on the path
inverse_time, standard_faults = False, []
number = r"([-+]?[0-9]*\.?[0-9]*)"
for raw in open(program_path):
    line = re.sub(r"\(.*?\)", "", raw).strip().upper()
    if dialect == "iso":
        words = re.findall(r"([A-Z])" + number, line.replace(" ", ""))
        new, centre_offset = dict(axes), {}
        # Standard words only: one motion word a block, G43.4 only under
        # TCPM, and under G93 every feed block with its own F.
        unknown = set(letter for letter, _ in words) - set("GMTSFHOIJK" + "".join(letters))
        motions = [w for w in words if w[0] == "G" and w[1] and float(w[1]) in (0, 1, 2, 3)]
        codes = [float(v) for letter, v in words if letter == "G" and v]
        if unknown or len(motions) > 1 or (43.4 in codes and not tcp):
            standard_faults.append(raw.strip())
        if 93 in codes:
            inverse_time = True
        elif 94 in codes:
            inverse_time = False
        for letter, value in words:
            if letter == "G":
                g = float(value)
                if g in (0, 1, 2, 3):
                    motion = int(g)
                elif g in (17, 18, 19):
                    plane = {17: 2, 18: 1, 19: 0}[int(g)]
            elif letter in "IJK":
                centre_offset["IJK".index(letter)] = float(value)
        for word in re.findall(r"([A-Z]+)" + number, line.replace(" ", "")):
            if word[0] in letters:
                new[word[0]] = float(word[1])
        if inverse_time and motion != 0 and new != axes and "F" not in [letter for letter, _ in words]:
            standard_faults.append(raw.strip() + " (G93 without its F)")
        if motion in (2, 3) and new != axes:
            centre = [axes[a] + centre_offset.get(i, 0.0) for i, a in enumerate("XYZ")]
            judge(axes, new, centre, motion == 2, plane)
        elif motion == 1 and new != axes:
            line_block(axes, new, after_feed)
        if new != axes:
            after_feed = motion != 0
        axes = new
    else:
        body = line.split(" ", 1)[1] if " " in line else ""
        head = body.split(" ", 1)[0]
        values = dict(re.findall(r"(?<![A-Z])(" + "|".join(letters) + r")([-+][0-9]*\.?[0-9]*)", body))
        if head == "CC":
            pole = {a: float(v) for a, v in values.items()}
        elif head in ("L", "C"):
            new = dict(axes)
            new.update({a: float(v) for a, v in values.items()})
            rapid = "FMAX" in body.split()
            if head == "C":
                centre = [pole.get(a, axes[a]) for a in "XYZ"]
                judge(axes, new, centre, "DR-" in body, 2)
            elif not rapid and new != axes:
                line_block(axes, new, after_feed)
            if new != axes:
                after_feed = not rapid
            axes = new
print("%d circular blocks, %s off; %d linear feed blocks, %s off" % (count, "%.6f" % worst, lines_read,
                                                                   "%.6f" % worst_line))
for fault in standard_faults[:5]:
    print("not a standard block: " + fault)
sys.exit(0 if worst <= tolerance and worst_line <= tolerance and not standard_faults else 1)
