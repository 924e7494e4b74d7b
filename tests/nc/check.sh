#!/usr/bin/env bash
# toolaxis check on NC programs: travel, jump causes and deviation on
# programs whose answers were worked out by hand, both dialects, the
# choice of input, reading faults; and the sample posted and checked.
set -uo pipefail
toolaxis=$1
here=$(cd "$(dirname "$0")" && pwd)
programs=$here/programs
tilting=$here/../cli/machines/tilting-table.toml
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL $*"; failures=$((failures + 1)); }
run() {
  local name=$1 status=$2
  shift 2
  "$toolaxis" check "$@" >"$work/out" 2>"$work/err"
  local got=$?
  [ "$got" = "$status" ] && echo "ok   $name" || { fail "$name: status $got, expected $status"; sed 's/^/    /' "$work/out" "$work/err"; }
}
has() { grep -qF -- "$3" "$2" || { fail "$1: no line '$3' in"; sed 's/^/    /' "$2"; }; }

# Each cause once: the other branch (A -31 -> 31, C 0 -> 180, the same
# axis), the axis itself turning 9, C a whole turn on, past the pole; A
# 100 beyond its travel on a rapid block. Heidenhain's words say the same.
for program in jumps.nc jumps.h; do
  run "jump causes, $program" 1 -m "$tilting" "$programs/$program"
  has "$program" "$work/out" "problems   outside 1, unreachable 0, error 0, jump 4 (pole 1, limit 1, branch 1, axis 1); pole moves 0"
  has "$program" "$work/out" "  jump        $programs/$program:6  A -31.000 -> 31.000, C 0.000 -> 180.000 (branch; the tool axis turned 0.000)"
  has "$program" "$work/out" "  jump        $programs/$program:7  A 31.000 -> 40.000, C 180.000 -> 180.000 (axis; the tool axis turned 9.000)"
  has "$program" "$work/out" "  jump        $programs/$program:8  A 40.000 -> 40.000, C 180.000 -> 540.000 (limit; the tool axis turned 0.000)"
  has "$program" "$work/out" "  outside     $programs/$program:10  A 100.000, C 540.000"
  has "$program" "$work/out" "A used     -31.000 .. 100.000 of its travel -90 .. 90"
  grep -q '^hint' "$work/out" && fail "$program: a hint of --plan, which a program has no use for"
done

# Under G43.5 a block's I J K are its tool axis; without angles written the
# machine takes the inverse's nearest, which the model of the machine turns
# back into that axis; an arc's I J K are its centre, the axis before holds.
run "G43.5: the tool axis from I J K" 1 -m 3 --csv "$work/vector.csv" "$programs/vector.nc"
has "vector" "$work/out" "A used     -30.000 .. 0.000 of its travel -120 .. 10"
python3 "$here/../cli/model.py" 3 "$work/vector.csv" >/dev/null || fail "vector: the angles do not give the axes back"
run "G43.5, three decimals" 1 -m 3 --digits 3 --csv "$work/vector.csv" "$programs/vector.nc"
grep -q '^7,15.000,10.000,10.000,0.300,-0.400,0.866,' "$work/vector.csv" || fail "vector: the arc keeps the axis before"
grep -q '^8,20.000,10.000,10.000,-0.500,0.000,0.866,-30.000,90.000,' "$work/vector.csv" \
  || fail "vector: the angles written are the block's"

# A G43.5 block that writes its angles too: A-30 C90 give I-0.5 K0.866 on
# this machine; A-20 with the same I J K is 10 degrees off, an error.
printf '%s\n' "G21 G90" "G43.5 H1 G1 X0 Y0 Z10 A-30 C90 I-0.5 J0 K0.8660254 F500" \
  "X1 A-20 C90 I-0.5 J0 K0.8660254" "G49" >"$work/both.nc"
run "G43.5 with angles that disagree" 1 -m 3 "$work/both.nc"
has "both" "$work/out" "problems   outside 0, unreachable 0, error 1, jump 1 (pole 0, limit 0, branch 1, axis 0); pole moves 0"
has "both" "$work/out" "  error       $work/both.nc:3  the angles written turn the tool 10.000 degrees off its I J K"

