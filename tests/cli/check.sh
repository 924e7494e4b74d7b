#!/usr/bin/env bash
# toolaxis check end to end over small CL files, one for each problem, and
# over awkward files: empty, without motion, CR LF, a record going on past
# the end, a 1 MB line; the CSV against a rotation model, the plot rendered
# and its marks where the problems are, the progress line on a terminal only.
set -uo pipefail
toolaxis=$1
here=$(cd "$(dirname "$0")" && pwd)
paths=$here/paths
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL $*"; failures=$((failures + 1)); }

# run NAME STATUS ARGS...: runs toolaxis check, keeps out and err in $work.
run() {
  local name=$1 status=$2
  shift 2
  "$toolaxis" check "$@" >"$work/out" 2>"$work/err"
  local code=$?
  if [ "$code" != "$status" ]; then
    fail "$name: exit $code, wanted $status"; cat "$work/out" "$work/err"; return 1
  fi
  echo "ok   $name"
}
has() { # has NAME FILE LINE: FILE holds LINE exactly
  grep -q -x -F -- "$3" "$2" || { fail "$1: no line '$3' in"; cat "$2"; }
}

run "a realistic path is fine" 0 -m dmu-125pa --from 0,90 --csv "$work/realistic.csv" "$paths/realistic.cls"
has "realistic moves" "$work/out" "moves      23: 2 rapid, 21 feed; 2 operations: VARIABLE_CONTOUR, FINISH_WALL"
has "realistic problems" "$work/out" "problems   outside 0, unreachable 0, error 0, jump 0 (pole 0, limit 0, branch 0, axis 0); pole moves 0"
has "realistic verdict" "$work/out" "verdict    fine"
[ "$(wc -l <"$work/realistic.csv")" = 24 ] || fail "realistic: CSV rows"
has "realistic CSV header" "$work/realistic.csv" "line,x,y,z,i,j,k,A,C,status,step,jump"
# The continued record starts on line 18; a move without an axis keeps the one before.
grep -q '^18,11.5,0.3,4.7,-0.2033683,-0.0432273,0.9781476,' "$work/realistic.csv" || fail "realistic: continued record"
grep -q '^14,10,0,20,-0.052336,0,0.9986295,' "$work/realistic.csv" || fail "realistic: axis kept"
python3 "$here/model.py" 3 "$work/realistic.csv" || fail "realistic: angles do not give the axes back"

run "tilted beyond A's travel is outside" 1 -m 3 --plot "$work/outside.svg" "$paths/outside.cls"
grep -q '^problems   outside 1, ' "$work/out" || fail "outside count"
grep -q -E "^  outside +$paths/outside.cls:3  A -150.000, C 0.000$" "$work/out" || fail "outside example"

run "below the horizon is unreachable" 1 -m dmu-50ev "$paths/below_horizon.cls"
grep -q '^problems   outside 0, unreachable 1, error 0, ' "$work/out" || fail "unreachable count"

run "C winding past its end must unwind" 1 -m dmu-125pa --from -30,340 --csv "$work/winding.csv" --plot "$work/winding.svg" "$paths/winding.cls"
grep -q 'jump 1 (pole 0, limit 1, branch 0, axis 0)' "$work/out" || fail "winding: one limit jump"
# C reaches 360 on line 7; the next move, C 364, is C 4 after a whole turn back.
grep -q -E "^  jump +$paths/winding.cls:8  A -30.000 -> -30.000, C 360.000 -> 4.000 \(limit; the tool axis turned 2.000\)$" "$work/out" \
  || fail "winding example"
grep -q -E '^8,6,0,5,-0.0348782,0.498782,0.8660254,.*,ok,(356\.0000|355\.9999)[0-9]*,limit$' "$work/winding.csv" \
  || fail "winding: CSV step and cause"

run "across the pole on a feed move" 1 -m dmu-50ev --plot "$work/pole.svg" "$paths/pole_feed.cls"
grep -q -E 'jump [1-9] \(pole [1-9], limit 0, branch 0, axis 0\)' "$work/out" || fail "pole jumps"
run "the same swing on rapid moves is no jump" 0 -m dmu-50ev "$paths/pole_rapid.cls"
grep -q 'jump 0 ' "$work/out" || fail "rapid: no jump"

run "malformed records are errors with their line, and the check goes on" 1 -m 3 --csv "$work/bad.csv" "$paths/malformed.cls"
for line in "toolaxis: $paths/malformed.cls:3: GOTO needs 3 or 6 numbers, found 2" \
            "toolaxis: $paths/malformed.cls:4: not a number: 'x'" \
            "toolaxis: $paths/malformed.cls:5: not a finite number: 'nan'" \
            "toolaxis: $paths/malformed.cls:6: number out of range: '1e999'" \
            "toolaxis: $paths/malformed.cls:7: GOTO needs 3 or 6 numbers, found 7" \
            "toolaxis: $paths/malformed.cls:8: a zero tool axis has no direction"; do
  has "malformed stderr" "$work/err" "$line"
done
has "malformed: every record has its row" "$work/bad.csv" "3,,,,,,,,,error,,"
[ "$(wc -l <"$work/bad.csv")" = 9 ] || fail "malformed: CSV rows"
grep -q '^problems   outside 0, unreachable 0, error 7, ' "$work/out" || fail "malformed: error count"

# A file's first ten errors are listed with their lines, the rest counted
# by kind in one line; every one still counts in the summary.
{ echo "TOOL PATH/MANY"; for n in $(seq 12); do echo "GOTO/1,2"; done; echo "GOTO/x,1,2"; echo "GOTO/1,y,2"
  echo "GOTO/1,2,3,4"; echo "GOTO/1,2,3"; } >"$work/many.cls"
run "a file's errors beyond ten are counted" 1 -m 3 "$work/many.cls"
[ "$(grep -c "^toolaxis: $work/many.cls:[0-9]*: " "$work/err")" = 10 ] || fail "many errors: ten listed"
has "many errors" "$work/err" "toolaxis: $work/many.cls:11: GOTO needs 3 or 6 numbers, found 2"
has "many errors" "$work/err" "toolaxis: $work/many.cls: 5 more errors: 3 GOTO needs 3 or 6 numbers, 2 not a number"
[ "$(wc -l <"$work/err")" = 11 ] || fail "many errors: eleven lines"
grep -q '^problems   outside 0, unreachable 0, error 15, ' "$work/out" || fail "many errors: all counted"

