#!/usr/bin/env python3
"""Whether two outputs are the same but for the last digits of numbers
printed at full precision, which the platforms' sin, cos and atan2 round
differently: within 1e-13 relative or 1e-15 absolute; all else exactly.
Usage: same_text.py EXPECTED ACTUAL"""
import re
import sys

NUMBER = re.compile(r"-?\d+(?:\.\d+)?(?:e[-+]?\d+)?")

def parts(text):
    return NUMBER.split(text), [float(n) for n in NUMBER.findall(text)]

(words_a, numbers_a), (words_b, numbers_b) = parts(sys.argv[1]), parts(sys.argv[2])
same = words_a == words_b and len(numbers_a) == len(numbers_b) and all(
    abs(a - b) <= max(1e-15, 1e-13 * max(abs(a), abs(b))) for a, b in zip(numbers_a, numbers_b))
sys.exit(0 if same else 1)
