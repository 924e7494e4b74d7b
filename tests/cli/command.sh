#!/usr/bin/env bash
# toolaxis end to end: answers of every machine both ways, batches with bad
# rows, both output formats, usage errors and exit codes. Expected numbers
# come from a rotation model of each machine, written out here by hand.
set -uo pipefail
toolaxis=$1
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

# check NAME STATUS STDIN EXPECTED_STDOUT STDERR_PATTERN -- ARGS...
check() {
  local name=$1 status=$2 input=$3 expected=$4 pattern=$5
  shift 6
  local out err code
  out=$(printf '%s' "$input" | "$toolaxis" "$@" 2>"$work/err")
  code=$?
  err=$(cat "$work/err")
  if [ "$code" != "$status" ]; then
    echo "FAIL $name: exit $code, wanted $status; stderr: $err; stdout: $out"; failures=$((failures + 1)); return
  fi
  # Under Wine the Windows C library's last digits may differ.
  if [ "$out" != "$expected" ] && ! { [ -n "${TOOLAXIS_UNDER_WINE:-}" ] && python3 "$here/same_text.py" "$expected" "$out"; }; then
    echo "FAIL $name: stdout"; diff <(printf '%s\n' "$expected") <(printf '%s\n' "$out"); failures=$((failures + 1)); return
  fi
  if [ -z "$pattern" ] && [ -n "$err" ]; then
    echo "FAIL $name: unexpected stderr: $err"; failures=$((failures + 1)); return
  fi
  if [ -n "$pattern" ] && ! grep -q -E -- "$pattern" <<<"$err"; then
    echo "FAIL $name: stderr '$err' does not match '$pattern'"; failures=$((failures + 1)); return
  fi
  echo "ok   $name"
}

## forward, every machine

check "forward A-B head" 1 $'10 -20\n25 0\n' "A,B,i,j,k,status
10.0000,-20.0000,-0.3368,-0.1736,0.9254,ok
25.0000,0.0000,0.0000,-0.4226,0.9063,outside" "" -- forward -m 1 --digits 4
check "forward DMU-50eV" 0 $'90 0\n45 30\n' "B,C,i,j,k,status
90.0000,0.0000,0.7071,-0.5000,0.5000,ok
45.0000,30.0000,0.5062,0.1232,0.8536,ok" "" -- forward -m dmu-50ev --digits 4
check "forward DMU-125PA" 1 $'-30 90\n-130 0\n' "A,C,i,j,k,status
-30.0000,90.0000,-0.5000,0.0000,0.8660,ok
-130.0000,0.0000,0.0000,0.7660,-0.6428,outside" "" -- forward -m DMU-125PA --digits 4
check "forward DMU-125PB" 0 $'90 0\n180 90\n' "B,C,i,j,k,status
90.0000,0.0000,0.7071,0.5000,0.5000,ok
180.0000,90.0000,-1.0000,0.0000,0.0000,ok" "" -- forward -m 4 --digits 4
check "forward DMU-200PB" 0 $'60 -45\n' "B,C,i,j,k,status
60.0000,-45.0000,0.6098,-0.2562,0.7500,ok" "" -- forward -m dmu-200pb --digits 4
check "forward RFP-6K" 1 $'20 50\n0 300\n' "A,C,i,j,k,status
20.0000,50.0000,-0.2620,0.2198,0.9397,ok
0.0000,300.0000,0.0000,0.0000,1.0000,outside" "" -- forward -m rfp-6k --digits 4
check "forward NC-1325IP" 1 $'-60 33\n110 0\n' "B,C,i,j,k,status
-60.0000,33.0000,-0.7263,-0.4717,0.5000,ok
110.0000,0.0000,0.9397,0.0000,-0.3420,outside" "" -- forward -m 7 --digits 4
check "forward Variaxis" 0 $'-100 -7\n' "A,C,i,j,k,status
-100.0000,-7.0000,0.1200,0.9775,-0.1736,ok" "" -- forward -m variaxis-630-5x --digits 4
check "forward spherical has no limits" 0 $'45 -135\n200 400\n' "Phi,Theta,i,j,k,status
45.0000,-135.0000,-0.5000,-0.5000,0.7071,ok
200.0000,400.0000,-0.2620,-0.2198,-0.9397,ok" "" -- forward -m spherical --digits 4
check "forward by alias, shortest numbers, no -0" 0 "" "A,B,i,j,k,status
0,0,0,0,1,ok" "" -- forward -m FP14V7 0 0
check "forward with the true pi: quarter turns exact" 0 $'0 90\n-90 180\n' "A,C,i,j,k,status
0,90,0,0,1,ok
-90,180,0,-1,0,ok" "" -- forward -m 3
check "forward, inclined head, quarter turns exact" 0 $'180 90\n90 -90\n' "B,C,i,j,k,status
180.000000,90.000000,-1.000000,0.000000,0.000000,ok
90.000000,-90.000000,0.500000,-0.707107,0.500000,ok" "" -- forward -m dmu-125pb --digits 6
check "inverse with the true pi" 0 "" "i,j,k,A,C,status
0,-1,0,-90,-180,ok" "" -- inverse -m 3 0 -1 0
check "forward query with negative numbers" 0 "" "A,C,i,j,k,status
-30.000,90.000,-0.500,0.000,0.866,ok" "" -- forward -m 3 --digits 3 -30 90
check "forward query after --" 0 "" "A,C,i,j,k,status
-30.000,90.000,-0.500,0.000,0.866,ok" "" -- forward -m 3 --digits 3 -- -30 90

