#!/usr/bin/env bash
# Every command gives the same bytes whatever the number of threads: each
# fixture of the suites and the fuzzers' seeds through --threads 1, 2, 3
# and 8 with batches of a few records (TOOLAXIS_BATCH_SIZE), so that batch
# ends fall everywhere, against one thread with the usual batches:
# standard output, standard error, CSV, plot, linearized copy, exit status.
set -uo pipefail
toolaxis=$1
here=$(cd "$(dirname "$0")" && pwd)
root=$here/../..
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0 runs=0
fail() { echo "FAIL $*"; failures=$((failures + 1)); }

# same NAME INPUT ARGS...: runs toolaxis ARGS with INPUT on standard input,
# outputs named @CSV, @PLOT, @LINEAR in ARGS (the same names every run, as
# the summary names them), and compares every run with the first.
same() {
  local name=$1 input=$2
  shift 2
  local first="" threads batch tag f setting
  for setting in "1 0" "1 1" "2 1" "3 2" "8 3" "2 7" "8 0"; do
    threads=${setting% *} batch=${setting#* }
    tag=$work/t$threads-b$batch
    local args=()
    for a in "$@"; do
      a=${a//@CSV/$work/o.csv}; a=${a//@PLOT/$work/o.svg}; a=${a//@LINEAR/$work/o.lin}
      args+=("$a")
    done
    TOOLAXIS_BATCH_SIZE=$batch "$toolaxis" "${args[@]}" --threads "$threads" <"$input" >"$tag.out" 2>"$tag.err"
    echo $? >"$tag.status"
    for f in csv svg lin; do
      if [ -f "$work/o.$f" ]; then mv "$work/o.$f" "$tag.$f"; else touch "$tag.$f"; fi
    done
    if [ -z "$first" ]; then
      first=$tag
      continue
    fi
    for f in out err status csv svg lin; do
      if ! cmp -s "$first.$f" "$tag.$f"; then
        fail "$name: --threads $threads with batches of $batch differs in its $f"
        diff "$first.$f" "$tag.$f" | head -5 | sed 's/^/    /'
      fi
    done
    runs=$((runs + 1))
  done
  rm -f "$work"/t*
}

tilting=$here/machines/tilting-table.toml limited=$here/machines/tilting-limited.toml pivot=$here/machines/pivot-head.toml ac=$root/examples/machines/trunnion-ac.toml
empty=$work/empty && : >"$empty"
# The time's sums, merged batch by batch, on a machine with speeds.
speeds=$work/speeds.toml
sed -e 's/^travel = \[-90, 90\]/&\nspeed = 90/' -e 's/^y = \[-40, 40\]/&\nspeed = [1000, 1000, 500]/' "$tilting" >"$speeds"
cls=("$here"/paths/*.cls "$root/examples/sample.cls")
for f in "${cls[@]}" "$root"/tests/fuzz/check_corpus/*; do
  n=$(basename "$f")
  same "check $n" "$empty" check -m 3 --csv @CSV --plot @PLOT "$f"
  same "check --plan $n" "$empty" check -m 3 --plan --csv @CSV "$f"
  same "check --plan, no CSV, $n" "$empty" check -m 3 --plan "$f"
  same "the tip, $n" "$empty" check -m "$tilting" --tool-length 20 --csv @CSV --plot @PLOT --linearize @LINEAR "$f"
  same "the tip under a plan, $n" "$empty" check -m "$pivot" --tool-length 120 --plan --csv @CSV "$f"
  same "the tip under a plan, no CSV, $n" "$empty" check -m "$pivot" --tool-length 120 --plan "$f"
  # Slides with travel: whether each candidate runs them past it, and its
  # whole pose, worked out ahead for the plan from three threads.
  same "the plan's slides, no CSV, $n" "$empty" check -m "$tilting" --plan "$f"
  # Limited axes: the tips of the poses and the deviations between them
  # worked out ahead on more than one thread, in order on one.
  same "the tip on limited axes, $n" "$empty" check -m "$limited" --tool-length 50 --csv @CSV --linearize @LINEAR "$f"
  # Without rows, a plot or a copy: from three threads, the tip followed
  # after the choice, each batch tallied on its own.
  same "the tip, no CSV, $n" "$empty" check -m "$tilting" --tool-length 20 "$f"
  same "the tip on limited axes, no CSV, $n" "$empty" check -m "$limited" --tool-length 50 "$f"
  same "check $n on standard input" "$f" check -m 2 --csv @CSV -
  same "the time, $n" "$empty" check -m "$speeds" "$f"
  same "the time under a plan, $n" "$empty" check -m "$speeds" --plan "$f"
done
same "several files as one path" "$root/examples/sample.cls" check -m "$ac" --csv @CSV "${cls[0]}" - "${cls[1]}"
for f in "$root"/tests/nc/programs/* "$root"/tests/fuzz/nc_corpus/*; do
  n=$(basename "$f")
  same "an NC program, $n" "$empty" check -m "$tilting" --csv @CSV --plot @PLOT "$f"
  same "an NC program on standard input, $n" "$f" check -m "$ac" --csv @CSV
  same "the time of an NC program, $n" "$empty" check -m "$speeds" "$f"
done
python3 "$root/tests/nc/post.py" "$ac" "$root/examples/sample.cls" --fault swap >"$work/swapped.nc"
same "verify" "$empty" verify -m "$ac" "$root/examples/sample.cls" "$work/swapped.nc"
# Faults in both files: their messages in one order whatever the threads.
{ head -300 "$work/swapped.nc"; printf 'G1 X1 B5\nG1 X\n'; sed -n '301,2000p' "$work/swapped.nc"; printf 'G1 Q\n'; } >"$work/faults.nc"
{ cat "$root/examples/sample.cls"; cat "$here/paths/malformed.cls"; } >"$work/faults.cls"
same "verify, faults in both" "$empty" verify -m "$ac" "$work/faults.cls" "$work/faults.nc"
same "verify, the program on standard input" "$work/faults.nc" verify -m "$ac" "$work/faults.cls" -
python3 "$root/tests/nc/arcs_path.py" "$work/arcs.cls" "$work/dense.cls"
python3 "$root/tests/nc/post.py" "$ac" "$work/dense.cls" >"$work/arcs.nc"
same "verify, arcs and moves along the axis in force" "$empty" verify -m "$ac" "$work/arcs.cls" "$work/arcs.nc"

# Rows: the fuzzers' seeds of whole runs are no rows; made ones are.
awk 'BEGIN { for (r = 0; r < 3000; ++r) printf "%.6f %.6f %.6f\n", sin(r), cos(r), (r % 9) / 10 - 0.2 }' >"$work/axes"
awk 'BEGIN { print "A C"; for (r = 0; r < 3000; ++r) printf "%d,%d\n", r % 300 - 150, r % 720 - 360 }' >"$work/angles"
printf '# rows with faults\n0 0 1\nx 0 1\n\n0 0 0\n1 2\n0 1 0 5\n' >"$work/faults"
awk 'BEGIN { for (r = 0; r < 2000; ++r) printf "%d %d %d %.6f %.6f %.6f\n", r % 50, r % 30, 100, sin(r) / 3, cos(r) / 3, 0.9 }' >"$work/poses"
for rows in axes faults poses; do
  same "inverse $rows" "$empty" inverse -m 3 "$work/$rows"
  same "inverse $rows, JSON lines" "$work/$rows" inverse -m "$ac" --format jsonl -
done
same "inverse, several files" "$work/faults" inverse -m 3 "$work/axes" - "$work/faults"
for rows in angles faults; do
  same "forward $rows" "$empty" forward -m 3 --digits 4 "$work/$rows"
  same "forward $rows, whole poses" "$work/$rows" forward -m "$ac" --format jsonl -
done

echo "$runs runs compared"
[ "$failures" = 0 ] && echo "all thread cases pass" || { echo "$failures failing"; exit 1; }
