#!/usr/bin/env bash
# Machine files: the example machines against an independent model, every
# built-in written out and read back, the folders a machine is found in,
# and a table of bad files, one fault each, with the message each gives.
set -uo pipefail
toolaxis=$1
here=$(cd "$(dirname "$0")" && pwd)
examples=$here/../../examples/machines
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL $1"; failures=$((failures + 1)); }
# Machine folders of the developer's own must not leak in.
export HOME=$work/home XDG_CONFIG_HOME=
unset TOOLAXIS_MACHINES

## the example machines: sound, and their answers those of the model

"$toolaxis" machines --check "$examples"/*.toml >"$work/out" 2>&1 || fail "examples: machines --check: $(cat "$work/out")"
python3 -c "
import random
random.seed(5)
for n in range(300): print(random.uniform(-400, 400), random.uniform(-400, 400))
for a in (0, 90, -90, 180, 360): print(a, 90 - a)" >"$work/poses"
for file in "$examples"/*.toml; do
  "$toolaxis" forward -m "$file" "$work/poses" >"$work/forward.csv"
  python3 "$here/machine_model.py" "$file" forward "$work/forward.csv" || fail "forward of $file"
  cut -d, -f3-5 "$work/forward.csv" | "$toolaxis" inverse -m "$file" >"$work/inverse.csv"
  python3 "$here/machine_model.py" "$file" inverse "$work/inverse.csv" || fail "inverse of $file"
done

## every built-in, written out and read back: the same answers

printf '0.3 -0.2 0.93\n0 0 1\n-1 0 0\n0.5 0.5 0.1\n0 -1 0\n0.2 0.1 -0.97\n' >"$work/axes"
for entry in 1 2 3 4 5 6 7 8 9; do
  "$toolaxis" machines --show "$entry" >"$work/shown.toml" || fail "machines --show $entry"
  "$toolaxis" forward -m "$entry" "$work/poses" >"$work/built-in.csv"
  "$toolaxis" forward -m "$work/shown.toml" "$work/poses" >"$work/read-back.csv"
  cmp -s "$work/built-in.csv" "$work/read-back.csv" || fail "machine $entry read back: forward differs"
  [ "$entry" = 9 ] && continue # the conversion's answer ranges are no travel a file states
  "$toolaxis" inverse -m "$entry" --from 10,20 "$work/axes" >"$work/built-in.csv"
  "$toolaxis" inverse -m "$work/shown.toml" --from 10,20 "$work/axes" >"$work/read-back.csv"
  cmp -s "$work/built-in.csv" "$work/read-back.csv" || fail "machine $entry read back: inverse differs"
  "$toolaxis" check -m "$entry" "$here/paths/realistic.cls" >"$work/built-in.out"
  "$toolaxis" check -m "$work/shown.toml" "$here/paths/realistic.cls" >"$work/read-back.out"
  cmp -s "$work/built-in.out" "$work/read-back.out" || fail "machine $entry read back: check differs"
done
grep -q -x 'axis = \[0, 1, -1\]' <("$toolaxis" machines --show dmu-50ev) || fail "dmu-50ev: its inclined B as written"

## folders: --machines, TOOLAXIS_MACHINES, the user's own

# On Windows the user's folder is %APPDATA%\toolaxis\machines; Wine sets
# APPDATA to the prefix's own.
if [ -n "${TOOLAXIS_UNDER_WINE:-}" ]; then
  own=$WINEPREFIX/drive_c/users/$(id -un)/AppData/Roaming/toolaxis/machines sep=';'
else
  own=$HOME/.config/toolaxis/machines sep=':'
fi
mkdir -p "$work/a" "$work/b" "$own" "$work/xdg/toolaxis/machines"
cp "$examples/fork-ca.toml" "$work/a/"
cp "$examples/trunnion-ac.toml" "$work/b/"
cp "$examples/head-b-table-c.toml" "$own/"
sed 's/^id = .*/id = "from-xdg"/' "$examples/trunnion-bc.toml" >"$work/xdg/toolaxis/machines/bc.toml"
listed() { "$toolaxis" machines "$@" 2>&1 | awk '{print $2}' | tr '\n' ' '; }
case "$(listed)" in *head-b-table-c*) ;; *) fail "user folder not read";; esac
if [ -z "${TOOLAXIS_UNDER_WINE:-}" ]; then
  case "$(XDG_CONFIG_HOME=$work/xdg listed)" in *from-xdg*) ;; *) fail "XDG_CONFIG_HOME not read";; esac