## inverse, every machine; each row continues from the one before

check "inverse A-B head" 1 $'i,j,k\n-0.336824089 -0.173648178 0.925416578\n0 -0.422618262 0.906307787\n' "i,j,k,A,B,status
-0.337,-0.174,0.925,10.000,-20.000,ok
0.000,-0.423,0.906,25.000,0.000,outside" "" -- inverse -m ma655c5 --digits 3
check "inverse DMU-50eV: pole keeps C, below the horizon is unreachable" 1 \
  $'0.506236007,0.123173516,0.853553391\n0 0 1\n0.5 0 -0.5\n0 0 1\n' "i,j,k,B,C,status
0.506,0.123,0.854,45.000,30.000,ok
0.000,0.000,1.000,0.000,30.000,pole
0.500,0.000,-0.500,,,unreachable
0.000,0.000,1.000,0.000,30.000,pole" "" -- inverse -m 2 --digits 3
check "inverse DMU-125PA: C takes the turn nearer --from" 1 $'0 0.766044443 -0.642787610\n-0.5 0 0.866025404\n' \
  "i,j,k,A,C,status
0.000,0.766,-0.643,-130.000,360.000,outside
-0.500,0.000,0.866,-30.000,90.000,ok" "" -- inverse -m 3 --digits 3 --from 0,200
check "inverse DMU-125PB" 0 $'0.609789397 -0.256236007 0.75\n-1 0 0\n' "i,j,k,B,C,status
0.610,-0.256,0.750,60.000,-45.000,ok
-1.000,0.000,0.000,180.000,90.000,ok" "" -- inverse -m dmu-125pb --digits 3
check "inverse DMU-200PB, tab separated" 0 $'0.609789397\t-0.256236007\t0.75\n' "i,j,k,B,C,status
0.610,-0.256,0.750,60.000,-45.000,ok" "" -- inverse -m 5 --digits 3
check "inverse RFP-6K: the mirrored branch is nearer" 0 $'-0.262002630 0.219846310 0.939692621\n' "i,j,k,A,C,status
-0.262,0.220,0.940,-20.000,230.000,ok" "" -- inverse -m 6 --digits 3 --from -15,200
check "inverse NC-1325IP: outside by the least" 1 $'-0.726310017 -0.471671240 0.5\n0.939692621 0 -0.342020143\n' \
  "i,j,k,B,C,status
-0.726,-0.472,0.500,-60.000,33.000,ok
0.940,0.000,-0.342,-110.000,180.000,outside" "" -- inverse -m nc-1325ip --digits 3
check "inverse Variaxis" 0 $'0.120017874 0.977467145 -0.173648178\n' "i,j,k,A,C,status
0.120,0.977,-0.174,-100.000,-7.000,ok" "" -- inverse -m 8 --digits 3
check "inverse spherical: pole keeps Theta" 0 $'-0.262002630 -0.219846310 -0.939692621\n0 0 -1\n' "i,j,k,Phi,Theta,status
-0.262,-0.220,-0.940,160.000,-140.000,ok
0.000,0.000,-1.000,180.000,-140.000,pole" "" -- inverse -m 9 --digits 3
check "inverse query, shortest numbers, inputs as read" 0 "" "i,j,k,A,C,status
0,0,2,0,0,pole" "" -- inverse -m 3 +0 0e5 2.000
check "inverse query, zero vector" 1 "" "i,j,k,A,C,status
0,0,0,,,error" "zero vector" -- inverse -m 3 0 0 0
check "forward query, many turns reduced in degrees" 1 "" "A,C,i,j,k,status
36000030.000000,-720090.000000,-0.500000,0.000000,0.866025,outside" "" -- forward -m 3 --digits 6 -- 36000030 -720090
check "inverse query, NaN" 1 "" "i,j,k,A,C,status
,,,,,error" "not a finite number: 'nan'" -- inverse -m 3 nan 0 1

## batches

