#!/usr/bin/env bash
# toolaxis post: what it writes verify passes, for the example machines in
# both dialects with TCPM on and off, arcs and a retract among them; the
# frame's lines and an inverse-time feed as worked by hand; bad input
# leaves no file behind.
set -uo pipefail
toolaxis=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
here=$(cd "$(dirname "$0")" && pwd)
root=$here/../..
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export TMPDIR=$work # post's own temporary files too, to see none is left
failures=0
fail() { echo "FAIL $*"; failures=$((failures + 1)); }
machines=$root/examples/machines
ac=$machines/trunnion-ac.toml

# The sample's first two operations, which every machine here reaches.
head -2020 "$root/examples/sample.cls" >"$work/two.cls"
python3 "$root/tests/nc/arcs_path.py" "$work/plain.cls" "$work/dense.cls"
{ echo "FEDRAT/MMPM,800"; cat "$work/plain.cls"; } >"$work/arcs.cls"
for machine in trunnion-ac trunnion-bc nutating-b45-c; do
  for cl in two arcs; do
    for options in "" "--tcp" "--dialect heidenhain" "--dialect heidenhain --tcp"; do
      name="$machine, $cl, [$options]"
      # shellcheck disable=SC2086
      "$toolaxis" post -m "$machines/$machine.toml" $options -o "$work/p.nc" "$work/$cl.cls" >"$work/summary" 2>"$work/err" ||
        { fail "$name: post status $?: $(cat "$work/err")"; continue; }
      "$toolaxis" verify -m "$machines/$machine.toml" "$work/$cl.cls" "$work/p.nc" >"$work/out" 2>&1 ||
        { fail "$name: verify: $(grep -E 'checked|verdict' "$work/out")"; continue; }
      dialect=iso tcp=no
      case $options in *heidenhain*) dialect=heidenhain ;; esac
      case $options in *--tcp*) tcp=tcp ;; esac
      read=$(python3 "$here/program_model.py" "$machines/$machine.toml" "$work/$cl.cls" "$work/p.nc" $dialect $tcp 0.01) ||
        { fail "$name: the tests' own reading leaves the CL path: $read"; continue; }
      # Under TCPM the half circles lie in the part's XY plane: one block each.
      [ "$cl-$tcp" != arcs-tcp ] || [ "${read%%;*}" = "6 circular blocks, 0.000000 off" ] || fail "$name: $read"
      case $options in
      *--tcp*) ;;
      *)
        "$toolaxis" check -m "$machines/$machine.toml" "$work/p.nc" >"$work/out" 2>&1
        grep -q "; 0 feed moves beyond 0.01" "$work/out" || fail "$name: check: $(grep deviation "$work/out")"
        ;;
      esac
      echo "ok   $name"
    done
  done
done

# The same bytes on one thread and on four.
"$toolaxis" post -m "$ac" --threads 1 "$work/two.cls" >"$work/one.nc" 2>/dev/null
"$toolaxis" post -m "$ac" --threads 4 "$work/two.cls" >"$work/four.nc" 2>/dev/null
cmp -s "$work/one.nc" "$work/four.nc" || fail "threads: the program differs on four threads"