# No CL record at all is no toolpath: an error, not "fine".
run "an empty file" 2 -m 3 "$paths/empty.cls"
has "empty" "$work/err" "toolaxis: $paths/empty.cls: no CL records"
printf 'hello\nthis is no toolpath\n' >"$work/prose.txt"
run "a text that is no CL file" 2 -m 3 "$work/prose.txt"
has "prose" "$work/err" "toolaxis: $work/prose.txt: no CL records"
[ ! -s "$work/out" ] || fail "no CL records: a summary was written"
run "a file without motion" 0 -m 3 "$paths/no_motion.cls"
has "no motion" "$work/out" "moves      0: 0 rapid, 0 feed; 1 operation: EMPTY"
run "CR LF line ends" 0 -m 3 --from 0,90 --csv "$work/crlf.csv" "$paths/crlf.cls"
# The continued record, read across CR LF: its axis as written, A -6 and C 90.
# (The axes hold 3 and 6 degrees to 7 decimals: the angles agree to 4.)
grep -q -E '^3,1,0,10,-0.1045285,0,0.9945219,-6\.0000[0-9]*,90(\.0000[0-9]*)?,ok,(2\.9999|3\.0000)[0-9]*,$' "$work/crlf.csv" \
  || fail "CR LF rows"
run "a record going on past the end of the file" 1 -m 3 "$paths/continued_at_end.cls"
has "continued at end" "$work/err" "toolaxis: $paths/continued_at_end.cls:2: the record goes on past the end of the file"
{ printf 'PAINT/'; head -c 1000000 /dev/zero | tr '\0' 'x'; printf '\nGOTO/1,2,3,0,0,1\nGOTO/1,2,3,%*s0,0,1\n' 1000000 ''; } >"$work/long.cls"
run "1 MB lines" 0 -m 3 "$work/long.cls"
has "long lines" "$work/out" "moves      2: 0 rapid, 2 feed; 0 operations"
# A line of 4 MiB less a byte is read, one of 4 MiB skipped, a record
# continued past 4 MiB cut short; the lines after are counted on, however
# many threads read the file and in whatever pieces.
python3 - "$work/longest.cls" <<'PY'
import sys
longest = 4 << 20
with open(sys.argv[1], "w") as f:
    f.write("GOTO/0,0,10,0,0,1\n")
    f.write("PAINT/" + "x" * (longest - 1 - 6) + "\n")
    f.write("PAINT/" + "x" * (longest - 6) + "\r\n")
    f.write("PPRINT/" + "y" * (3 << 20) + "$\n" + "z" * (2 << 20) + "\n")
    f.write("GOTO/1,2,oops\nGOTO/1,0,10,0,0,1\n")