check "every row has its output row, errors named by file and line" 1 \
  $'# comment\n\n   \n0 0 1\n1 2\n0 0 x\n1e400 0 1\n0 0 1 0\r\n0,0;1\r\ninf 0 1\n0 0 0\n' \
  "i,j,k,A,C,status
0,0,1,0,0,pole
,,,,,error
,,,,,error
,,,,,error
,,,,,error
0,0,1,0,0,pole
,,,,,error
0,0,0,,,error" "^toolaxis: <stdin>:5: expected 3 numbers, found 2
toolaxis: <stdin>:6: not a number: 'x'
toolaxis: <stdin>:7: number out of range: '1e400'
toolaxis: <stdin>:8: expected 3 numbers, found 4
toolaxis: <stdin>:10: not a finite number: 'inf'
toolaxis: <stdin>:11: a zero vector has no direction$" -- inverse -m 3

printf 'A;C\n-30;90\n' >"$work/one.csv"
printf '10 0\r\n' >"$work/two.csv"
check "several files read as one stream, one header out" 0 "" "A,C,i,j,k,status
-30.00,90.00,-0.50,0.00,0.87,ok
10.00,0.00,0.00,-0.17,0.98,ok" "" -- forward -m 3 --digits 2 "$work/one.csv" "$work/two.csv"
check "standard input among files" 0 $'0 0\n' "A,C,i,j,k,status
-30.00,90.00,-0.50,0.00,0.87,ok
0.00,0.00,0.00,0.00,1.00,ok
10.00,0.00,0.00,-0.17,0.98,ok" "" -- forward -m 3 --digits 2 "$work/one.csv" - "$work/two.csv"
check "jsonl" 1 $'0.5 0 -0.5\n0 0 1\nx\n' '{"i":0.5,"j":0,"k":-0.5,"B":null,"C":null,"status":"unreachable"}
{"i":0,"j":0,"k":1,"B":0,"C":0,"status":"pole"}
{"i":null,"j":null,"k":null,"B":null,"C":null,"status":"error"}' "<stdin>:3: not a number" -- inverse -m 2 --format jsonl
check "jsonl forward" 0 "" '{"Phi":90.00,"Theta":0.00,"i":1.00,"j":0.00,"k":0.00,"status":"ok"}' "" -- forward -m 9 --format jsonl --digits 2 90 0
check "empty input: the header alone" 0 "" "i,j,k,A,C,status" "" -- inverse -m 3
check "a row without a final line feed" 0 $'0 0 1' "i,j,k,A,C,status
0,0,1,0,0,pole" "" -- inverse -m 3

## names in any script, with spaces; odd bytes in the rows

dir="$work/папка с пробелом"
mkdir -p "$dir"
printf '0 0 1\n\032\n-0.5 0 0.8660254037844387\n' >"$dir/деталь 1.txt"
check "a Cyrillic file name with spaces; a Ctrl-Z byte is just a byte" 1 "" "i,j,k,A,C,status
0.000,0.000,1.000,0.000,0.000,pole
,,,,,error
-0.500,0.000,0.866,-30.000,90.000,ok" "^toolaxis: $dir/деталь 1.txt:2: not a number" -- inverse -m 3 --digits 3 "$dir/деталь 1.txt"
check "a missing file is named as written" 2 "" "i,j,k,A,C,status" "cannot open $dir/нет такого.txt" \
  -- inverse -m 3 "$dir/нет такого.txt"
check "a folder given as a file of rows" 2 "" "i,j,k,A,C,status" "cannot (open|read) $dir" -- inverse -m 3 "$dir"
if [ -n "${TOOLAXIS_UNDER_WINE:-}" ]; then
  windows_path="Z:$(tr / '\\' <<<"$dir/деталь 1.txt")"
  check "a Windows path with a drive and backslashes" 1 "" "i,j,k,A,C,status
0.000,0.000,1.000,0.000,0.000,pole
,,,,,error
-0.500,0.000,0.866,-30.000,90.000,ok" "^toolaxis: Z:.*\\\\деталь 1.txt:2: not a number" -- inverse -m 3 --digits 3 "$windows_path"
fi

## whole poses: the tip and the machine position, on machines with geometry

# The trunnion table: A's pivot 100 above the table's face, the part's zero
# 50 above it. At A -90 the machine zero, 100 below the pivot, is the
# part's point 100 toward -Y and 50 up, its +Y facing the spindle.
trunnion=$here/../../examples/machines/trunnion-ac.toml
head_b=$here/../../examples/machines/head-b-table-c.toml
check "forward of a whole pose" 0 "" "X,Y,Z,A,C,x,y,z,i,j,k,status
0,0,0,-90,0,0,-100,50,0,1,0,ok" "" -- forward -m "$trunnion" 0 0 0 -90 0
check "inverse of a whole pose" 0 "" "x,y,z,i,j,k,X,Y,Z,A,C,status
0.000,-100.000,50.000,0.000,1.000,0.000,0.000,0.000,0.000,-90.000,0.000,ok" "" \
  -- inverse -m "$trunnion" --digits 3 0 -100 50 0 1 0