# The frame, by hand: TCPM in both dialects.
cat >"$work/tiny.cls" <<'CL'
TOOL PATH/OP1
LOADTL/3
SPINDL/RPM,1000,CLW
RAPID
GOTO/0,0,10,0,0,1
FEDRAT/MMPM,600
GOTO/30,40,10
COOLNT/ON
PPRINT/HELLO
GOTO/30,40,0
CL
expect() {
  local name=$1
  shift
  (cd "$work" && "$toolaxis" post -m "$ac" --from 0,0 "$@" tiny.cls) >"$work/got" 2>"$work/err" ||
    { fail "$name: status $?: $(cat "$work/err")"; return; }
  diff "$work/want" "$work/got" >"$work/diff" || { fail "$name:"; sed 's/^/    /' "$work/diff"; return; }
  echo "ok   $name"
}
cat >"$work/want" <<'NC'
%
O1
(tiny.cls, trunnion-ac)
G90 G17 G21 G40 G49 G80 G94
(OP1)
T3 M6
G43.4 H3
S1000 M3
G0 X0. Y0. Z10. A0. C0.
G1 X30. Y40. F600.
M8
(HELLO)
Z0.
M5 M9
G49
M30
%
NC
expect "the ISO frame under TCPM" --tcp
cat >"$work/want" <<'NC'
0 BEGIN PGM 7 MM
1 ; tiny.cls, trunnion-ac
2 ; OP1
3 TOOL CALL 3 Z S1000
4 FUNCTION TCPM F TCP AXIS POS PATHCTRL AXIS
5 L M3
6 L X+0.000 Y+0.000 Z+10.000 A+0.000 C+0.000 R0 FMAX
7 L X+30.000 Y+40.000 R0 F600
8 L M8
9 ; HELLO
10 L Z+0.000 R0
11 FUNCTION RESET TCPM
12 L M5 M9
13 END PGM 7 MM
NC
expect "the Heidenhain frame under TCPM" --tcp --dialect heidenhain --program 7
# The source named by its name alone, wherever it lies.
"$toolaxis" post -m "$ac" "$work/tiny.cls" 2>/dev/null | sed -n 3p | grep -q -x '(tiny.cls, trunnion-ac)' ||
  fail "the source's comment names more than the file"

# The program in inch from a CL file in mm: numbers and feed converted.
cat >"$work/want" <<'NC'
%
O1
(tiny.cls, trunnion-ac)
G90 G17 G20 G40 G49 G80 G94
(OP1)
T3 M6
G43.4 H3
S1000 M3
G0 X0. Y0. Z0.3937 A0. C0.
G1 X1.1811 Y1.5748 F23.622
M8
(HELLO)
Z0.
M5 M9
G49
M30
%
NC
expect "an inch program of a CL file in mm" --tcp --units inch

# A machine file's [post] table: its settings, a flag over one of them,
# and its templates for the frame's lines (TCPM still turned on and off).
{ cat "$ac"; cat <<'TOML'; } >"$work/shop.toml"

[post]
tcp = true
program = "77"
decimals = 2
start = ["%", "O{program} ({unit})", "G90 G17 {unit}"]
tool_change = ["T{tool} M6", "(TOOL {tool} AT {rpm})"]
end = ["M30", "%"]
TOML
cat >"$work/want" <<'NC'
%
O77 (G21)
G90 G17 G21
(OP1)
T3 M6
(TOOL 3 AT 1000)
G43.4 H3
S1000 M3
G0 X0. Y0. Z10. A0. C0.
G1 X30. Y40. F600.
M8
(HELLO)
Z0.
G49
M30
%
NC
ac_saved=$ac
ac=$work/shop.toml
expect "the [post] table's settings and templates"
cat >"$work/want" <<'NC'
0 BEGIN PGM 77 MM
1 ; OP1
2 TOOL 3 AT 1000
3 FUNCTION TCPM F TCP AXIS POS PATHCTRL AXIS
4 L M3
5 L X+0.0 Y+0.0 Z+10.0 A+0.0 C+0.0 R0 FMAX
6 L X+30.0 Y+40.0 R0 F600
7 L M8
8 ; HELLO
9 L Z+0.0 R0
10 FUNCTION RESET TCPM
11 M30
12 %
NC
sed -i -e 's/^start = .*/start = ["BEGIN PGM {program} {unit}"]/' -e 's/^tool_change = .*/tool_change = ["TOOL {tool} AT {rpm}"]/' \
  "$work/shop.toml"
expect "flags over the [post] table" --dialect heidenhain --decimals 1
ac=$ac_saved

# An inch CL file, in both dialects with TCPM on and off: verify passes.
python3 - "$work/two.cls" "$work/inch.cls" <<'PY'
import re, sys
out = ["UNITS/INCHES"]
for line in open(sys.argv[1]):
    line = line.rstrip("\n")
    m = re.match(r"(GOTO|FEDRAT)/(.*)", line)
    if m:
        parts = m.group(2).split(",")
        count = 3 if m.group(1) == "GOTO" else len(parts)
        parts = [("%.6f" % (float(p) / 25.4)) if n < count and re.match(r"^ *-?[0-9.]+ *$", p) else p
                 for n, p in enumerate(parts)]
        line = m.group(1) + "/" + ",".join(parts)
    out.append(line)
