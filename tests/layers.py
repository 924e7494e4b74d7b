#!/usr/bin/env python3
"""Whether every #include "room/file.h" under SRC points down the ladder:
a room may include its own files and those of the rooms below it, never
one above (docs/design.md draws it). Usage: layers.py SRC, or
layers.py --self-test, which shows an upward include and a circle refused."""
import os
import re
import sys
import tempfile

# Top to bottom.
LADDER = [
    "cli",
    "post",
    "verify",
    "path",
    "programs",
    "machines",
    "host",
    "dialog",
    "host/calls",
    "geometry",
    "base",
]

INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)


def faults(src):
    found = []
    for folder, _, names in os.walk(src):
        for name in sorted(names):
            if not name.endswith((".h", ".cpp")):
                continue
            path = os.path.join(folder, name)
            room = os.path.relpath(folder, src).replace(os.sep, "/")
            shown = os.path.relpath(path, src)
            if room not in LADDER:
                found.append(f"{shown}: room '{room}' is not on the ladder")
                continue
            with open(path, encoding="utf-8") as f:
                text = f.read()
            for number, line in enumerate(text.splitlines(), 1):
                m = INCLUDE.match(line)
                if not m:
                    continue
                target = os.path.dirname(m.group(1))
                if target not in LADDER:
                    found.append(f"{shown}:{number}: includes {m.group(1)}, of no room on the ladder")
                elif LADDER.index(target) < LADDER.index(room):
                    found.append(f"{shown}:{number}: {room} includes {m.group(1)}, a room above it")
    return found


def self_test():
    with tempfile.TemporaryDirectory() as src:
        def write(path, text):
            os.makedirs(os.path.dirname(os.path.join(src, path)), exist_ok=True)
            with open(os.path.join(src, path), "w", encoding="utf-8") as f:
                f.write(text)
        write("base/a.h", "#pragma once\n")
        write("path/b.h", '#include "base/a.h"\n#include "path/c.h"\n')
        write("path/c.h", "#pragma once\n")
        if faults(src):
            return "a downward include was refused"
        write("programs/d.h", '#include <cstdio>\n#include "path/b.h"\n')
        if faults(src) != ["programs/d.h:2: programs includes path/b.h, a room above it"]:
            return "an upward include was not refused"
        os.remove(os.path.join(src, "programs/d.h"))
        write("base/e.cpp", '#include "geometry/x.h"\n')
        write("geometry/x.h", '#include "base/e.h"\n')
        if len(faults(src)) != 1:
            return "one side of a circle was not refused"
        write("odd/f.h", "")
        if not any("not on the ladder" in f for f in faults(src)):
            return "a room off the ladder was not refused"
    return None


if __name__ == "__main__":
    if sys.argv[1:] == ["--self-test"]:
        fault = self_test()
        if fault:
            print(fault, file=sys.stderr)
        sys.exit(1 if fault else 0)
    problems = faults(sys.argv[1])
    for p in problems:
        print(p, file=sys.stderr)
    sys.exit(1 if problems else 0)