PY
for how in "1 0" "8 0" "3 5"; do
  TOOLAXIS_BATCH_SIZE=${how#* } run "4 MiB lines, ${how% *} threads" 1 -m 3 --threads "${how% *}" "$work/longest.cls"
  has "longest line skipped" "$work/err" "toolaxis: $work/longest.cls:3: line too long, skipped"
  has "longest record cut short" "$work/err" "toolaxis: $work/longest.cls:4: record cut short"
  has "after the longest" "$work/err" "toolaxis: $work/longest.cls:6: not a number: 'oops'"
  [ "$(wc -l <"$work/err")" = 3 ] || { fail "4 MiB lines: messages"; cat "$work/err"; }
  has "longest moves" "$work/out" "moves      3: 0 rapid, 3 feed; 0 operations"
done
run "standard input without CL records" 2 -m 3 - <"$paths/empty.cls"
has "standard input" "$work/err" "toolaxis: <stdin>: no CL records"
run "standard input" 0 -m 3 --from 0,90 - <"$paths/realistic.cls"
has "standard input moves" "$work/out" "moves      23: 2 rapid, 21 feed; 2 operations: VARIABLE_CONTOUR, FINISH_WALL"
# Line numbers are whole numbers in the CSV, however large.
{ yes '$$ comment' | head -n 99999; echo 'GOTO/1,2,3,0,0,1'; } >"$work/late.cls"
run "a move on line 100000" 0 -m 3 --csv "$work/late.csv" "$work/late.cls"
grep -q '^100000,1,2,3,0,0,1,' "$work/late.csv" || { fail "line 100000 in the CSV"; tail -1 "$work/late.csv"; }

# Jump causes: the tool axis itself turning more than the step.
run "the tool axis turns 12 degrees in one move" 1 -m 3 --csv "$work/axis.csv" "$paths/axis_turn.cls"
grep -q -E "^  jump +$paths/axis_turn.cls:5  A -30.000 -> -30.000, C 12.000 -> 24.000 \(axis; the tool axis turned 5.992\)$" \
  "$work/out" || fail "axis cause"
grep -q -E '^5,0,0,0,.*,ok,12(\.0*[0-9]*)?,axis$' "$work/axis.csv" || fail "axis cause in the CSV"
grep -q '^hint' "$work/out" && fail "a hint toward --plan with nothing to unwind"

# check --plan: the poses over the whole path, against optima known by hand.
plan_run() { # plan_run NAME NEAREST_STATUS PLAN_STATUS FILE MACHINE: both choices, the plan last
  run "$1 (nearest choice)" "$2" -m "$5" "$paths/$4" && cp "$work/out" "$work/nearest"
  run "$1 (plan)" "$3" --plan -m "$5" "$paths/$4"
}
plan_run "one and a half turns of C from 0" 1 0 one_and_a_half_turns.cls 3
has "one and a half turns: nearest unwinds once" "$work/nearest" \
  "problems   outside 0, unreachable 0, error 0, jump 1 (pole 0, limit 1, branch 0, axis 0); pole moves 0"
grep -q '^hint       check --plan chooses' "$work/nearest" || fail "no hint toward --plan after an unwind"
has "one and a half turns: the plan cuts on" "$work/out" "plan       jumps while cutting 0 (nearest choice: 1)"
has "one and a half turns: the plan starts near -360" "$work/out" "  start      A -30.000, C -360.000"
grep -q '^hint' "$work/out" && fail "a hint toward --plan under --plan"

plan_run "two operations, a rapid move between" 1 0 two_operations.cls 3
has "two operations: the plan" "$work/out" "plan       jumps while cutting 0 (nearest choice: 2)"
has "two operations: the unwind on the rapid move" "$work/out" \
  "  unwind     $paths/two_operations.cls:106  A -30.000 -> -30.000, C 40.000 -> -320.000 (rapid move)"
has "two operations: turns" "$work/out" "  turns      1 on rapid moves, 0 on feed moves"

# The rapid moves go along the axis in force; the plan turns back on the
# first where C may: 38 at GOTO 199, line 3 + 200 + 2 * 7 + 2.
plan_run "an unwind on a rapid move without an axis" 1 0 unwind_on_rapid.cls 3
has "unwind on a rapid move: where" "$work/out" \
  "  unwind     $paths/unwind_on_rapid.cls:219  A -30.000 -> -30.000, C 38.000 -> -322.000 (rapid move)"

plan_run "an unwind that cannot be avoided" 1 1 one_unwind.cls 3
has "one unwind: the plan has one" "$work/out" "plan       jumps while cutting 1 (nearest choice: 2)"
# The one move of 4.5 degrees is where turning back costs least: 355.5, not 358.
grep -q -E "^  jump +$paths/one_unwind.cls:254  A -30.000 -> -30.000, C 140.000 -> -215.500 \(limit; " "$work/out" \
  || fail "one unwind: on the cheapest move"

plan_run "across the pole" 1 1 pole_feed.cls dmu-50ev
has "pole: no plan does better" "$work/out" "plan       jumps while cutting 5 (nearest choice: 5)"
grep -q 'jump 5 (pole 5, limit 0, branch 0, axis 0)' "$work/out" || fail "pole: causes under --plan"

plan_run "beyond the travel whatever the choice" 1 1 outside_stretch.cls 3
has "outside stretch: counted, no jumps" "$work/out" \
  "problems   outside 5, unreachable 0, error 0, jump 0 (pole 0, limit 0, branch 0, axis 0); pole moves 0"

plan_run "the other branch, cheaper than an unwind" 1 1 branch.cls nc-1325ip
grep -q 'jump 2 (pole 0, limit 2, branch 0, axis 0)' "$work/nearest" || fail "branch: the nearest choice's limits"
has "branch: the plan" "$work/out" "plan       jumps while cutting 1 (nearest choice: 2)"
# Where the branch changes is a tie (every move costs the same): one does.
grep -q -E "^  jump +$paths/branch.cls:[0-9]+  B -10.000 -> 10.000, C [0-9.]+ -> -[0-9.]+ \(branch; " "$work/out" \
  || fail "branch cause"

# A plan is followed as the survey reads, or with a CSV the files are read
# again: the same summary and messages either way, over every fixture.
followed_and_read_again() { # followed_and_read_again NAME MACHINE FILE...
  local name=$1 machine=$2
  shift 2
  "$toolaxis" check --plan -m "$machine" "$@" >"$work/followed" 2>&1
  "$toolaxis" check --plan -m "$machine" --csv "$work/again.csv" "$@" >"$work/read_again" 2>&1
  cmp -s "$work/followed" "$work/read_again" || { fail "plan of $name on $machine: followed and read again differ"; diff "$work/followed" "$work/read_again" | head -5; }
}
for cl in "$paths"/*.cls; do
  for machine in 3 nc-1325ip; do
    followed_and_read_again "$cl" $machine "$cl" "$paths/malformed.cls"
  done
done
# Long paths, with unread records here and there: one with a still tool
# axis, where either turn of C may serve until the end (nothing settles, so
# most moves wait without their answers and have them worked out again),
# and one that settles often.
awk 'BEGIN { print "TOOL PATH/STILL,TOOL,BALL"; for (m = 0; m < 150000; ++m) {
  if (m % 35000 == 7) print "GOTO/1,2"; else printf "GOTO/%d,%d,5,0.3,0.2,0.9327379\n", m % 100, m % 7 } }' >"$work/still.cls"
awk 'BEGIN { print "TOOL PATH/SWEEP,TOOL,BALL"; for (m = 0; m < 60000; ++m) {
  if (m % 1000 == 0) print "RAPID"; if (m % 25000 == 3) print "GOTO/1,2,3,4";
  t = (20 + 20 * sin(m * 1e-3)) * 3.141592653589793 / 180; c = m * 2e-3
  printf "GOTO/%d,%d,5,%.7f,%.7f,%.7f\n", m % 100, m % 7, sin(t) * cos(c), sin(t) * sin(c), cos(t) } }' >"$work/sweep.cls"
followed_and_read_again "two long paths" 3 "$work/still.cls" "$work/sweep.cls"
has "long paths: an error's place" "$work/followed" "  error       $work/still.cls:35009  GOTO needs 3 or 6 numbers, found 2"
followed_and_read_again "two long paths" nc-1325ip "$work/sweep.cls" "$work/still.cls"

# No plan is worse than the nearest choice: fewer moves outside, or as many
# and no more jumps while cutting; on every machine, those of files too.
for machine in 1 2 3 4 6 7 8 9 "$here"/../../examples/machines/*.toml; do
  for cl in "$here/../../examples/sample.cls" "$paths/one_unwind.cls" "$paths/branch.cls"; do
    "$toolaxis" check -m "$machine" "$cl" >"$work/nearest" 2>/dev/null
    "$toolaxis" check --plan -m "$machine" "$cl" >"$work/planned" 2>/dev/null
    python3 - "$work/nearest" "$work/planned" <<'PY' || fail "plan worse than the nearest choice: $machine on $cl"
import re, sys
def outside(text): return int(re.search(r"^problems   outside (\d+),", text, re.M).group(1))
nearest, planned = open(sys.argv[1]).read(), open(sys.argv[2]).read()
jumps, nearest_jumps = map(int, re.search(r"^plan       jumps while cutting (\d+) \(nearest choice: (\d+)\)", planned, re.M).groups())
assert nearest_jumps == int(re.search(r"^problems .* jump (\d+) ", nearest, re.M).group(1))
assert (outside(planned), jumps) <= (outside(nearest), nearest_jumps), (outside(planned), jumps, outside(nearest), nearest_jumps)
PY
  done
done

# A plan from --from, from standard input (read twice), with its CSV and plot.
run "a plan from --from, read from standard input" 0 --plan -m 3 --from -30,340 --csv "$work/plan.csv" \
  --plot "$work/plan.svg" - <"$paths/one_and_a_half_turns.cls"
has "plan from --from" "$work/out" "plan       jumps while cutting 0 (nearest choice: 2)"
[ "$(wc -l <"$work/plan.csv")" = 137 ] || fail "plan CSV rows"
python3 "$here/model.py" 3 "$work/plan.csv" || fail "plan: angles do not give the axes back"
grep -q 'class="nearest"' "$work/plan.svg" || fail "the plot has no nearest choice under the plan"
rsvg-convert "$work/plan.svg" -o "$work/plan.png" || fail "plan.svg does not render"

# Names in any script, with spaces: the CL file, its CSV and its plot.
dir="$work/папка с пробелом"
mkdir -p "$dir"
cp "$paths/outside.cls" "$dir/деталь 1.cls"
run "a Cyrillic file name with spaces" 1 -m 3 --csv "$dir/ходы 1.csv" --plot "$dir/график 1.svg" "$dir/деталь 1.cls"
grep -q -E "^  outside +$dir/деталь 1.cls:3  A -150.000, C 0.000$" "$work/out" || fail "Cyrillic name in the summary"
[ -s "$dir/ходы 1.csv" ] && [ -s "$dir/график 1.svg" ] || fail "CSV and plot under Cyrillic names"
if [ -n "${TOOLAXIS_UNDER_WINE:-}" ]; then
  run "a Windows path with a drive and backslashes" 1 -m 3 "Z:$(tr / '\\' <<<"$dir/деталь 1.cls")"
  grep -q -F 'деталь 1.cls:3  A -150.000' "$work/out" || fail "Windows path in the summary"
fi

# Usage and read errors: exit 2.
run "missing machine" 2 "$paths/empty.cls"
run "unknown machine" 2 -m nope "$paths/empty.cls"
run "a file that cannot be read" 2 -m 3 "$work/missing.cls"
grep -q "cannot open $work/missing.cls" "$work/err" || fail "missing file named"
run "a bad --max-step" 2 -m 3 --max-step 0 "$paths/empty.cls"
run "a bad --from" 2 -m 3 --from x "$paths/empty.cls"
cp "$paths/winding.cls" "$work/keep.cls"
run "an output over an input" 2 -m 3 --csv "$work/keep.cls" "$work/keep.cls"
cmp -s "$paths/winding.cls" "$work/keep.cls" || fail "the input was written over"
run "a CSV that cannot be written" 2 -m 3 --csv "$work/no/such/dir.csv" "$paths/empty.cls"

# The plot: SVG that renders, no script, marks where the problems are.
awk 'BEGIN { for (m = 0; m < 300000; ++m) printf "GOTO/%d,0,0,%.6f,%.6f,0.8\n", m % 100, 0.6 * sin(m / 500), 0.6 * cos(m / 500) }' >"$work/long_path.cls"
# 300,000 moves turning the axis round 95 and a half times: C unwinds 95 times.
run "a long path" 1 -m 3 --plot "$work/long.svg" "$work/long_path.cls"
grep -q 'jump 95 (pole 0, limit 95, branch 0, axis 0)' "$work/out" || fail "long path: unwinds"
[ "$(stat -c %s "$work/long.svg")" -lt 1000000 ] || fail "the plot of 300,000 moves is 1 MB or more"
for svg in winding pole outside long; do
  rsvg-convert "$work/$svg.svg" -o "$work/$svg.png" || fail "$svg.svg does not render"
  grep -q '<script' "$work/$svg.svg" && fail "$svg.svg has a script"
done
python3 - "$work/winding.svg" "$work/pole.svg" "$work/outside.svg" <<'PY' || fail "plot marks"
import sys, xml.etree.ElementTree as ET
ns = {"s": "http://www.w3.org/2000/svg"}
def marks(path, kind):
    root = ET.parse(path).getroot()
    assert root.get("version") == "1.1", "SVG 1.1"
    title = root.find("s:text", ns).text
    assert "on " in title, title
    return sorted({int(e.get("data-move")) for e in root.iter() if e.get("class") == kind})
# winding.cls: the 7th move (index 6) unwinds C; pole_feed.cls: moves 1 to 5 swing C.
assert marks(sys.argv[1], "jump") == [6], marks(sys.argv[1], "jump")
assert marks(sys.argv[1], "outside") == [], "no outside"
assert marks(sys.argv[2], "jump") == [1, 2, 3, 4, 5], marks(sys.argv[2], "jump")
# outside.cls: the second move (index 1) alone is beyond the travel.
root = ET.parse(sys.argv[3]).getroot()
bands = [(int(e.get("data-move")), int(e.get("data-end"))) for e in root.iter() if e.get("class") == "outside"]
assert bands == [(1, 2), (1, 2)], bands  # one band in each panel
print("ok   plot marks")
PY

# The time at the programmed feeds, worked by hand on the A/C table with
# speeds: A 90 and C 180 degrees a minute, X and Y 1000, Z 500 mm a minute.
# The tool stands along Z at A0 C0, so the machine position is the tip,
# until the last move tilts A by 30 about a standing tip. A feed move
# before any feed is not timed; 30 mm at 600: 0.05; 10 mm down at 600
# wants 1/60 min but Z needs 0.02, held back to 0.833 of its feed; half a
# circle of radius 10 at 0.2 per revolution and 1000 rpm: 10 pi / 200;
# 50 mm up at Z's rapid speed: 0.1; A turned 30 at its 90: 1/3. The NC
# programs run the same way with a straight move for the arc (0.1), and
# a dwell's F that is no feed; G93's F2 takes half a minute.
sed -e 's/^travel = \[-90, 90\]/&\nspeed = 90/' -e 's/^axis = \[0, 0, 1\]/&\nspeed = 180/' \
  -e 's/^y = \[-40, 40\]/&\nspeed = [1000, 1000, 500]/' "$here/machines/tilting-table.toml" >"$work/speeds.toml"
printf '%s\n' UNITS/MM FROM/0,0,0,0,0,1 GOTO/0,0,10 FEDRAT/MMPM,600 GOTO/30,0,10 GOTO/30,0,0 SPINDL/RPM,1000,CLW \
  FEDRAT/MMPR,0.2 CIRCLE/30,10,0,0,0,1,10 GOTO/30,20,0 RAPID GOTO/30,20,50 FEDRAT/MMPM,6000 \
  GOTO/30,20,50,0,0.5,0.8660254038 >"$work/time.cls"
printf '%s\n' "G90 G21 G94" "G0 X0 Y0 Z0 A0 C0" "G1 Z10" "G1 X30 F600" "Z0" "G95 S1000 F0.2" "G1 Y20" "G0 Z50" \
  "G4 F5" "G1 Y0" "G93 G1 A30 F2" "M30" >"$work/time.nc"
printf '%s\n' "0 BEGIN PGM T MM" "1 TOOL CALL 1 Z S1000" "2 L X+0 Y+0 Z+0 A+0 C+0 R0 FMAX" "3 L Z+10 R0 F AUTO" \
  "4 L X+30 F600" "5 L Z+0" "6 L Y+20 FU0.2" "7 L Z+50 FMAX" "8 L A+30 F90" "9 END PGM T MM" >"$work/time.h"
time_case() { # time_case NAME FILE TIME NOT_TIMED_LINE HELD_LINE
  run "the time, $1" 0 -m "$work/speeds.toml" --max-step 90 --tolerance 100 "$2" || return
  local name=$2
  has "$1: time" "$work/out" "time       $3"
  has "$1: not timed" "$work/out" "  not timed  1 feed move with no feed per minute known, the first at $name:$4"
  has "$1: held back" "$work/out" \
    "held back  1 blocks by axis speed: Z 1; the slowest at $name:$5 keeps 0.833 of its feed"
}
time_case "a CL file" "$work/time.cls" "0.560 min at the programmed feeds, 0.100 min rapid, 0.660 in all" 3 6
time_case "an ISO program" "$work/time.nc" "0.770 min at the programmed feeds, 0.100 min rapid, 0.870 in all" 3 5
time_case "a Heidenhain program" "$work/time.h" "0.503 min at the programmed feeds, 0.100 min rapid, 0.603 in all" 4 6
# A half circle of radius 10 at 6000 mm/min: X swings 10 either way though
# its ends share X, so at 1000 a minute it keeps 1/6 of the feed.
printf '%s\n' FEDRAT/MMPM,6000 GOTO/30,0,0,0,0,1 CIRCLE/30,10,0,0,0,1,10 GOTO/30,20,0 >"$work/swing.cls"
run "an arc's swing" 0 -m "$work/speeds.toml" "$work/swing.cls" &&
  has "swing: held back" "$work/out" \
    "held back  1 blocks by axis speed: X 1; the slowest at $work/swing.cls:4 keeps 0.167 of its feed"
# An NC program's arc about its centre, at 1000 mm/min from X10 Y0 (Z0) to
# the quarter turn on: a quarter circle of radius 10 (15.7 mm, 0.016 min)
# or three quarters (47.1 mm, 0.047), by G2/G3 with I J K or R (R < 0:
# the longer, about X10 Y10), Heidenhain's DR about CC and CR's R; the three quarters
# about the zero pass X-10, about X10 Y10 X20. In
# G18 Z X turn about Y (G2 the quarter) and Z, at 500 a minute, swings 10
# a radian: held to half its feed.
arc_case() { # arc_case NAME MINUTES X_USED EXTENSION LINES...
  local name=$1 minutes=$2 used=$3 ext=$4
  shift 4
  printf '%s\n' "$@" >"$work/arc.$ext"
  run "an NC arc, $name" 0 -m "$work/speeds.toml" --tolerance 100 "$work/arc.$ext" || return
  has "$name: time" "$work/out" "time       $minutes min at the programmed feeds, 0.000 min rapid, $minutes in all"
  has "$name: X used" "$work/out" "X used     $used of its travel -50 .. 150"
}
iso_start=("G90 G21 G17" "G0 X10 Y0 Z0 A0 C0")
arc_case "G3 I J" 0.016 "0.000 .. 10.000" nc "${iso_start[@]}" "G3 X0 Y10 I-10 J0 F1000"
arc_case "G2 I J" 0.047 "-10.000 .. 10.000" nc "${iso_start[@]}" "G2 X0 Y10 I-10 J0 F1000"
arc_case "G3 R" 0.016 "0.000 .. 10.000" nc "${iso_start[@]}" "G3 X0 Y10 R10 F1000"
arc_case "G3 R, the longer" 0.047 "0.000 .. 20.000" nc "${iso_start[@]}" "G3 X0 Y10 R-10 F1000"
arc_case "G18 G2" 0.031 "0.000 .. 10.000" nc "${iso_start[@]}" "G18 G2 X0 Z10 I-10 K0 F1000"
has "G18: held back" "$work/out" \
  "held back  1 blocks by axis speed: Z 1; the slowest at $work/arc.nc:3 keeps 0.500 of its feed"
arc_case "G18 G3" 0.094 "-10.000 .. 10.000" nc "${iso_start[@]}" "G18 G3 X0 Z10 I-10 K0 F1000"
for sense in "DR+ 0.016 0.000" "DR- 0.047 -10.000"; do
  read -r dr minutes low <<<"$sense"
  arc_case "Heidenhain $dr" "$minutes" "$low .. 10.000" h "0 BEGIN PGM A MM" "1 L X+10 Y+0 Z+0 A+0 C+0 R0 FMAX" "2 CC X+0 Y+0" \
    "3 C X+0 Y+10 $dr R0 F1000" "4 END PGM A MM"
done
# CR's R+ is the shorter arc, R- the longer; R0 and RL compensate the radius.
for radius in "R+10 DR+ 0.016 0.000 .. 10.000" "R-10 DR+ 0.047 0.000 .. 20.000" "R-10 DR- 0.047 -10.000 .. 10.000"; do
  read -r r dr minutes used <<<"$radius"
  arc_case "Heidenhain CR $r $dr" "$minutes" "$used" h "0 BEGIN PGM A MM" "1 L X+10 Y+0 Z+0 A+0 C+0 R0 FMAX" \
    "2 CR X+0 Y+10 $r $dr RL F1000" "3 END PGM A MM"
done
run "the time under a plan" 0 -m "$work/speeds.toml" --max-step 90 --tolerance 100 --plan "$work/time.cls" &&
  has "plan: time" "$work/out" "time       0.560 min at the programmed feeds, 0.100 min rapid, 0.660 in all"
sed -e '/^speed = \[/d' "$work/speeds.toml" >"$work/turn_speeds.toml"
run "rapid moves of slides without speeds" 0 -m "$work/turn_speeds.toml" --max-step 90 --tolerance 100 "$work/time.cls" &&
  has "no slide speeds" "$work/out" \
    "time       0.557 min at the programmed feeds; rapid moves not timed: an axis that moves has no speed"
run "no speeds, no time" 0 -m "$here/machines/tilting-table.toml" --max-step 90 --tolerance 100 "$work/time.cls" &&
  grep -q -E '^(time|held back) ' "$work/out" && fail "a machine without speeds shows the time"

# Progress: never on a pipe; on a terminal once the check takes over a second.
# (Under Wine no console can be had: the Windows run stops here.)
if [ -n "${TOOLAXIS_UNDER_WINE:-}" ]; then
  [ "$failures" = 0 ] && echo "all check cases pass" || { echo "$failures failing"; exit 1; }
  exit 0
fi
mkfifo "$work/slow.cls"
moves() { awk -v n="$1" 'BEGIN { for (m = 0; m < n; ++m) printf "GOTO/%d,0,0,0,0,1\n", m }'; }
{ moves 5000; sleep 1.5; moves 40000; } >"$work/slow.cls" &
"$toolaxis" check -m 3 "$work/slow.cls" >/dev/null 2>"$work/err"
wait
[ -s "$work/err" ] && fail "progress drawn on a pipe: $(cat "$work/err")"
{ moves 5000; sleep 1.5; moves 40000; } >"$work/slow.cls" &
script -q -e -c "$toolaxis check -m 3 $work/slow.cls" /dev/null >"$work/tty" </dev/null
wait
grep -q 'moves/s' "$work/tty" || fail "no progress line on a terminal"
grep -q $'\r\033\[K' "$work/tty" || fail "the progress line is not cleared"
grep -q '^moves      45000: ' <(tr -d '\r' <"$work/tty") || fail "summary after the progress line"

## The tip: machine positions, slide travel, arcs, deviation, --linearize.
machines=$here/machines
tilting=$machines/tilting-table.toml

# A table tilting 10 degrees about X, the tip 200 from it on the part: the
# machine moves its axes in a straight line, the tip leaves the point by
# the sagitta, 200 (1 - cos 5) = 0.7611. Nine equal parts of 10/9 degrees
# stay within 0.01 (0.0094), eight would not (0.0119): 8 records inserted.
run "a table tilting under a tip off its axis" 1 -m "$tilting" --max-step 20 --csv "$work/sagitta.csv" \
  --linearize "$work/sagitta.cls" "$paths/sagitta.cls"
has "sagitta" "$work/out" "deviation  max 0.7611 at $paths/sagitta.cls:3; 1 feed move beyond 0.01"
has "sagitta listed" "$work/out" "  deviation   $paths/sagitta.cls:3  0.7611"
has "sagitta slides" "$work/out" "Y used     0.000 .. 34.730 of its travel -40 .. 40"
has "sagitta tool" "$work/out" "tool       length 0, origin 0, 0, 0, units mm (from the machine)"
has "sagitta inserted" "$work/out" "linearize  8 records inserted into $work/sagitta.cls"
has "sagitta: rotary problems as before" "$work/out" "problems   outside 0, unreachable 0, error 0, jump 0 (pole 0, limit 0, branch 0, axis 0); pole moves 1"
has "CSV with positions" "$work/sagitta.csv" "line,x,y,z,i,j,k,A,C,X,Y,Z,status,step,jump,deviation"
has "first move: no deviation" "$work/sagitta.csv" "2,0,0,200,0,0,1,0,0,0,0,200,pole,,,"
# Machine Y = 200 sin 10, Z = 200 cos 10.
grep -q -E '^3,0,0,200,[^,]+,[^,]+,[^,]+,(9\.99999|10)[0-9.]*,0,0,34\.7296355[0-9]*,196\.9615506[0-9]*,ok,[0-9.]+,,0\.76106038' \
  "$work/sagitta.csv" || { fail "sagitta CSV row"; cat "$work/sagitta.csv"; }
[ "$(grep -c '^GOTO/0,0,200,' "$work/sagitta.cls")" = 10 ] || fail "linearized: 10 GOTO records"
# Inserted as lines 3 to 10, before the record they split; the rest as it was.
diff <(sed '3,10d' "$work/sagitta.cls") "$paths/sagitta.cls" >/dev/null \
  || { fail "linearized: the input's own bytes changed"; diff "$work/sagitta.cls" "$paths/sagitta.cls"; }
run "the linearized copy stays within the tolerance" 0 -m "$tilting" --max-step 20 --csv "$work/parts.csv" "$work/sagitta.cls"
# Each inserted axis at its part's fraction of the turn: A by 10/9 degrees.
python3 - "$work/parts.csv" <<'PY' || fail "inserted axes are not equal parts of the turn"
import csv, sys
rows = list(csv.DictReader(open(sys.argv[1])))
angles = [float(r["A"]) for r in rows]
assert len(angles) == 10, angles
assert all(abs(a - 10 * n / 9) < 1e-9 for n, a in enumerate(angles)), angles
PY
has "linearized check" "$work/out" "deviation  max 0.0094 at $work/sagitta.cls:5; 0 feed moves beyond 0.01"
# A tolerance of 1 leaves the move whole; --tcp measures nothing.
run "a wider tolerance" 0 -m "$tilting" --max-step 20 --tolerance 1 --linearize "$work/whole.cls" "$paths/sagitta.cls"
cmp -s "$work/whole.cls" "$paths/sagitta.cls" || fail "nothing to split: the copy is not the input"
has "nothing inserted" "$work/out" "linearize  0 records inserted into $work/whole.cls"
run "--tcp" 0 -m "$tilting" --max-step 20 --tcp "$paths/sagitta.cls"
has "tcp" "$work/out" "deviation  not measured: the control keeps the tip on the line (--tcp)"
# CR LF line ends and standard input: inserted records take the record's ending.
sed 's/$/\r/' "$paths/sagitta.cls" >"$work/sagitta_crlf.cls"
run "linearize from standard input, CR LF" 1 -m "$tilting" --max-step 20 --linearize "$work/crlf_out.cls" - <"$work/sagitta_crlf.cls"
[ "$(grep -c $'\r$' "$work/crlf_out.cls")" = 12 ] || fail "CR LF: every line of the copy ends in CR LF"
# A pipe is read once: kept for the unit's reading and the copy's. (Wine
# has no way into a shell's pipe.)
if [ -z "${TOOLAXIS_UNDER_WINE:-}" ]; then
  run "linearize from a pipe" 1 -m "$tilting" --max-step 20 --linearize "$work/piped.cls" <(cat "$paths/sagitta.cls")
  cmp -s "$work/piped.cls" "$work/sagitta.cls" || fail "a pipe linearized otherwise than its file"
fi
# A plan splits along its own poses: here the same, followed beside the
# reading or read again for a CSV.
for csv in "" "--csv $work/plan_split.csv"; do
  run "linearize under a plan ${csv:+with a CSV}" 1 --plan -m "$tilting" --max-step 20 $csv --linearize "$work/planned.cls" "$paths/sagitta.cls"
  cmp -s "$work/planned.cls" "$work/sagitta.cls" || fail "a plan's copy differs ${csv:+with a CSV}"
done
run "arcs under a plan, from standard input" 1 --plan -m "$tilting" --csv "$work/plan_arc.csv" - <"$paths/arc.cls"
has "planned arcs" "$work/out" "linear     outside 2 (X 1, Y 2, Z 0)"
# Two files as one path, the first without its last line end: one copy,
# the second's first record on a line of its own.
printf 'GOTO/0,0,200,0,0,1' >"$work/first.cls"
tail -n +3 "$paths/sagitta.cls" >"$work/second.cls"
run "linearize two files" 1 -m "$tilting" --max-step 20 --linearize "$work/both.cls" "$work/first.cls" "$work/second.cls"
[ "$(head -2 "$work/both.cls" | tail -1 | cut -c1-16)" = "GOTO/0,0,200,0,-" ] && [ "$(wc -l <"$work/both.cls")" = 11 ] \
  || { fail "two files linearized as one"; cat "$work/both.cls"; }
run "the output is an input" 2 -m "$tilting" --linearize "$paths/sagitta.cls" "$paths/sagitta.cls"
has "not written over" "$work/err" "toolaxis: $paths/sagitta.cls is an input; it will not be written over"

# A fork head whose pivots lie at the tip turns the tool about it: the tip
# stays on the line whatever the head does.
run "a head pivoting at the tip" 0 -m "$machines/pivot-head.toml" --tool-length 120 --max-step 180 "$paths/pivot.cls"
grep -q -E "^deviation  max 0\.0000 at $paths/pivot.cls:[0-9]+; 0 feed moves beyond 0.01$" "$work/out" || fail "pivot at the tip"

# Arcs: their slide travel over the whole arc, not its ends (Y reaches 50
# at the top of the first; the second, clockwise about -Z, passes over the
# top too: 58.310 from its centre); no deviation.
run "arcs reach past their ends" 1 -m "$tilting" --csv "$work/arc.csv" --plot "$work/arc.svg" "$paths/arc.cls"
# The plot's third panel: X, Y and Z, the moves beyond marked.
grep -q 'data-axis="XYZ"' "$work/arc.svg" || fail "no panel of the slides"
[ "$(grep -c '<rect class="outside"' "$work/arc.svg")" -ge 1 ] || fail "slides beyond their travel not marked"
rsvg-convert "$work/arc.svg" -o "$work/arc.png" || fail "the plot with slides does not render"
has "arc Y" "$work/out" "Y used     -30.000 .. 58.310 of its travel -40 .. 40"
has "arc X" "$work/out" "X used     -58.310 .. 58.310 of its travel -50 .. 150"
has "arc outside" "$work/out" "linear     outside 2 (X 1, Y 2, Z 0)"
has "arc listed" "$work/out" "  outside     $paths/arc.cls:4  Y 50.000, 10.000 beyond its travel"
has "arc: no deviation" "$work/arc.csv" "4,-50,0,0,0,0,1,0,0,-50,0,0,outside,0,,"
# That file has a TOOL PATH record before its first move: the host's, whose
# arcs turn clockwise about the record's axis, as its axes above are
# written. Read counter-clockwise, both arcs go round below their centre;
# a file without TOOL PATH is read so, unless told otherwise; the sense is
# known where the file is read in pieces of a record, after a PARTNO.
run "host arcs told counter-clockwise" 1 -m "$tilting" --circle ccw "$paths/arc.cls"
has "ccw X" "$work/out" "X used     -50.000 .. 50.000 of its travel -50 .. 150"
has "ccw Y" "$work/out" "Y used     -58.310 .. 0.000 of its travel -40 .. 40"
sed 1d "$paths/arc.cls" >"$work/plain_arc.cls"
run "arcs of a CL file without TOOL PATH" 1 -m "$tilting" "$work/plain_arc.cls"
has "plain Y" "$work/out" "Y used     -58.310 .. 0.000 of its travel -40 .. 40"
run "arcs of a CL file without TOOL PATH, told clockwise" 1 -m "$tilting" --circle cw "$work/plain_arc.cls"
has "plain cw Y" "$work/out" "Y used     -30.000 .. 58.310 of its travel -40 .. 40"
{ echo "PARTNO/ARC"; cat "$paths/arc.cls"; } >"$work/partno_arc.cls"
TOOLAXIS_BATCH_SIZE=1 run "host arcs in pieces of a record" 1 -m "$tilting" --threads 3 "$work/partno_arc.cls"
has "pieces Y" "$work/out" "Y used     -30.000 .. 58.310 of its travel -40 .. 40"

# On a table machine the two branches put the part on opposite sides: the
# nearest choice from A 30, C 180 puts X at -100, beyond -50; the plan
# takes the other branch.
run "the nearest branch runs X past its end" 1 -m "$tilting" --from 30,180 "$paths/two_sides.cls"
has "two sides: X" "$work/out" "X used     -100.000 .. -100.000 of its travel -50 .. 150"
has "two sides: outside" "$work/out" "linear     outside 2 (X 2, Y 0, Z 0)"
has "two sides: rotary fine" "$work/out" "problems   outside 0, unreachable 0, error 0, jump 0 (pole 0, limit 0, branch 0, axis 0); pole moves 0"
# The same with C limited, where the tip of every pose is put ahead of the
# choice among them: each branch's own position, from either side.
sed 's/^axis = \[0, 0, 1\]$/&\ntravel = [-360, 360]/' "$tilting" >"$work/limited-c.toml"
for from in "30,180 -100.000" "-30,0 100.000" "30,-180 -100.000"; do
  run "a limited C from ${from% *}" "$([ "${from#* }" = 100.000 ] && echo 0 || echo 1)" -m "$work/limited-c.toml" \
    --from "${from% *}" --csv "$work/sides.csv" "$paths/two_sides.cls"
  has "limited C from ${from% *}: X" "$work/out" "X used     ${from#* } .. ${from#* } of its travel -50 .. 150"
done
run "the plan keeps the slides inside" 0 --plan -m "$tilting" --from 30,180 "$paths/two_sides.cls"
has "plan: X" "$work/out" "X used     100.000 .. 100.000 of its travel -50 .. 150"
has "plan: inside" "$work/out" "linear     outside 0 (X 0, Y 0, Z 0)"

# The unit: --units, else UNITS/, else FEDRAT/, else the machine's; the
# machine's millimetres are turned into inches.
printf 'FEDRAT/MMPM,100\nUNITS/INCHES\nGOTO/1,0,0,0,0,1\n' >"$work/units.cls"
printf 'FEDRAT/IPM,10\nGOTO/1,0,0,0,0,1\n' >"$work/fedrat.cls"
printf 'GOTO/1,0,0,0,0,1\nUNITS/MM\n' >"$work/late_units.cls"
run "UNITS/ before FEDRAT/" 0 -m "$tilting" "$work/units.cls"
has "units record" "$work/out" "tool       length 0, origin 0, 0, 0, units inch (from the UNITS record)"
has "units: travel in inches" "$work/out" "X used     1.000 .. 1.000 of its travel -1.9685 .. 5.90551"
run "FEDRAT/ alone" 0 -m "$tilting" "$work/fedrat.cls"
has "fedrat" "$work/out" "tool       length 0, origin 0, 0, 0, units inch (from the FEDRAT record)"
run "UNITS/ after the motion" 0 -m "$tilting" "$work/late_units.cls"
has "late units" "$work/out" "tool       length 0, origin 0, 0, 0, units mm (from the UNITS record)"
# Past the first quarter megabyte, which is read apart from what follows.
awk 'BEGIN { print "FEDRAT/MMPM,100"; for (r = 0; r < 20000; ++r) print "GOTO/1,0,0,0,0,1"; print "units/inches" }' \
  >"$work/far_units.cls"
awk 'BEGIN { for (r = 0; r < 20000; ++r) print "GOTO/1,0,0,0,0,1"; print "fedrat/ipm,10" }' >"$work/far_fedrat.cls"
run "a UNITS/ record far on, in small letters" 0 -m "$tilting" "$work/far_units.cls"
has "far units" "$work/out" "tool       length 0, origin 0, 0, 0, units inch (from the UNITS record)"
run "a FEDRAT/ record far on" 0 -m "$tilting" "$work/far_fedrat.cls"
has "far fedrat" "$work/out" "tool       length 0, origin 0, 0, 0, units inch (from the FEDRAT record)"
run "--units wins" 0 -m "$tilting" --units mm --tool-length 5 --origin 1,2,3 - <"$work/units.cls"
has "units given" "$work/out" "tool       length 5, origin 1, 2, 3, units mm (from --units)"
has "units given: travel" "$work/out" "X used     2.000 .. 2.000 of its travel -50 .. 150"
run "an origin that is not three numbers" 2 -m "$tilting" --origin 1,2 "$work/units.cls"
has "bad origin" "$work/err" "toolaxis: --origin: expected X,Y,Z, got '1,2'"
run "a tolerance of zero" 2 -m "$tilting" --tolerance 0 "$work/units.cls"
# Without geometry the summary has no line of it.
run "a built-in machine: no tip" 0 -m 3 --from 0,90 "$paths/realistic.cls"
grep -q -E '^(X used|tool|linear|deviation) ' "$work/out" && fail "a machine without geometry shows the tip"
run "a built-in machine's plot" 0 -m 3 --from 0,90 --plot "$work/plain.svg" "$paths/realistic.cls"
grep -q 'data-axis="XYZ"' "$work/plain.svg" && fail "a panel of slides without geometry"

[ "$failures" = 0 ] && echo "all check cases pass" || { echo "$failures failing"; exit 1; }