open(sys.argv[2], "w").write("\n".join(out) + "\n")
PY
for options in "" "--tcp" "--dialect heidenhain" "--dialect heidenhain --tcp"; do
  # shellcheck disable=SC2086
  "$toolaxis" post -m "$ac" $options -o "$work/p.nc" "$work/inch.cls" >"$work/summary" 2>"$work/err" ||
    { fail "inch [$options]: post status $?: $(cat "$work/err")"; continue; }
  grep -q ", TCPM o[nf]*, inch," "$work/summary" || fail "inch [$options]: $(head -1 "$work/summary")"
  "$toolaxis" verify -m "$ac" "$work/inch.cls" "$work/p.nc" >"$work/out" 2>&1 ||
    fail "inch [$options]: verify: $(grep -E 'checked|verdict' "$work/out")"
done
# Of several CL files, the summary names a line with its file: here the
# retract at the second file's first move, which tilts A by 30.
printf 'FEDRAT/600\nRAPID\nGOTO/0,0,10,0,0,1\nGOTO/10,0,10\n' >"$work/first.cls"
printf 'GOTO/10,0,10,0,0.5,0.8660254038\nGOTO/20,0,10\n' >"$work/second.cls"
"$toolaxis" post -m "$ac" --from 0,0 "$work/first.cls" "$work/second.cls" 2>"$work/summary" >/dev/null
grep -q -x "retracts   1 at $work/second.cls:1" "$work/summary" || fail "several CL files: the retract's file and line"

# The unit of several CL files is the first that any of them names, as
# check finds it: here the second file's UNITS record.
printf 'FEDRAT/100\nGOTO/0,0,0,0,0,1\n' >"$work/no_unit.cls"
printf 'UNITS/INCHES\nGOTO/1,0,0\n' >"$work/inches.cls"
"$toolaxis" post -m "$ac" "$work/no_unit.cls" "$work/inches.cls" >"$work/got" 2>/dev/null
grep -q -x "G90 G17 G20 G40 G49 G80 G94" "$work/got" || fail "the second CL file's unit: not an inch program"

# The [post] table's lengths are in the machine file's unit: 25.4 mm of
# tool in the table is the inch CL file's 1, as the flag would give it.
{ cat "$ac"; printf '\n[post]\ntool_length = 25.4\n'; } >"$work/long.toml"
"$toolaxis" post -m "$work/long.toml" "$work/inch.cls" >"$work/table.nc" 2>/dev/null || fail "table length: post"
"$toolaxis" post -m "$ac" --tool-length 1 "$work/inch.cls" >"$work/flag.nc" 2>/dev/null || fail "flag length: post"
sed -i 1,3d "$work/table.nc" "$work/flag.nc" # the comment names the machine file
cmp -s "$work/table.nc" "$work/flag.nc" && echo "ok   the [post] table's lengths in the file's unit" ||
  fail "the [post] table's tool length is not the flag's"

# The tool axis kept to the angle tolerance: turning C at A-30 sweeps the
# axis round a cone, off the great circle by about a degree at the middle.
cat >"$work/cone.cls" <<'CL'
FEDRAT/MMPM,600
RAPID
GOTO/0,0,10,0,0.5,0.8660254038
GOTO/1,0,10,-0.3213938048,0.3830222216,0.8660254038
CL
split_of() {
  "$toolaxis" post -m "$ac" --from -30,0 --max-step 90 --tolerance 100 "$@" "$work/cone.cls" 2>&1 >/dev/null |
    sed -n 's/^split  *//p'
}
[ "$(split_of --angle-tolerance 5)" = "0 feed moves, 0 blocks added" ] || fail "angle tolerance 5: $(split_of --angle-tolerance 5)"
case $(split_of) in "1 feed moves, 0 blocks added" | "0 "*) fail "angle tolerance 0.01: $(split_of)" ;; esac