fi
TOOLAXIS_MACHINES="$work/a$sep$work/b" "$toolaxis" machines --machines "$work/b" >/dev/null 2>"$work/err" \
  && fail "a folder read twice passes"
grep -q "trunnion-ac.toml:1:1: id 'trunnion-ac' is taken already by $work/b/trunnion-ac.toml" "$work/err" \
  || fail "a folder read twice: $(cat "$work/err")"
case "$(TOOLAXIS_MACHINES="$work/a$sep$work/b" listed)" in
  *fork-ca*trunnion-ac*head-b-table-c*) ;; *) fail "TOOLAXIS_MACHINES folders: $(TOOLAXIS_MACHINES="$work/a$sep$work/b" listed)";; esac
"$toolaxis" forward -m FORK-CA --machines "$work/a" 0 0 >/dev/null || fail "-m by a found id, any case"
rm -rf "$own"
"$toolaxis" machines >/dev/null 2>&1 || fail "no user folder is no error"
"$toolaxis" machines --machines "$work/none" >/dev/null 2>"$work/err" && fail "a missing --machines folder passes"
grep -q "$work/none: no such folder" "$work/err" || fail "missing folder message: $(cat "$work/err")"
cp "$examples/fork-ca.toml" "$work/b/again.toml"
"$toolaxis" machines --machines "$work/a" --machines "$work/b" >/dev/null 2>"$work/err" && fail "a repeated id passes"
grep -q "again.toml:1:1: id 'fork-ca' is taken already by $work/a/fork-ca.toml" "$work/err" \
  || fail "repeated id message: $(cat "$work/err")"
sed 's/^id = .*/id = "dmu-125pa"/' "$examples/fork-ca.toml" >"$work/mine.toml"
"$toolaxis" forward -m "$work/mine.toml" 0 0 >/dev/null || fail "-m FILE takes a built-in's id as it stands"
cp "$work/mine.toml" "$work/a/"
"$toolaxis" machines --machines "$work/a" >/dev/null 2>"$work/err" && fail "a folder file with a built-in's id passes"
grep -q "mine.toml:1:1: id 'dmu-125pa' is taken already by a built-in machine" "$work/err" || fail "built-in id message"

## a file machine in every subcommand: its letters name the columns

out=$("$toolaxis" inverse -m "$examples/trunnion-ac.toml" --digits 3 --format jsonl 0 0 1)
[ "$out" = '{"i":0.000,"j":0.000,"k":1.000,"A":0.000,"C":0.000,"status":"pole"}' ] || fail "inverse on a file: $out"
out=$("$toolaxis" inverse -m "$examples/nutating-b45-c.toml" 0.6 0 -0.8)
[ "$out" = $'i,j,k,B,C,status\n0.6,0,-0.8,,,unreachable' ] || fail "nutating head below the horizon: $out"
"$toolaxis" check -m "$examples/nutating-b45-c.toml" --csv "$work/moves.csv" "$here/paths/realistic.cls" >"$work/out"
grep -q '^machine    nutating-b45-c (.*)$' "$work/out" || fail "check names the file machine"
head -1 "$work/moves.csv" | grep -q '^line,x,y,z,i,j,k,B,C,status,step,jump$' || fail "check CSV header of a file machine"

## bad files: one fault each, one line "file:line:column: what", exit 2

# bad NAME CONTENT MESSAGE (a pattern, after "FILE:")
bad() {
  printf '%s' "$2" >"$work/bad.toml"
  local err code
  err=$("$toolaxis" machines --check "$work/bad.toml" 2>&1 >/dev/null)
  code=$?
  [ "$code" = 2 ] || { fail "$1: exit $code"; return; }
  [ "$(wc -l <<<"$err")" = 1 ] || { fail "$1: not one line: $err"; return; }
  grep -q -E -- "^toolaxis: $work/bad.toml:$3\$" <<<"$err" || fail "$1: '$err' does not match '$3'"
}
head='id = "m"
name = "M"
'
a_c='[first]
letter = "A"
on = "head"
axis = [1, 0, 0]

