#!/usr/bin/env bash
# toolaxis streams: the peak memory of a run over two million rows (or
# moves, for check with its CSV and plot, and with the tip followed, on
# an endless and on a limited C; for a plan, alone and following the tip,
# on a path with a rapid move every thousand, where it settles) is that
# of a run over twenty thousand. The peak is read from /proc while the run
# waits for more input, after it has taken all the rows.
set -euo pipefail
toolaxis=$1
tilting=$(cd "$(dirname "$0")" && pwd)/machines/tilting-table.toml
limited=$(cd "$(dirname "$0")" && pwd)/machines/tilting-limited.toml
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

rows() { # rows COMMAND N
  if [ "${1%%-*}" = check ]; then
    local rapid=0 # a plan's path settles at its rapid moves
    case $1 in check-plan*) rapid=1000 ;; esac
    awk -v n="$2" -v rapid="$rapid" 'BEGIN { for (r = 0; r < n; ++r) { if (rapid && r % rapid == 0) print "RAPID"; printf "GOTO/%d,%d,5,%.6f,%.6f,%.6f\n", r % 1000, r % 7, 0.3 * sin(r / 1000), 0.3 * cos(r / 1000), 0.9 } }'
  elif [ "$1" = inverse ]; then
    awk -v n="$2" 'BEGIN { for (r = 0; r < n; ++r) printf "%.6f %.6f %.6f\n", sin(r), cos(r), 0.5 + (r % 7) / 10 }'
  else
    awk -v n="$2" 'BEGIN { for (r = 0; r < n; ++r) printf "%d %d\n", r % 100 - 50, r % 720 - 360 }'
  fi
}

peak() { # peak COMMAND N: peak resident kilobytes
  local fifo=$work/rows pid kb
  rm -f "$fifo" && mkfifo "$fifo"
  if [ "$1" = check ]; then
    "$toolaxis" check -m 3 --threads "$threads" --csv /dev/null --plot "$work/plot.svg" "$fifo" >/dev/null 2>&1 &
  elif [ "$1" = check-tip ]; then
    "$toolaxis" check -m "$tilting" --threads "$threads" --units mm --tool-length 20 --csv /dev/null \
      --plot "$work/plot.svg" "$fifo" >/dev/null 2>&1 &
  elif [ "$1" = check-limited ]; then # the tips of every pose put ahead
    "$toolaxis" check -m "$limited" --threads "$threads" --units mm --tool-length 20 --csv /dev/null \
      "$fifo" >/dev/null 2>&1 &
  elif [ "$1" = check-plan ]; then
    "$toolaxis" check -m 3 --threads "$threads" --plan "$fifo" >/dev/null 2>&1 &
  elif [ "$1" = check-plan-tip ]; then
    "$toolaxis" check -m "$tilting" --threads "$threads" --units mm --tool-length 20 --plan "$fifo" >/dev/null 2>&1 &
  else
    "$toolaxis" "$1" -m 3 --threads "$threads" <"$fifo" >/dev/null 2>&1 &
  fi
  pid=$!
  exec 3>"$fifo"
  rows "$1" "$2" >&3
  sleep 0.5
  kb=$(awk '/^VmHWM:/ {print $2}' "/proc/$pid/status")
  exec 3>&-
  wait "$pid" || true
  echo "$kb"
}

# An NC program is kept for its unit before it is read, so a program and
# its CL file are read from files and the peak taken at the end.
pair() { # pair N: a CL file and its program on the tilting table
  awk -v n="$1" 'BEGIN { for (r = 0; r < n; ++r) printf "GOTO/%.2f,%d,5,0,0,1\n", r * 0.01, r % 7 }' >"$work/path.cls"
  awk -v n="$1" 'BEGIN { print "G21 G90"; for (r = 0; r < n; ++r) printf "G1 X%.2f Y%d Z5 A0 C0\n", r * 0.01, r % 7 }' >"$work/path.nc"
}
finished_peak() { # finished_peak COMMAND...: peak resident kilobytes of the run
  /usr/bin/time -f %M -o "$work/peak" "$@" >/dev/null 2>&1 || true
  tail -1 "$work/peak"
}
program_peak() { # program_peak check-nc|verify N: the peak of a run over a program of N blocks
  pair "$2"
  if [ "$1" = check-nc ]; then
    finished_peak "$toolaxis" check -m "$tilting" --threads "$threads" --csv /dev/null "$work/path.nc"
  else
    finished_peak "$toolaxis" verify -m "$tilting" --threads "$threads" "$work/path.cls" "$work/path.nc"
  fi
}
least() { echo $(($1 < $2 ? $1 : $2)); }
# measure SMALL LARGE THREADS MOST: the peak of each command over SMALL
# and LARGE rows, which may differ by MOST kB. A hundred times as many rows
# may cost up to 2 MB more, a byte a row: anything kept per row (8 bytes
# at the least) is far beyond that, and the allocator of a sanitized build
# moves by some 600 kB alone. With several threads a fixed number of
# batches each is in flight, so SMALL is large enough to fill them; how
# many are full at the peak moves it by up to 4 MB from run to run on a
# loaded machine, so 8 MB may part the runs there: 5 bytes a row. Two
# suites side by side load a machine more: where the runs part by more,
# both are measured again and the least of each compared, for memory
# kept a row grows in every run.
measure() {
  threads=$3 most=$4
  for command in check-nc verify; do
    small=$(program_peak $command "$1") large=$(program_peak $command "$2")
    if [ $((large - small)) -gt "$most" ]; then
      small=$(least "$small" "$(program_peak $command "$1")") large=$(least "$large" "$(program_peak $command "$2")")
    fi
    echo "$command, $threads threads: peak $small kB over $1 blocks, $large kB over $2 blocks"
    if [ $((large - small)) -gt "$most" ]; then
      echo "memory grows with the input" >&2
      exit 1
    fi
  done
  for command in inverse forward check check-tip check-limited check-plan check-plan-tip; do
    small=$(peak $command "$1") large=$(peak $command "$2")
    if [ $((large - small)) -gt "$most" ]; then
      small=$(least "$small" "$(peak $command "$1")") large=$(least "$large" "$(peak $command "$2")")
    fi
    echo "$command, $threads threads: peak $small kB over $1 rows, $large kB over $2 rows"
    if [ $((large - small)) -gt "$most" ]; then
      echo "memory grows with the input" >&2
      exit 1
    fi
  done
}
measure 20000 2000000 1 2048
measure 400000 2000000 8 8192