# Circular blocks in the three main planes, each way round, worked by
# hand (a CL file without the host's TOOL PATH: its arcs turn
# counter-clockwise about the record's axis); at A0 C0 the machine's
# coordinates are the part's moved by the origin, 50 up. Heidenhain writes
# the XY arcs with CC and C, and the others as lines.
cat >"$work/planes.cls" <<'CL'
FEDRAT/MMPM,600
RAPID
GOTO/10,0,0,0,0,1
CIRCLE/0,0,0,0,0,1,10
GOTO/0,10,0
CIRCLE/0,0,0,0,0,-1,10
GOTO/10,0,0
CIRCLE/0,0,0,0,1,0,10
GOTO/0,0,-10
CIRCLE/0,0,0,1,0,0,10
GOTO/0,10,0
CL
cat >"$work/want" <<'NC'
%
O1
(planes.cls, trunnion-ac)
G90 G17 G21 G40 G49 G80 G94
G0 X10. Y0. Z50. A0. C0.
G3 X0. Y10. I-10. J0. F600.
G2 X10. Y0. I0. J-10.
G18 G3 X0. Z40. I-10. K0.
G19 Y10. Z50. J0. K10.
G17
M5 M9
G49
M30
%
NC
(cd "$work" && "$toolaxis" post -m "$ac" --from 0,0 planes.cls) >"$work/got" 2>"$work/err" || fail "planes: $(cat "$work/err")"
diff "$work/want" "$work/got" >"$work/diff" && echo "ok   circular blocks in G17, G18 and G19" ||
  { fail "circular blocks:"; sed 's/^/    /' "$work/diff"; }
grep -q "^program .* 5 blocks, 1 rapid, 0 feed, 4 circular;" "$work/err" || fail "circular blocks: $(head -1 "$work/err")"
grep -q "^deviation  largest 0.0000: the tip between blocks as written$" "$work/err" || fail "circular blocks: $(grep deviation "$work/err")"
grep -q "^verdict    written, within 0.01 of the path$" "$work/err" || fail "circular blocks: $(grep verdict "$work/err")"
# Two decimals cannot keep the tip within a micrometre: the verdict says
# so. The arc from (10, 0) to (0, 10) is written as lines, X and Y to 0.01.
(cd "$work" && "$toolaxis" post -m "$ac" --from 0,0 --tolerance 0.001 --decimals 2 --dialect heidenhain planes.cls) \
  2>"$work/err" >/dev/null || fail "two decimals: $(cat "$work/err")"
grep -q "^verdict    written, but 0.00[0-9]* off the path at CL line [0-9]*, beyond 0.001$" "$work/err" ||
  fail "two decimals: $(grep -E "deviation|verdict" "$work/err")"
(cd "$work" && "$toolaxis" post -m "$ac" --from 0,0 --dialect heidenhain planes.cls) >"$work/got" 2>/dev/null
sed -n 3,6p "$work/got" >"$work/four"
cat >"$work/want" <<'NC'
2 L X+10.000 Y+0.000 Z+50.000 A+0.000 C+0.000 R0 FMAX
3 CC X+0.000 Y+0.000
4 C X+0.000 Y+10.000 DR+ R0 F600
5 C X+10.000 Y+0.000 DR- R0
NC
diff "$work/want" "$work/four" >"$work/diff" && echo "ok   Heidenhain's CC and C" ||
  { fail "Heidenhain's CC and C:"; sed 's/^/    /' "$work/diff"; }
grep -q '^[0-9]* L X+[0-9.]* Z+4[0-9.]* R0 F600$' "$work/got" || fail "Heidenhain: the XZ arc not as lines"
"$toolaxis" verify -m "$ac" "$work/planes.cls" "$work/got" >"$work/out" 2>&1 || fail "planes, Heidenhain: verify"

# Inverse time: a move of 10 mm at 600 mm/min that turns A is 1/60 of a
# minute, F60. under G93 (not split: the tolerance is wide); the straight
# one after it, G94 and F600. again.
cat >"$work/turn.cls" <<'CL'
FEDRAT/MMPM,600
RAPID
GOTO/0,0,10,0,0,1
GOTO/10,0,10,0,-0.0871557427,0.9961946981
GOTO/20,0,10
CL
"$toolaxis" post -m "$ac" --from 0,0 --tolerance 10 "$work/turn.cls" >"$work/got" 2>"$work/err" || fail "inverse time: $(cat "$work/err")"
grep -q "^G93 G1 .*A-*5\. F60\.$" "$work/got" || fail "inverse time: no G93 block at F60.: $(cat "$work/got")"
grep -q "^G94 G1 .* F600\.$" "$work/got" || fail "inverse time: no G94 block at F600. after it: $(cat "$work/got")"