# G68.2 turns the plane 30 degrees about X about (10, 0, 0), G53.1 the tool
# onto its Z: X0 Y0 Z20 in it is the tip at (10, -20 sin 30, 20 cos 30) =
# (10, -10, 17.3205), the tool axis (0, -0.5, 0.866), A -30 and C -180 the
# nearest pose that gives it; G69 back in the part's coordinates.
run "a tilted plane" 1 -m 3 --csv "$work/tilted.csv" "$programs/tilted.nc"
python3 "$here/../cli/model.py" 3 "$work/tilted.csv" >/dev/null || fail "tilted: the angles do not give the axes back"
run "a tilted plane, three decimals" 1 -m 3 --digits 3 --csv "$work/tilted.csv" "$programs/tilted.nc"
has "tilted: the tip and axis in the plane" "$work/tilted.csv" \
  "7,10.000,-10.000,17.321,0.000,-0.500,0.866,-30.000,-180.000,-10.000,10.000,17.321,ok,180.000,pole,"
grep -q '^8,15.000,-10.000,17.321,0.000,-0.500,0.866,-30.000,-180.000,' "$work/tilted.csv" || fail "tilted: X in the plane"
grep -q '^10,0.000,0.000,50.000,0.000,0.000,1.000,0.000,0.000,' "$work/tilted.csv" || fail "tilted: G69 back"

# Heidenhain's PLANE SPATIAL SPA-30 turns the plane -30 degrees about X,
# TURN the tool onto its Z: X0 Y0 Z20 in it is the tip at (0, 20 sin 30,
# 20 cos 30) = (0, 10, 17.321), the axis (0, 0.5, 0.866); PLANE RESET back.
run "a tilted plane, Heidenhain" 1 -m 3 --csv "$work/tilted_h.csv" "$programs/tilted.h"
python3 "$here/../cli/model.py" 3 "$work/tilted_h.csv" >/dev/null || fail "PLANE: the angles do not give the axes back"
run "a tilted plane, Heidenhain, three decimals" 1 -m 3 --digits 3 --csv "$work/tilted_h.csv" "$programs/tilted.h"
has "PLANE: the tip and axis in the plane" "$work/tilted_h.csv" \
  "6,0.000,10.000,17.321,0.000,0.500,0.866,-30.000,0.000,0.000,10.000,17.321,ok,30.000,pole,"
grep -q '^7,5.000,10.000,17.321,0.000,0.500,0.866,' "$work/tilted_h.csv" || fail "PLANE: X in the plane"
grep -q '^9,0.000,0.000,50.000,0.000,0.000,1.000,0.000,0.000,' "$work/tilted_h.csv" || fail "PLANE RESET: back"

# A program for a horizontal spindle on a machine whose tool is along Z.
printf '0 BEGIN PGM H MM\n1 TOOL CALL 2 Y S3000\n2 L X+0 Y+0 Z+0 A+0 C+0 F500\n3 END PGM H MM\n' >"$work/horizontal.h"
run "a TOOL CALL along another axis than the machine's" 1 -m "$tilting" "$work/horizontal.h"
has "horizontal" "$work/err" "toolaxis: $work/horizontal.h:2: TOOL CALL along Y: the machine's tool is along Z"

# A feed block that tilts A from 80 to 100, beyond its travel, continues
# the pose before: the tool axis turns that way, nothing unwinds.
run "beyond the travel on a feed block" 1 -m "$tilting" "$programs/beyond.nc"
has "beyond" "$work/out" "problems   outside 1, unreachable 0, error 0, jump 1 (pole 0, limit 0, branch 0, axis 1); pole moves 0"
has "beyond" "$work/out" "  jump        $programs/beyond.nc:5  A 80.000 -> 100.000, C 0.000 -> 0.000 (axis; the tool axis turned 20.000)"

