#!/usr/bin/env python3
"""Writes the seed corpus: a few whole runs in the fuzzer's input layout."""
import os
import struct
import sys

def run(flags=0, init=0, term=0, message=b"", release=b"", menu=(), values=()):
    out = struct.pack("<Bii", flags, init, term) + struct.pack("<B", len(message)) + message
    kind = flags >> 2 & 3
    if kind == 2:
        out += release[:1] or b"x"
    elif kind == 3:
        out += struct.pack("<H", len(release)) + release
    out += struct.pack("<B", len(menu)) + b"".join(struct.pack("<i", m) for m in menu)
    out += struct.pack("<B", len(values))
    for answer, edit, *numbers in values:
        out += struct.pack("<iB" + "d" * len(numbers), answer, edit, *numbers)
    return out

nan, inf = float("nan"), float("inf")
SEEDS = {
    "typical": run(menu=(7, 2), values=((4, 1, -30, 90), (2, 0, 0, 0))),
    "every_entry": run(menu=tuple(range(5, 14)) + (2,), values=tuple((4, 1, 1, 2) for _ in range(9))),
    "init_fails_unterminated": run(flags=1, init=7, message=b"m" * 136),
    "odd_values": run(flags=2 << 2, release=b"r", menu=(13, 5, 2),
                      values=((4, 1, nan, inf), (3, 0, 0, 0), (2, 0, 0, 0), (4, 1, 1e300, -0.0), (1, 0, 0, 0))),
    "inverse_typical": run(flags=1 << 4, menu=(7, 6, 2),
                           values=((4, 1, -0.5, 0, 0.866), (4, 1, 0, 0, 0), (2, 0, 0, 0, 0), (4, 1, 0.5, 0, -0.5))),
    "inverse_odd_values": run(flags=1 << 4, menu=(13, 5, 2),
                              values=((4, 1, nan, inf, 1), (3, 0, 0, 0, 0), (4, 1, 1e300, 5e-324, -0.0), (1, 0, 0, 0, 0))),
    "terminate_fails_odd_release": run(flags=2 | 3 << 2, term=9, release=b"%s%n\xff\x00tail", menu=(0, 3, 19)),
}
folder = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "corpus")
os.makedirs(folder, exist_ok=True)
for name, data in SEEDS.items():
    with open(os.path.join(folder, name), "wb") as f:
        f.write(data)