# Inverse time along an arc whose tool axis tilts 5 degrees: a half circle
# of radius 10 within 0.01 is 50 lines (each half a chord's angle of
# acos(1 - 0.0005) on either side), each 10 pi / 50 mm of the path at 600
# a minute: F = 600 / 0.6283185 = 954.9297, four decimals for a number of
# three digits; the whole 0.052 min.
printf '%s\n' FEDRAT/MMPM,600 RAPID GOTO/10,0,0,0,0,1 CIRCLE/0,0,0,0,0,1,10 GOTO/-10,0,0,0,0.0871557427,0.9961946981 \
  >"$work/tilted_arc.cls"
"$toolaxis" post -m "$ac" --from 0,0 "$work/tilted_arc.cls" >"$work/got" 2>"$work/summary" ||
  fail "inverse time on an arc: $(cat "$work/summary")"
[ "$(grep -c '^G93 G1 .* F954\.9297$\|^X.* F954\.9297$' "$work/got")" = 50 ] ||
  fail "inverse time on an arc: not 50 blocks at F954.9297: $(cat "$work/got")"
grep -q "^time       0.052 min at the programmed feeds;" "$work/summary" || fail "inverse time on an arc: $(grep time "$work/summary")"

# Axis speeds: C at 300 degrees a minute holds back a move of 10 mm at
# 600 mm/min that turns it 10 degrees: 1/30 of a minute, not 1/60, so F30.
# under G93, and F300 per minute in Heidenhain; the straight move after
# keeps its feed. The rapid up 60 along Z at A-30 moves Y 30 and Z 52 at
# 6000 a minute: 0.009 min.
sed -e 's/^point = \[0, 0, 0\] .*/&\nspeed = 300/' -e 's/^point = \[0, 0, 100\] .*/&\nspeed = 1000/' \
  -e 's/^z = \[-100, 300\]/&\nspeed = [6000, 6000, 6000]/' "$ac" >"$work/speeds.toml"
cat >"$work/held.cls" <<'CL'
FEDRAT/MMPM,600
RAPID
GOTO/0,0,10,0,0.5,0.8660254038
GOTO/10,0,10,-0.0868240888,0.4924038765,0.8660254038
GOTO/20,0,10
RAPID
GOTO/20,0,70
CL
held() {
  "$toolaxis" post -m "$work/speeds.toml" --from -30,0 --max-step 90 --tolerance 100 --angle-tolerance 90 "$@" \
    "$work/held.cls" >"$work/got" 2>"$work/summary" || fail "held back: $(cat "$work/summary")"
}
held
grep -q "^G93 G1 .* C10\. F30\.$" "$work/got" || fail "held back: not F30.: $(cat "$work/got")"
grep -q "^G94 G1 .* F600\.$" "$work/got" || fail "held back: the next block slowed too: $(cat "$work/got")"
grep -q "^time       0.050 min at the programmed feeds, 0.009 min rapid, 0.059 in all$" "$work/summary" ||
  fail "held back: $(grep time "$work/summary")"
grep -q "^held back  1 blocks by axis speed: C 1; the slowest at CL line 4 keeps 0.500 of its feed$" "$work/summary" ||
  fail "held back: $(grep held "$work/summary")"
held --dialect heidenhain
grep -q " C+10.000 R0 F300$" "$work/got" || fail "held back, Heidenhain: not F300: $(cat "$work/got")"
# A half circle of radius 10 about X30 Y10 at 12000 mm/min under TCPM: X
# swings 10 either way, at most 10 mm a radian over pi radians, so at
# 6000 a minute it holds the arc to half its feed, though its ends share
# X (the chord would keep 0.785). The first block, from where the machine
# stands, keeps its feed: there is nothing to time it by.
printf '%s\n' FEDRAT/MMPM,12000 GOTO/30,0,0,0,0,1 CIRCLE/30,10,0,0,0,1,10 GOTO/30,20,0 >"$work/swing.cls"
"$toolaxis" post -m "$work/speeds.toml" --tcp "$work/swing.cls" >"$work/got" 2>"$work/summary" ||
  fail "the arc's swing: $(cat "$work/summary")"