[second]
letter = "C"
on = "table"
axis = [0, 0, 1]
'
# Text beyond ASCII in strings and comments, as written.
{ echo "# Станок: 45°"; echo 'id = "m"'; echo "name = '''Стол \"A\"''C:\\путь'''''"; printf '%s' "$a_c"; } >"$work/names.toml"
out=$("$toolaxis" machines --show "$work/names.toml" | grep '^name')
[ "$out" = "name = \"Стол \\\"A\\\"''C:\\\\путь''\"" ] || fail "a literal multi-line name: $out"
{ echo 'id = "m"'; echo 'name = """Фреза \'; echo '   №1"""'; printf '%s' "$a_c"; } >"$work/names.toml"
out=$("$toolaxis" machines --show "$work/names.toml" | grep '^name')
[ "$out" = 'name = "Фреза №1"' ] || fail "a line-end escape before Cyrillic: $out"

bad "TOML syntax" 'id = "m'$'\n' "1:[0-9]+: .*"
bad "unknown key, suggested" "$head${a_c/axis = \[0, 0, 1\]/axis = [0, 0, 1]
travle = [0, 1]}" "12:1: unknown key 'travle' in \[second\]; did you mean 'travel'\?"
bad "unknown table" "$head$a_c"$'\n[third]\nletter = "B"\n' "13:2: unknown table \[third\]; a machine has \[first\], \[second\], \[linear\] and \[post\]"
bad "key of the wrong type" "id = 5
name = \"M\"
$a_c" "1:6: 'id' must be a string"
bad "id missing" "name = \"M\"
$a_c" "1:1: missing key 'id'"
bad "id of the wrong form" "id = \"Big\"
name = \"M\"
$a_c" "1:6: 'id' must be lower-case letters, digits, '-', '_' or '.', starting with a letter, at most 40"
bad "id too long" "id = \"a1234567890123456789012345678901234567890\"
name = \"M\"
$a_c" "1:6: 'id' must be .*at most 40"
bad "name of two lines" "id = \"m\"
name = \"M\\nN\"
$a_c" "2:8: 'name' must be one line of text, not empty"
bad "second table missing" "$head${a_c%%\[second\]*}" "1:1: missing table \[second\]"
bad "letter missing" "$head${a_c/letter = \"A\"
/}" "3:1: missing key 'letter' in \[first\]"
bad "letter of the wrong form" "$head${a_c/letter = \"A\"/letter = \"1A\"}" "4:10: 'letter' must be 1 to 8 ASCII letters or digits, starting with a letter"
bad "letter names another column" "$head${a_c/letter = \"A\"/letter = \"Step\"}" "4:10: 'letter' Step would name another column"
bad "letters equal in any case" "$head${a_c/letter = \"C\"/letter = \"a\"}" "9:10: the two letters are the same"
bad "on neither head nor table" "$head${a_c/on = \"head\"/on = \"spindle\"}" "5:6: 'on' must be \"head\" or \"table\""
bad "axis of two numbers" "$head${a_c/axis = \[1, 0, 0\]/axis = [1, 0]}" "6:8: 'axis' must be three numbers"
bad "axis zero" "$head${a_c/axis = \[1, 0, 0\]/axis = [0, 0.0, 0]}" "6:8: 'axis' must not be zero"
bad "axis not finite" "$head${a_c/axis = \[1, 0, 0\]/axis = [1, nan, 0]}" "6:8: 'axis' must be finite"
bad "axis of strings" "$head${a_c/axis = \[1, 0, 0\]/axis = [\"1\", 0, 0]}" "6:8: 'axis' must be three numbers"
bad "tool zero" "id = \"m\"
name = \"M\"
tool = [0, 0, 0]
$a_c" "3:8: 'tool' must not be zero"
bad "axes parallel" "$head${a_c/axis = \[0, 0, 1\]/axis = [2, 0, 0]}" "11:8: the two axes are parallel: they turn the tool one way only"
bad "tool along the axis that turns first" "id = \"m\"
name = \"M\"
tool = [-3, 0, 0]
$a_c" "3:8: the tool lies along the axis that turns first: that angle would turn nothing"
bad "travel upside down" "$head${a_c/axis = \[1, 0, 0\]/axis = [1, 0, 0]
travel = [30, -120]}" "7:10: 'travel' has its lower bound above its upper"
bad "travel of one number" "$head${a_c/axis = \[1, 0, 0\]/axis = [1, 0, 0]
travel = [30]}" "7:10: 'travel' must be two numbers, lower bound first"
bad "travel not finite" "$head${a_c/axis = \[1, 0, 0\]/axis = [1, 0, 0]
travel = [-inf, 30]}" "7:10: 'travel' must be finite"
bad "carrier missing on one side" "$head${a_c/on = \"table\"/on = \"head\"}" "3:1: both axes are on the head: 'carrier' must say which carries the other, \"first\" or \"second\""
bad "carrier on different sides" "id = \"m\"
name = \"M\"
carrier = \"first\"
$a_c" "3:11: 'carrier' is only for two axes on the same side"
bad "carrier naming neither" "id = \"m\"
name = \"M\"
carrier = \"third\"
${a_c/on = \"table\"/on = \"head\"}" "3:11: 'carrier' must be \"first\" or \"second\""
# Where the axes and slides are.
bad "origin of two numbers" "$head"'origin = [1, 2]'$'\n'"$a_c" "3:10: 'origin' must be three numbers"
bad "origin not finite" "$head"'origin = [1, 2, inf]'$'\n'"$a_c" "3:10: 'origin' must be finite"
bad "units unknown" "$head"'units = "cm"'$'\n'"$a_c" "3:9: 'units' must be \"mm\" or \"inch\""
bad "point not finite" "$head${a_c/axis = \[1, 0, 0\]/axis = [1, 0, 0]
point = [0, nan, 0]}" "7:9: 'point' must be finite"
bad "point of strings" "$head${a_c/axis = \[0, 0, 1\]/axis = [0, 0, 1]
point = \"centre\"}" "12:9: 'point' must be three numbers"
bad "linear travel upside down" "$head$a_c"$'\n[linear]\nx = [5, -5]\n' "14:5: 'x' has its lower bound above its upper"
bad "linear travel not finite" "$head$a_c"$'\n[linear]\nz = [0, inf]\n' "14:5: 'z' must be finite"
bad "unknown key in [linear], suggested" "$head$a_c"$'\n[linear]\nxx = [0, 1]\n' "14:1: unknown key 'xx' in \[linear\]; did you mean 'x'\?"
bad "linear not a table" "$head"'linear = 5'$'\n'"$a_c" "3:10: 'linear' must be a table: \[linear\]"
# Axis speeds and the [post] table.
bad "rotary speed zero" "$head${a_c/axis = \[1, 0, 0\]/axis = [1, 0, 0]
speed = 0}" "7:9: 'speed' must be above 0: degrees per minute"
bad "rotary speed a string" "$head${a_c/axis = \[1, 0, 0\]/axis = [1, 0, 0]
speed = \"fast\"}" "7:9: 'speed' must be a finite number"
bad "linear speed of two" "$head$a_c"$'\n[linear]\nspeed = [1, 2]\n' "14:9: 'speed' must be three numbers, X Y Z"
bad "linear speed negative" "$head$a_c"$'\n[linear]\nspeed = [1, -2, 3]\n' "14:9: 'speed' must be above 0 for each slide: the unit per minute"
post() { bad "$1" "$head$a_c"$'\n[post]\n'"$2"$'\n' "14:$3"; }
post "post dialect unknown" 'dialect = "siemens"' "11: 'dialect' must be \"iso\" or \"heidenhain\""
post "post feed unknown" 'feed = "per-rev"' "8: 'feed' must be \"per-minute\" or \"inverse-time\""
post "post tcp a string" 'tcp = "yes"' "7: 'tcp' must be true or false"
post "post decimals a fraction" 'decimals = 2.5' "12: 'decimals' must be a whole number from 0 to 9"
post "post decimals too many" 'decimals = 12' "12: 'decimals' must be a whole number from 0 to 9"
post "post tolerance zero" 'tolerance = 0' "13: 'tolerance' must be above 0"
post "post angle tolerance negative" 'angle_tolerance = -1' "19: 'angle_tolerance' must be above 0"
post "post retract negative" 'retract = -5' "11: 'retract' must be 0 or more"
post "post tool length infinite" 'tool_length = inf' "15: 'tool_length' must be a finite number"
post "post program with a space" 'program = "PART 1"' "11: 'program' must be a number or a name of letters, digits, '_', '-' or '.'"
post "post start not a list" 'start = "%"' "9: 'start' must be a list of lines"
post "post end of numbers" 'end = ["M30", 5]' "15: 'end' must be a list of lines"
post "post unknown field" 'tool_change = ["T{tool} M6", "S{speed}"]' "30: 'tool_change' has a brace that is no field: the fields are {program}, {tool}, {rpm} and {unit}"
post "post line of two" 'start = ["%\nO1"]' "10: 'start' lines must be printable ASCII, one line each"
post "post line beyond ASCII" 'start = ["(Станок)"]' "10: 'start' lines must be printable ASCII, one line each"
post "unknown key in [post], suggested" 'dialekt = "iso"' "1: unknown key 'dialekt' in \[post\]; did you mean 'dialect'\?"
bad "post not a table" "$head"'post = 5'$'\n'"$a_c" "3:8: 'post' must be a table: \[post\]"
# A machine with all of them reads back as itself.
printf '%s%s' "$head"'units = "inch"
origin = [1, -2.5, 3]
' "${a_c/axis = \[1, 0, 0\]/axis = [1, 0, 0]
point = [0, 0, 6]}"$'\n[linear]\nx = [-20, 20]\nz = [-1.5, 18]\n' >"$work/geometry.toml"
"$toolaxis" machines --show "$work/geometry.toml" >"$work/shown.toml" || fail "show a machine with geometry"
"$toolaxis" machines --show "$work/shown.toml" | tail -n +2 >"$work/again.toml"
tail -n +2 "$work/shown.toml" | diff - "$work/again.toml" >/dev/null || fail "geometry does not read back"
for line in 'units = "inch"' 'origin = [1, -2.5, 3]' 'point = [0, 0, 6]' 'point = [0, 0, 0]' 'x = [-20, 20]' 'z = [-1.5, 18]'; do
  grep -q -x -F "$line" "$work/shown.toml" || fail "shown geometry lacks '$line'"
done
grep -q '^y = ' "$work/shown.toml" && fail "a travel left out is shown"
# Speeds and the [post] table read back as written.
printf '%s%s%s' "$head" "${a_c/axis = \[1, 0, 0\]/axis = [1, 0, 0]
speed = 5400}" '
[linear]
speed = [20000, 20000, 15000]

[post]
dialect = "heidenhain"
tcp = true
tolerance = 0.005
decimals = 4
program = "P7"
start = ["BEGIN PGM {program} {unit}", "; shop start"]
end = []
' >"$work/post.toml"
"$toolaxis" machines --show "$work/post.toml" >"$work/shown.toml" || fail "show a machine with [post]"
"$toolaxis" machines --show "$work/shown.toml" | tail -n +2 >"$work/again.toml"
tail -n +2 "$work/shown.toml" | diff - "$work/again.toml" >/dev/null || fail "[post] does not read back"
for line in 'speed = 5400' 'speed = [20000, 20000, 15000]' '[post]' 'dialect = "heidenhain"' 'tcp = true' 'tolerance = 0.005' \
  'decimals = 4' 'program = "P7"' 'start = ["BEGIN PGM {program} {unit}", "; shop start"]' 'end = []'; do
  grep -q -x -F "$line" "$work/shown.toml" || fail "shown [post] machine lacks '$line'"
done
grep -q '^\(x\|origin\|point\) = ' "$work/shown.toml" && fail "speeds alone place the machine"
bad "beyond ASCII outside quotes" "id = \"m\"
name = 5°
$a_c" "2:9: a character beyond ASCII outside a string or a comment"
bad "Cyrillic bare key" "$head$a_c"$'\nось = 1\n' "13:1: a character beyond ASCII outside a string or a comment"
bad "empty" "" "1:1: the file is empty"
bad "not UTF-8" "$head"$'# caf\xe9\n'"$a_c" "3:6: not UTF-8 text"
mkdir -p "$work/dir.toml"
err=$("$toolaxis" machines --check "$work/dir.toml" 2>&1 >/dev/null)
[ "$err" = "toolaxis: $work/dir.toml:1:1: is a directory, not a machine file" ] || fail "directory: $err"
{ printf '%s%s' "$head" "$a_c"; head -c 70000 /dev/zero | tr '\0' '#'; } >"$work/big.toml"
err=$("$toolaxis" forward -m "$work/big.toml" 0 0 2>&1 >/dev/null)
[ "$err" = "toolaxis: $work/big.toml:1:1: larger than 65536 bytes: no machine file is" ] || fail "large file: $err"
err=$("$toolaxis" forward -m "$work/missing.toml" 0 0 2>&1 >/dev/null)
case "$err" in "toolaxis: $work/missing.toml:1:1: cannot open: "*) ;; *) fail "missing file: $err";; esac
printf '%s%s' "$head" "${a_c/axis = \[1, 0, 0\]/axis = [0, 0]}" >"$work/two.toml"
printf '%s%s' "$head" "${a_c/on = \"head\"/on = \"up\"}" >>"$work/two.toml"
"$toolaxis" machines --check "$examples/fork-ca.toml" "$work/two.toml" >"$work/out" 2>"$work/err"
[ $? = 2 ] || fail "--check with a bad file: exit"
grep -q "fork-ca.toml: sound" "$work/out" || fail "--check names the sound file"

[ "$failures" = 0 ] && echo "all machine file cases pass" || { echo "$failures failing"; exit 1; }