# Z 301 is past the slide's 300: outside, though the angles are inside.
check "a slide past its travel" 1 "" "X,Y,Z,A,C,x,y,z,i,j,k,status
0.000,0.000,301.000,0.000,0.000,0.000,0.000,251.000,0.000,0.000,1.000,outside" "" \
  -- forward -m "$trunnion" --digits 3 0 0 301 0 0
# The B head pivots 180 above the gauge point; with a tool of 100 at B 90
# the tip lies 280 toward -X at the pivot's height; --origin moves the
# part's zero 10 along X.
check "a head's pivot and the tool length" 0 "" "X,Y,Z,B,C,x,y,z,i,j,k,status
0,0,400,90,0,-290,0,580,1,0,0,ok" "" -- forward -m "$head_b" --tool-length 100 --origin 10,0,0 0 0 400 90 0
check "rows of whole poses, one of another count" 1 $'-280 0 580 1 0 0\n0 0 1\n' \
'{"x":-280,"y":0,"z":580,"i":1,"j":0,"k":0,"X":0,"Y":0,"Z":400,"B":90,"C":0,"status":"ok"}
{"x":null,"y":null,"z":null,"i":null,"j":null,"k":null,"X":null,"Y":null,"Z":null,"B":null,"C":null,"status":"error"}' \
  "^toolaxis: <stdin>:2: expected 6 numbers, found 3$" -- inverse -m "$head_b" --tool-length 100 --format jsonl
check "the first row decides: rows of 3 keep today's form" 1 $'0 0 1\n-280 0 580 1 0 0\n' "i,j,k,B,C,status
0,0,1,0,0,pole
,,,,,error" "^toolaxis: <stdin>:2: expected 3 numbers, found 6$" -- inverse -m "$head_b"
check "--origin of two numbers" 2 "" "" "^toolaxis: --origin: expected X,Y,Z, got '1,2'$" -- forward -m "$head_b" --origin 1,2 0 0
check "--tool-length not finite" 2 "" "" "^toolaxis: --tool-length: expected a finite length$" -- forward -m "$head_b" --tool-length inf 0 0

## usage errors: exit 2 with a one-line reason

check "no subcommand" 2 "" "" "subcommand is required" --
check "unknown subcommand" 2 "" "" "unknown subcommand 'frobnicate'" -- frobnicate
check "unknown option" 2 "" "" "not expected: --frob" -- inverse -m 3 --frob
check "missing machine" 2 "" "" "machine is required" -- inverse 0 0 1
check "unknown machine lists the ids" 2 "" "" "unknown machine 'dmu-51'.*dmu-50ev.*spherical" -- inverse -m dmu-51 0 0 1
check "bad --digits" 2 "" "" "digits" -- forward -m 3 --digits x 0 0
check "bad --from" 2 "" "" "from: expected FIRST,SECOND" -- inverse -m 3 --from 12 0 0 1
check "a query of two numbers for the inverse" 2 "" "" "^toolaxis: inverse takes 3 numbers, I J K, or 6, X Y Z I J K, got 2$" -- inverse -m 3 1 1
check "a query of three angles" 2 "" "" "^toolaxis: forward takes 2 angles, FIRST SECOND, or 5, X Y Z FIRST SECOND, got 3$" -- forward -m 3 1 2 3
check "unreadable file" 2 "" "i,j,k,A,C,status" "cannot open $work/missing.csv" -- inverse -m 3 "$work/missing.csv"

out=$("$toolaxis" machines)
for row in "3      dmu-125pa        DMU-125PA                  A -120..10 (head)           C -360..360 (table)         built in" \
           "2      dmu-50ev         DMU-50eV                   B 0..180 (table)            C -360..360 (table)         built in" \
           "9      spherical        spherical (Phi, Theta)     Phi (no limits)             Theta (no limits)           built in"; do
  grep -q -x -F -- "$row" <<<"$out" || { echo "FAIL machines: no row '$row'"; failures=$((failures + 1)); }
done
help=$("$toolaxis" inverse --help) || { echo "FAIL inverse --help fails"; failures=$((failures + 1)); }
grep -q -- "--from" <<<"$help" || { echo "FAIL inverse --help names no --from"; failures=$((failures + 1)); }

[ "$failures" = 0 ] && echo "all toolaxis cases pass" || { echo "$failures failing"; exit 1; }