grep -q -x "G1 X30. Y0. Z0. A0. C0. F12000." "$work/got" || fail "the first block's feed: $(cat "$work/got")"
grep -q -x "G3 X30. Y20. I0. J10. F6000." "$work/got" || fail "the arc held back by X's swing: $(cat "$work/got")"
"$toolaxis" post -m "$ac" --from -30,0 --max-step 90 --tolerance 100 "$work/held.cls" 2>"$work/summary" >/dev/null
grep -q "^time       0.033 min at the programmed feeds; rapid moves not timed: the machine file gives no axis speeds$" \
  "$work/summary" || fail "no speeds: the time line"

# A feed move that turns A by 60 degrees is not cut through: the tool
# retracts 50 mm along its axis, turns, comes back above the point and
# feeds down; the retract is listed with its line, and verify passes.
cat >"$work/jump.cls" <<'CL'
FEDRAT/MMPM,600
RAPID
GOTO/0,0,10,0,0,1
GOTO/10,0,10
GOTO/20,0,10,0,-0.8660254038,0.5
CL
"$toolaxis" post -m "$ac" --from 0,0 -o "$work/jump.nc" "$work/jump.cls" >"$work/summary" 2>"$work/err" ||
  fail "retract: status $?: $(cat "$work/err")"
grep -q "^retracts   1 at CL lines 5$" "$work/summary" || fail "retract: $(cat "$work/summary")"
[ "$(grep -c '^G0 ' "$work/jump.nc")" = 3 ] || fail "retract: not three rapid blocks: $(cat "$work/jump.nc")"
"$toolaxis" verify -m "$ac" "$work/jump.cls" "$work/jump.nc" >"$work/out" 2>&1 || fail "retract: verify: $(cat "$work/out")"
# A retract of 300 leaves Z's travel (up to 300): the tip at Z 60 goes up
# 240, and at A-60 the next point, at Z 80 (40 from the pivot, turned
# 60 degrees, below it at 100), comes down from 220: shortened by 60 and 80.
"$toolaxis" post -m "$ac" --from 0,0 --retract 300 -o "$work/high.nc" "$work/jump.cls" >"$work/summary" 2>"$work/err" ||
  fail "a retract shortened: $(cat "$work/err")"
grep -q "^retracts   1 at CL lines 5; 2 legs shortened at the slides' travel, by 80 at most$" "$work/summary" ||
  fail "a retract shortened: $(grep retracts "$work/summary")"
[ "$(grep -c '^G0 .*Z300\.' "$work/high.nc")" = 2 ] || fail "a retract shortened: $(cat "$work/high.nc")"
"$toolaxis" verify -m "$ac" "$work/jump.cls" "$work/high.nc" >"$work/out" 2>&1 || fail "a retract shortened: verify"

# A feed move that stays where a rapid one ended is still written: verify
# finds every feed move reached.
printf 'FEDRAT/MMPM,600\nRAPID\nGOTO/0,10,0,0,0,1\nGOTO/0,10,0\nGOTO/5,10,0\n' >"$work/stays.cls"
"$toolaxis" post -m "$ac" -o "$work/stays.nc" "$work/stays.cls" >/dev/null 2>&1 &&
  "$toolaxis" verify -m "$ac" "$work/stays.cls" "$work/stays.nc" >"$work/out" 2>&1 &&
  [ "$(grep -c '^G1 X0\. Y10\. Z50\. A0\. C0\. F600\.$' "$work/stays.nc")" = 1 ] ||
  fail "a feed move where a rapid one ended: $(cat "$work/stays.nc" "$work/out")"

# The tool axis rocked out and back twice about a tip that stands, on a
# fork head 120 long: each pass is split, and verify follows the passes
# in order.
printf 'FEDRAT/MMPM,60\nGOTO/1,0,1,0,0,1\nGOTO/1,0,1,0,0.5,0.86902\nGOTO/1,0,1,0,0,1\nGOTO/1,0,1,0,0.5,0.86902\nGOTO/40,5,10\n' \
  >"$work/rock.cls"