# The table tilts 10 degrees in one block under a tip 30 off its axis: the
# tip leaves the line by 30 (1 - cos 5) = 0.1142. Under G43.4 the control
# keeps it on the line: nothing measured; after G49 again.
run "deviation and TCPM" 1 -m "$tilting" --max-step 20 --csv "$work/sagitta.csv" "$programs/sagitta.nc"
has "sagitta" "$work/out" "deviation  max 0.1142 at $programs/sagitta.nc:5; 1 feed move beyond 0.01"
has "sagitta" "$work/out" "Y used     29.544 .. 30.000 of its travel -40 .. 40"
has "sagitta" "$work/out" "tool       length 0, origin 0, 0, 0, units mm (from the program)"
has "sagitta csv" "$work/sagitta.csv" "line,x,y,z,i,j,k,A,C,X,Y,Z,status,step,jump,deviation"
has "sagitta csv" "$work/sagitta.csv" "4,0,30,0,0,0,1,0,0,0,30,0,pole,,,"
has "sagitta csv" "$work/sagitta.csv" ",10,0,0,29.544233,-5.209445,ok,10,,0.1141588"
has "sagitta under TCPM" "$work/sagitta.csv" "7,0,30,0,0,0,1,0,0,0,30,0,pole,10,,"
has "sagitta after G49" "$work/sagitta.csv" "9,0,30,0,0,0,1,0,0,0,30,0,pole,0,,0"

# Inch from G20, the numbers read so; --input and --dialect choose.
sed 's/G21/G20/' "$programs/sagitta.nc" >"$work/inch.nc"
run "G20" 1 -m "$tilting" --max-step 20 "$work/inch.nc"
has "G20" "$work/out" "units inch (from the program)"
has "G20" "$work/out" "deviation  max 0.114159 at $work/inch.nc:5; 1 feed move beyond 0.0004"
has "G20 slides" "$work/out" "Y used     29.544 .. 30.000 of its travel -1.5748 .. 1.5748"
sed 1d "$programs/jumps.h" >"$work/no-begin.h"
run "--dialect heidenhain" 1 -m "$tilting" --dialect heidenhain "$work/no-begin.h"
has "--dialect" "$work/out" "jump 4 (pole 1, limit 1, branch 1, axis 1)"
run "--input cl reads a program as CL" 2 -m "$tilting" --input cl "$programs/jumps.nc"
has "--input cl" "$work/err" "no CL records"
run "a program on standard input" 1 -m "$tilting" - <"$programs/jumps.nc"
has "stdin" "$work/out" "jump 4 (pole 1, limit 1, branch 1, axis 1)"
cat "$programs/jumps.nc" | "$toolaxis" check -m "$tilting" >"$work/out" 2>&1
has "a pipe" "$work/out" "jump 4 (pole 1, limit 1, branch 1, axis 1)"

# Faults: usage, reading, a program without motion.
run "--plan on a program" 2 -m "$tilting" --plan "$programs/jumps.nc"
has "--plan" "$work/err" "--plan has no meaning for an NC program"
run "a CL file and a program together" 2 -m "$tilting" "$here/../cli/paths/sagitta.cls" "$programs/jumps.nc"
printf 'G21\nG1 X0 Y0 Z0 A0 C0\nG1 X1 B5\nG1 X2 Q\nG1 X3 Y\n' >"$work/faults.nc"
run "unreadable blocks" 1 -m "$tilting" "$work/faults.nc"
has "foreign" "$work/err" "toolaxis: $work/faults.nc:3: B is not an axis of this machine (A, C)"
has "no number" "$work/err" "toolaxis: $work/faults.nc:5: Y without a number"
has "counted" "$work/out" "moves      4: 0 rapid, 4 feed"
printf '%%\nO1\nM30\n%%\n' >"$work/still.nc"
run "no motion block" 2 -m "$tilting" --input nc "$work/still.nc"
has "no motion" "$work/err" "toolaxis: $work/still.nc: no motion blocks"
run "a machine of other letters" 1 -m "$here/../../examples/machines/trunnion-bc.toml" "$programs/jumps.nc"
has "A on a B/C machine" "$work/err" "A is not an axis of this machine (B, C)"

# The sample, posted for a machine of the examples, checked as its CL file is.
ac=$here/../../examples/machines/trunnion-ac.toml
python3 "$here/post.py" "$ac" "$here/../../examples/sample.cls" --decimals 4 >"$work/sample.nc"
run "the sample posted" 1 -m "$ac" "$work/sample.nc"
has "sample" "$work/out" "moves      2400: 3 rapid, 2397 feed"
has "sample" "$work/out" "A used     -130.000 .. 20.000 of its travel -120 .. 30"
has "sample" "$work/out" "problems   outside 214,"

[ "$failures" = 0 ] && echo "all NC check cases pass" || { echo "$failures failing"; exit 1; }
