#!/usr/bin/env bash
# toolaxis verify against a reference post of the tests' own (post.py, an
# independent model of the machine): the programs it writes pass, in both
# dialects, with and without TCPM, absolute and incremental, mm and inch,
# and changed in ways that are no fault; each fault a post makes is found.
set -uo pipefail
toolaxis=$1
here=$(cd "$(dirname "$0")" && pwd)
root=$here/../..
post=$here/post.py
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL $*"; failures=$((failures + 1)); }

sample=$root/examples/sample.cls
# The sample in inch: every coordinate over 25.4, a UNITS record first.
python3 - "$sample" >"$work/inch.cls" <<'PY'
import sys
print("UNITS/INCHES")
for line in open(sys.argv[1]):
    if line.startswith("GOTO/"):
        n = line[5:].split(",")
        line = "GOTO/" + ",".join(["%.6f" % (float(v) / 25.4) for v in n[:3]] + [v.strip() for v in n[3:]]) + "\n"
    elif line.startswith("FEDRAT/"):
        continue
    sys.stdout.write(line)
PY

# verify NAME STATUS MACHINE CL [post options] -- [verify options]
verify() {
  local name=$1 status=$2 machine=$3 cl=$4
  shift 4
  local post_options=() verify_options=()
  while [ $# -gt 0 ] && [ "$1" != -- ]; do post_options+=("$1"); shift; done
  [ $# -gt 0 ] && shift
  verify_options=("$@")
  if ! python3 "$post" "$machine" "$cl" "${post_options[@]}" >"$work/posted.nc" 2>"$work/post.err"; then
    fail "$name: the post failed: $(cat "$work/post.err")"
    return
  fi
  "$toolaxis" verify -m "$machine" "${verify_options[@]}" "$cl" "$work/posted.nc" >"$work/out" 2>"$work/err"
  local got=$?
  [ "$got" = "$status" ] || { fail "$name: status $got, expected $status"; sed 's/^/    /' "$work/out" "$work/err"; return; }
  echo "ok   $name"
}
has() { grep -qF -- "$2" "$work/out" || { fail "$1: no line '$2' in"; sed 's/^/    /' "$work/out"; }; }

machines=$root/examples/machines
pivot=$here/../cli/machines/pivot-head.toml
for machine in "$machines/trunnion-ac.toml" "$machines/head-b-table-c.toml" "$machines/trunnion-bc.toml" "$pivot"; do
  m=$(basename "$machine" .toml)
  length=0
  [ "$m" = pivot-head ] && length=120
  verify "$m: ISO" 0 "$machine" "$sample" --tool-length $length -- --tool-length $length
  has "$m: ISO" "verdict    the program follows the toolpath"
  has "$m: ISO" "checked    2397 feed blocks; 2397 of 2397 CL feed moves reached"
  verify "$m: Heidenhain" 0 "$machine" "$sample" --dialect heidenhain --tool-length $length -- --tool-length $length
  verify "$m: ISO, TCPM, incremental" 0 "$machine" "$sample" --tcp --incremental -- --tool-length $length
  verify "$m: Heidenhain, TCPM, incremental" 0 "$machine" "$sample" --dialect heidenhain --tcp --incremental -- --tool-length $length
  verify "$m: inch" 0 "$machine" "$work/inch.cls" --inch --tool-length $(python3 -c "print($length / 25.4)") -- \
    --tool-length $(python3 -c "print($length / 25.4)")
  verify "$m: 3 decimals against 0.01" 0 "$machine" "$sample" --decimals 3 --tool-length $length -- --tool-length $length
  verify "$m: the other branch" 0 "$machine" "$sample" --other-branch --tool-length $length -- --tool-length $length
  verify "$m: an unwind on a rapid block, a retract and return" 0 "$machine" "$sample" --unwind --retract \
    --tool-length $length -- --tool-length $length
done

# Each fault on a fixture of its own; the counts as the faults make them.
ac=$machines/trunnion-ac.toml
verify "C's sign turned" 1 "$ac" "$sample" --fault sign
has "C's sign turned" "verdict    4794 faults"
verify "the rotation centre left out" 1 "$ac" "$sample" --fault centre
has "centre" "faults     off the path 2397, axis off 0, move not reached 2397, out of order 0"
verify "a tool 10 mm long" 1 "$machines/head-b-table-c.toml" "$sample" --fault tool
has "tool" "faults     off the path 2397, axis off 0, move not reached 2397, out of order 0"
has "tool" "  off the path      $work/posted.nc:6  "
verify "a block dropped" 1 "$ac" "$sample" --fault drop
# The sixth feed move, CL line 17, dropped: the block after it is line 11.
has "drop" "  move not reached  $work/posted.nc:11  $sample:17"
has "drop" "faults     off the path 0, axis off 0, move not reached 1, out of order 0"
verify "two blocks swapped" 1 "$ac" "$sample" --fault swap
has "swap" "faults     off the path 0, axis off 0, move not reached 1, out of order 1"
has "swap" "  move not reached  $work/posted.nc:11  $sample:17"
has "swap" "  out of order      $work/posted.nc:12  $sample:17"
verify "an angle a degree off" 1 "$ac" "$sample" --fault angle
has "angle" "faults     off the path 0, axis off 1, move not reached 1, out of order 0"
verify "inch numbers read as mm" 1 "$ac" "$work/inch.cls" --inch --fault inch-as-mm
has "inch as mm" "move not reached 2397"

# A point just past a long move lies within the tolerance of that move's
# line too: the block is the point's, and the point is reached.
tilting=$here/../cli/machines/tilting-table.toml
printf 'GOTO/0,80,0,0,0,1\nGOTO/0.01,0,0\nGOTO/0.019,0.003,0\nGOTO/0.028,0.006,0\n' >"$work/long.cls"
printf 'G21\nG1 X0 Y80 Z0 A0 C0\nX0.01 Y0\nX0.019 Y0.003\nX0.028 Y0.006\n' >"$work/long.nc"
"$toolaxis" verify -m "$tilting" "$work/long.cls" "$work/long.nc" >"$work/out" 2>"$work/err"
[ $? = 0 ] && echo "ok   a point just past a long move" || { fail "a point just past a long move"; cat "$work/out"; }
has "long move" "checked    4 feed blocks; 4 of 4 CL feed moves reached"

# Axes either side of the angle tolerance: a tenth of a millionth of a
# degree over is off, as far under is not.
printf 'GOTO/0,0,0,0,0,1\nGOTO/1,0,0,0,0,1\nGOTO/2,0,0,0,0,1\nGOTO/3,0,0,0,0,1\nGOTO/4,0,0,0,0,1\n' >"$work/tilts.cls"
printf 'G21\nG1 X0 Y0 Z0 A0 C0\nX1 A0.3\nX2 A-0.4999999\nX3 A0.5000001\nX4 A-0.4995\n' >"$work/tilts.nc"
"$toolaxis" verify -m "$tilting" --angle-tolerance 0.5 "$work/tilts.cls" "$work/tilts.nc" >"$work/out" 2>"$work/err"
[ $? = 1 ] && echo "ok   axes either side of the angle tolerance" || fail "axes either side of the angle tolerance"
has "tilts" "  axis off          $work/tilts.nc:5  $work/tilts.cls:4  distance 0.0000, angle 0.5000"
has "tilts" "faults     off the path 0, axis off 1, move not reached 1, out of order 0"

# The axis turns 10 degrees along a move: a tenth of the way along it is
# a degree turned: a block there with the axis of the move's end is off, as
# is one nine tenths along with the axis of its start.
printf 'GOTO/0,0,0,0,0,1\nGOTO/10,0,0,0,-0.1736482,0.9848078\n' >"$work/turning.cls"
printf 'G21\nG1 X0 Y0 Z0 A0 C0\nX1 A10\nX9 A0\nX10 A10\n' >"$work/turning.nc"
"$toolaxis" verify -m "$tilting" "$work/turning.cls" "$work/turning.nc" >"$work/out" 2>"$work/err"
[ $? = 1 ] && echo "ok   the axis between a move's ends" || fail "the axis between a move's ends"
has "turning" "  axis off          $work/turning.nc:3  $work/turning.cls:1  distance 0.0000, angle 9.0000"
has "turning" "  axis off          $work/turning.nc:4  $work/turning.cls:2  distance 0.0000, angle 9.0000"
has "turning" "checked    4 feed blocks; 2 of 2 CL feed moves reached"

# Paths that come back on themselves, the axis turning where the tip
# stands: each block on its own pass, in order.
# case_of NAME STATUS CL NC (printf formats, a record or block a line)
case_of() {
  # shellcheck disable=SC2059
  printf "$3" >"$work/case.cls"
  # shellcheck disable=SC2059
  printf "$4" >"$work/case.nc"
  "$toolaxis" verify -m "$tilting" "$work/case.cls" "$work/case.nc" >"$work/out" 2>"$work/err"
  local got=$?
  [ "$got" = "$2" ] && echo "ok   $1" || fail "$1: status $got: $(grep -E '^  ' "$work/out")"
}
a10=0,-0.1736482,0.9848078
# A turn about a tip that stands: a block half way round is on the path.
case_of "a turn about a tip that stands" 0 "GOTO/0,0,0,0,0,1\nGOTO/0,0,0,$a10\nGOTO/1,0,0\n" \
  'G21\nG1 X0 Y0 Z0 A0 C0\nA5\nA10\nX1\n'
# A whole circle, the axis turning round it: a block at its end with the
# end's axis is on the path, though the circle's start is there too.
case_of "a whole circle's end" 0 "GOTO/10,0,0,0,0,1\nCIRCLE/0,0,0,0,0,1,10\nGOTO/10,0,0,$a10\n" \
  'G21\nG1 X10 Y0 Z0 A0 C0\nG3 X10 Y0 I-10 J0 A10\n'
# A pass cut twice, a rapid move back between: the second pass's block is
# the second pass's; a program that cuts it once misses the second.
twice='RAPID\nGOTO/0,0,0,0,0,1\nGOTO/10,0,0\nRAPID\nGOTO/0,0,0\nGOTO/10,0,0\n'
case_of "a pass cut twice" 0 "$twice" 'G21\nG0 X0 Y0 Z0 A0 C0\nG1 X10\nG0 X0\nG1 X10\n'
case_of "a pass cut once of two" 1 "$twice" 'G21\nG0 X0 Y0 Z0 A0 C0\nG1 X10\n'
case_of "a pass cut twice, its end repeated" 0 "${twice}GOTO/10,0,0\n" 'G21\nG0 X0 Y0 Z0 A0 C0\nG1 X10\nG0 X0\nG1 X10\n'
# A turn in place of a thousandth of a degree after a move, its block
# written with the angle rounded: the block reaches the turn's move.
case_of "a small turn in place" 0 'GOTO/0,0,0,0,0,1\nGOTO/10,0,0\nGOTO/10,0,0,0,-0.0000174533,1\nGOTO/20,0,0\n' \
  'G21\nG1 X0 Y0 Z0 A0 C0\nX10\nX10.0001 A0.0006\nX20\n'
# A point repeated: one block reaches every move there.
case_of "a point repeated" 0 'GOTO/0,10,0,0,0,1\nGOTO/0,10,0\nGOTO/0,10,0\n' 'G21\nG1 X0 Y10 Z0 A0 C0\n'
case_of "a point repeated, its axis turned a hair" 0 'GOTO/0,10,0,0,0,1\nGOTO/0,10,0,0,0.0000001,1\nGOTO/0,10,0\n' \
  'G21\nG1 X0 Y10 Z0 A0 C0\n'
# Back to a point after a rapid move and a repeated point: the block there
# is the later visit's.
case_of "back to a point after a rapid move" 0 'GOTO/1,2,0.5,0,0,1\nGOTO/1,2,0.5\nRAPID\nGOTO/0,0,10\nGOTO/0,0,10\nGOTO/1,2,0.5\n' \
  'G21\nG1 X1 Y2 Z0.5 A0 C0\nG0 X0 Y0 Z10\nG1 X0 Y0 Z10\nG1 X1 Y2 Z0.5\n'
# A rapid move that goes nowhere between a point and its repeats: one block
# reaches them all.
case_of "a rapid move that goes nowhere" 0 'GOTO/1,2,0.5,0,0,1\nRAPID\nGOTO/1,2,0.5\nGOTO/1,2,0.5\nGOTO/5,2,0.5\n' \
  'G21\nG1 X1 Y2 Z0.5 A0 C0\nX5\n'
# A whole circle from the point before, its first block a hair short of
# the start: the block is the circle's start, not its end.
case_of "a whole circle's start" 0 'GOTO/10,0,0,0,0,1\nCIRCLE/0,0,0,0,0,1,10\nGOTO/10,0,0\n' \
  'G21\nG1 X10 Y-0.0003 Z0 A0 C0\nX0 Y10\nX-10 Y0\nX0 Y-10\nX10 Y0\n'
# A corner just outside the tolerance: the block at the short move after a
# long one lies within it of the long move, and its own move is reached.
case_of "a corner just outside the tolerance" 0 'GOTO/0,80,0,0,0,1\nGOTO/0,0,0\nGOTO/0.0099,0.003,0\nGOTO/5,0.003,0\n' \
  'G21\nG1 X0 Y80 Z0 A0 C0\nY0\nX0.0099 Y0.003\nX5\n'
# A path back to a point it passed: the block there is the first pass's,
# though the second pass ends nearer it; the path left the tolerance in
# between. The block after it is then in order.
case_of "a path back to a point it passed" 0 'GOTO/0,0,0,0,0,1\nGOTO/10,0,0\nGOTO/20,0,0\nGOTO/10,0.008,0\nGOTO/20,5,0\n' \
  'G21\nG1 X0 Y0 Z0 A0 C0\nX10 Y0.006\nX20 Y0\nX10 Y0.008\nX20 Y5\n'

# A short move that turns far: the tip rounded to 4 decimals lies a
# hundred-and-sixty-fifth of the way back, where the path's axis is 0.018
# degrees short of the block's; the path's end, as near the tip as the
# tolerance, has the block's axis: no fault.
printf 'UNITS/INCHES\nGOTO/0,0,0,0,0,1\nGOTO/0.0165,0,0,0,-0.0505929401,0.9987193572\n' >"$work/short.cls"
printf 'G20\nG1 X0 Y0 Z0 A0 C0\nX0.0164 A2.9\n' >"$work/short.nc"
"$toolaxis" verify -m "$tilting" "$work/short.cls" "$work/short.nc" >"$work/out" 2>"$work/err" &&
  echo "ok   a short move that turns far, its tip rounded" || fail "a short move that turns far, its tip rounded"
has "short" "checked    2 feed blocks; 2 of 2 CL feed moves reached"
printf 'G20\nG1 X0 Y0 Z0 A0 C0\nX0.0155 A2.9\n' >"$work/short.nc"
"$toolaxis" verify -m "$tilting" "$work/short.cls" "$work/short.nc" >"$work/out" 2>"$work/err"
[ $? = 1 ] && echo "ok   the same a tolerance and more short" || fail "the same a tolerance and more short"

# Reading faults and usage.
printf 'G21\nG1 X0 Y0 Z0 A0 C0\nG1 X1 B5\n' >"$work/foreign.nc"
"$toolaxis" verify -m "$ac" "$sample" "$work/foreign.nc" >"$work/out" 2>"$work/err"
[ $? = 1 ] || fail "a foreign axis word: status"
grep -qF "$work/foreign.nc:3: B is not an axis of this machine (A, C)" "$work/err" || fail "a foreign axis word: $(cat "$work/err")"
# A file's first ten errors listed with their lines, the rest counted by
# kind in one line; in a CL file and in a program alike.
{ printf 'GOTO/0,0,0,0,0,1\n'; for n in $(seq 12); do printf 'GOTO/1,2\n'; done; printf 'GOTO/1,0,0\n'; } >"$work/bad.cls"
{ printf 'G21\nG1 X0 Y0 Z0 A0 C0 F100\n'; for n in $(seq 13); do printf 'G1 X#1\n'; done; printf 'X1\n'; } >"$work/bad.nc"
"$toolaxis" verify -m "$tilting" "$work/bad.cls" "$work/bad.nc" >"$work/out" 2>"$work/err"
[ $? = 1 ] || fail "many errors: status"
[ "$(grep -c "^toolaxis: $work/bad.cls:[0-9]*: GOTO needs 3 or 6 numbers, found 2$" "$work/err")" = 10 ] \
  || fail "many errors: ten of the CL file's listed: $(cat "$work/err")"
grep -qxF "toolaxis: $work/bad.cls: 2 more errors: 2 GOTO needs 3 or 6 numbers" "$work/err" || fail "many errors: the CL file's rest"
[ "$(grep -c "^toolaxis: $work/bad.nc:[0-9]*: # variables are not evaluated$" "$work/err")" = 10 ] \
  || fail "many errors: ten of the program's listed"
grep -qxF "toolaxis: $work/bad.nc: 3 more errors: 3 # variables are not evaluated" "$work/err" \
  || fail "many errors: the program's rest: $(cat "$work/err")"
printf '%%\nO1 (nothing)\nM30\n%%\n' >"$work/still.nc"
"$toolaxis" verify -m "$ac" "$sample" "$work/still.nc" >"$work/out" 2>"$work/err"
[ $? = 2 ] && grep -qF "$work/still.nc: no motion blocks" "$work/err" || fail "no motion block: $(cat "$work/err")"
"$toolaxis" verify -m "$ac" "$sample" >/dev/null 2>&1
[ $? = 2 ] || fail "one file only is a usage error"
"$toolaxis" verify -m "$ac" --angle-tolerance 0 "$sample" "$work/still.nc" >/dev/null 2>&1
[ $? = 2 ] || fail "an angle tolerance of 0 is a usage error"
python3 "$post" "$ac" "$sample" >"$work/posted.nc"
"$toolaxis" verify -m "$ac" "$sample" - <"$work/posted.nc" >"$work/out" 2>"$work/err"
[ $? = 0 ] || fail "the program on standard input: $(cat "$work/err")"
# Both files through pipes, each read for its units first: as from the
# files. (Wine has no way into a shell's pipe.)
if [ -z "${TOOLAXIS_UNDER_WINE:-}" ]; then
  "$toolaxis" verify -m "$ac" "$sample" "$work/posted.nc" >"$work/files.out" 2>&1
  "$toolaxis" verify -m "$ac" <(cat "$sample") <(cat "$work/posted.nc") >"$work/out" 2>"$work/err"
  [ $? = 0 ] || fail "both files through pipes: status: $(cat "$work/out" "$work/err")"
  for line in checked faults verdict; do
    [ "$(grep "^$line " "$work/out")" = "$(grep "^$line " "$work/files.out")" ] || fail "both files through pipes: $line"
  done
  grep -q "^checked    2397 feed blocks; 2397 of 2397" "$work/out" || fail "both files through pipes: $(cat "$work/out")"
fi

# Arcs, moves along the axis in force and a rapid move, the program posted
# with points inside the segments; the CL file also in pieces of a record
# or so on three threads, where each piece's first move is linked to the
# piece before.
python3 "$here/arcs_path.py" "$work/arcs.cls" "$work/dense.cls"
python3 "$post" "$ac" "$work/dense.cls" >"$work/arcs.nc"
for setting in "1 0" "3 1" "3 2"; do
  name="arcs, --threads ${setting% *}, pieces of ${setting#* }"
  TOOLAXIS_BATCH_SIZE=${setting#* } "$toolaxis" verify -m "$ac" --threads "${setting% *}" "$work/arcs.cls" "$work/arcs.nc" \
    >"$work/out" 2>"$work/err" || fail "$name: status $?: $(cat "$work/err")"
  has "$name" "cl         $work/arcs.cls: 48 moves, 42 feed; units mm (from the machine)"
  has "$name" "checked    96 feed blocks; 42 of 42 CL feed moves reached"
  has "$name" "verdict    the program follows the toolpath"
done
# The same CL file's arcs told counter-clockwise go round the other side:
# the program's points on them are off the path.
"$toolaxis" verify -m "$ac" --circle ccw "$work/arcs.cls" "$work/arcs.nc" >"$work/out" 2>"$work/err"
[ $? = 1 ] || fail "arcs told counter-clockwise: status, wanted 1"
grep -q -E '^faults     off the path [1-9]' "$work/out" || fail "arcs told counter-clockwise: no block off the path"

# The feed blocks moved into a subprogram after the program's end, called
# once (ISO's M98 and O100 ... M99, Heidenhain's CALL LBL and LBL 1 ...
# LBL 0), on one thread and on three, in batches of a line or so; called
# twice, the path is run again from its end, off the path.
python3 "$post" "$ac" "$sample" >"$work/plain.nc"
python3 "$post" "$ac" "$sample" --dialect heidenhain >"$work/plain.h"
python3 - "$work" <<'PY'
import sys
work = sys.argv[1]
lines = open(work + "/plain.nc").read().splitlines()
first = next(n for n, l in enumerate(lines) if " G1 " in l)
end = next(n for n, l in enumerate(lines) if "M30" in l)
for name, times in (("called", ""), ("twice", " L2")):
    with open("%s/%s.nc" % (work, name), "w") as f:
        f.write("\n".join(lines[:first] + ["M98 P100" + times, "M30", "O100"] + lines[first:end] + ["M99", "%"]) + "\n")
lines = open(work + "/plain.h").read().splitlines()
first = next(n for n, l in enumerate(lines) if " F1500" in l)
with open(work + "/called.h", "w") as f:
    f.write("\n".join(lines[:first] + ["CALL LBL 1", "M30", "LBL 1"] + lines[first:-1] + ["LBL 0", lines[-1]]) + "\n")
PY
for program in called.nc called.h; do
  for setting in "1 0" "3 1"; do
    name="$program, --threads ${setting% *}, batches of ${setting#* }"
    TOOLAXIS_BATCH_SIZE=${setting#* } "$toolaxis" verify -m "$ac" --threads "${setting% *}" "$sample" "$work/$program" \
      >"$work/out" 2>"$work/err" || fail "$name: status $?: $(cat "$work/err")"
    has "$name" "checked    2397 feed blocks; 2397 of 2397 CL feed moves reached"
  done
done
"$toolaxis" verify -m "$ac" "$sample" "$work/twice.nc" >"$work/out" 2>"$work/err"
[ $? = 1 ] || fail "a subprogram called twice: status, wanted 1"
has "a subprogram called twice" "checked    4794 feed blocks"

# A helix: CIRCLE/...,TIMES,2 is the arc with two whole turns before its
# end; a program along the helix under TCPM follows it, and is off the
# path of the same arc without its turns. TIMES without a whole number is
# named.
python3 - "$work" <<'PY'
import math, sys
work = sys.argv[1]
for name, times in (("helix", ",TIMES,2"), ("flat", "")):
    with open("%s/%s.cls" % (work, name), "w") as f:
        f.write("RAPID\nGOTO/10,0,5,0,0,1\nGOTO/10,0,0\nCIRCLE/0,0,0,0,0,1,10,0.01%s\nGOTO/0,10,-9\n" % times)
with open(work + "/helix.nc", "w") as f:
    f.write("G21 G90\nG43.4 H1\nG0 X10 Y0 Z5 A0 C0\nG1 X10 Y0 Z0 F500\n")
    for n in range(1, 163):
        phi = math.radians(5 * n)
        f.write("X%.4f Y%.4f Z%.4f\n" % (10 * math.cos(phi), 10 * math.sin(phi), -9 * n / 162))
    f.write("G49\nM30\n")
PY
"$toolaxis" verify -m "$ac" "$work/helix.cls" "$work/helix.nc" >"$work/out" 2>"$work/err" ||
  fail "a helix: status $?: $(cat "$work/out" "$work/err")"
has "a helix" "checked    163 feed blocks; 2 of 2 CL feed moves reached"
"$toolaxis" verify -m "$ac" "$work/flat.cls" "$work/helix.nc" >"$work/out" 2>"$work/err"
[ $? = 1 ] || fail "a helix read without its turns: status, wanted 1"
printf 'GOTO/10,0,0,0,0,1\nCIRCLE/0,0,0,0,0,1,10,0.01,TIMES,1.5\nGOTO/0,10,-9\n' >"$work/half.cls"
"$toolaxis" check -m "$ac" "$work/half.cls" >"$work/out" 2>"$work/err"
grep -qF "half.cls:2: TIMES needs one whole number of turns" "$work/err" "$work/out" ||
  fail "TIMES 1.5: $(cat "$work/err" "$work/out")"

# Several CL files are one path, in order, each fault named by its own
# file and line: the sample cut in two at line 1000 gives the faults of the
# whole, the lines of the second half counted from its own start; either
# half alone does not match the program.
head -2020 "$root/examples/sample.cls" >"$work/whole.cls"
head -1000 "$work/whole.cls" >"$work/first.cls" && sed -n '1001,$p' "$work/whole.cls" >"$work/second.cls"
python3 "$post" "$ac" "$work/whole.cls" >"$work/whole.nc"
awk 'NR == 1500 { sub(/X-?[0-9.]+/, "X99.") } { print }' "$work/whole.nc" >"$work/moved.nc"
"$toolaxis" verify -m "$ac" "$work/first.cls" "$work/second.cls" "$work/whole.nc" >"$work/out" 2>&1 &&
  has "two CL files" "cl         $work/first.cls, $work/second.cls: 2000 moves, 1998 feed" ||
  fail "two CL files as one path: $(cat "$work/out")"
"$toolaxis" verify -m "$ac" "$work/whole.cls" "$work/moved.nc" | grep '^  off the path' >"$work/one"
awk -v w="$work" '{ split($5, at, ":"); $5 = at[2] > 1000 ? w "/second.cls:" at[2] - 1000 : w "/first.cls:" at[2]; print }' \
  "$work/one" >"$work/expected"
grep -q "second.cls:" "$work/expected" || fail "two CL files: the moved block is not in the second half"
for threads in 1 3; do
  TOOLAXIS_BATCH_SIZE=7 "$toolaxis" verify -m "$ac" --threads $threads "$work/first.cls" - "$work/moved.nc" \
    <"$work/second.cls" | grep '^  off the path' | sed "s|  <stdin>:|  $work/second.cls:|" >"$work/two"
  diff <(awk '{ $1 = $1; print }' "$work/expected") <(awk '{ $1 = $1; print }' "$work/two") >/dev/null ||
    fail "two CL files on $threads threads: not the faults of the whole: $(diff "$work/expected" "$work/two" | head -5)"
done
for half in first second; do
  "$toolaxis" verify -m "$ac" "$work/$half.cls" "$work/whole.nc" >/dev/null 2>&1
  [ $? = 1 ] || fail "the $half half alone matches the whole program"
done
"$toolaxis" verify -m "$ac" - - "$work/whole.nc" </dev/null >/dev/null 2>"$work/err"
[ $? = 2 ] && grep -q "only one of the files can be standard input" "$work/err" || fail "two standard inputs"

[ "$failures" = 0 ] && echo "all verify cases pass" || { echo "$failures failing"; exit 1; }