"$toolaxis" post -m "$machines/fork-ca.toml" --tool-length 120 --max-step 40 -o "$work/rock.nc" "$work/rock.cls" \
  >/dev/null 2>&1 || fail "rocked: post"
"$toolaxis" verify -m "$machines/fork-ca.toml" --tool-length 120 "$work/rock.cls" "$work/rock.nc" >"$work/out" 2>&1 ||
  fail "rocked: verify: $(grep -E 'verdict' "$work/out")"

# An arc about a centre 1e32 away is a straight move, for post and verify
# alike: no numbers follow such a circle.
printf 'FEDRAT/MMPM,600\nRAPID\nGOTO/10,0,0,0,0,1\nCIRCLE/0,1e32,0,0,0,1,1e32\nGOTO/0,10,0\n' >"$work/far_centre.cls"
"$toolaxis" post -m dmu-125pa -o "$work/far_centre.nc" "$work/far_centre.cls" >/dev/null 2>&1 &&
  "$toolaxis" verify -m dmu-125pa "$work/far_centre.cls" "$work/far_centre.nc" >"$work/out" 2>&1 &&
  [ "$(grep -c '^G[0-9]' "$work/far_centre.nc")" = 4 ] || fail "a centre 1e32 away: $(cat "$work/far_centre.nc" "$work/out")"

# Bad input: nothing written, no file left, the reason named.
# refused NAME STATUS CL MESSAGE...: CL as a printf format, each MESSAGE a
# line's text after the file's name.
refused() {
  local name=$1 status=$2 message
  # shellcheck disable=SC2059
  printf "$3" >"$work/refused.cls"
  shift 3
  "$toolaxis" post -m "$ac" -o "$work/refused.nc" "$work/refused.cls" >"$work/out" 2>"$work/err"
  local got=$?
  [ "$got" = "$status" ] || fail "$name: status $got, wanted $status"
  for message in "$@"; do
    grep -q -F -- "$message" "$work/err" || fail "$name: no '$message' in $(cat "$work/err")"
  done
}
refused "beyond the travel" 1 'RAPID\nGOTO/0,0,10,0,0,1\nFEDRAT/MMPM,100\nGOTO/0,0,0,0,-0.5,-0.8660254\n' \
  "refused.cls:4: no pose reaches the move within the travel"
# Y ends at 250, and no pose takes the tip to Y 300 there.
refused "beyond the slides" 1 'RAPID\nGOTO/0,0,10,0,0,1\nFEDRAT/MMPM,100\nGOTO/0,300,10\n' \
  "refused.cls:4: the slides leave their travel"
refused "per revolution without a speed" 2 'FEDRAT/MMPR,0.1\nGOTO/0,0,10,0,0,1\n' \
  "refused.cls:1: a feed per revolution with no spindle speed in force"
# A record that cannot be read, an arc whose end is not on its circle.
refused "CL records at fault" 2 \
  'FEDRAT/MMPM,600\nRAPID\nGOTO/0,0,-10,0,0,1\nCIRCLE/0,0,0,1,0,0,10\nGOTO/0,10,1\nGOTO/1,x,10\n' \
  "refused.cls:5: the arc's end lies 0.04988 off its circle" "refused.cls:6: not a number: 'x'" \
  "nothing written: 2 CL records at fault"
"$toolaxis" post -m "$ac" -o "$work/two.cls" "$work/two.cls" >"$work/out" 2>"$work/err"
[ $? = 2 ] || fail "the output one of the inputs: status, wanted 2"
leftover=$(find "$work" -name '*.nc' -newer "$work/jump.nc" -o -name '.toolaxis-*' | grep -v -e "/one.nc$" -e "/four.nc$" -e "/stays.nc$" -e "/rock.nc$" -e "/high.nc$" -e "/far_centre.nc$")
[ -z "$leftover" ] || fail "files left behind: $leftover"

[ "$failures" = 0 ] && echo "all post cases pass" || { echo "$failures failing"; exit 1; }
