#!/usr/bin/env bash
# The DLL exports exactly ufusr and ufusr_ask_unload, imports each host call
# from the library the host keeps it in, and otherwise only Windows' own.
set -euo pipefail
dll=$1
objdump=${OBJDUMP:-x86_64-w64-mingw32-objdump}
table=$("$objdump" -p "$dll")

exports=$(awk '/\[Ordinal\/Name Pointer\] Table/ {on=1; next} on && /^\t\[/ {print $NF; next} on {exit}' <<<"$table" | sort | tr '\n' ' ')
imports=$(awk '/DLL Name:/ {dll=$3; next} dll && NF == 0 {dll=""} dll && /^\t[0-9a-f]+\t +[0-9]+ +[A-Za-z_]/ {print dll ":" $NF}' <<<"$table" | sort)

expect_exports="ufusr ufusr_ask_unload "
expect_host="libufun.dll:UF_UI_open_listing_window
libufun.dll:UF_UI_write_listing_window
libufun.dll:UF_get_fail_message
libufun.dll:UF_get_release
libufun.dll:UF_initialize
libufun.dll:UF_terminate
libugopenint.dll:UF_UI_set_status
libugopenint.dll:uc1603
libugopenint.dll:uc1609"

status=0
if [ "$exports" != "$expect_exports" ]; then
  echo "exports are: $exports" >&2; status=1
fi
host=$(grep -E '^lib(ufun|ugopenint)\.dll:' <<<"$imports" || true)
if [ "$host" != "$expect_host" ]; then
  echo "host imports are:"$'\n'"$host" >&2; status=1
fi
others=$(cut -d: -f1 <<<"$imports" | sort -u | grep -v -x -E 'lib(ufun|ugopenint)\.dll|KERNEL32\.dll|msvcrt\.dll' || true)
if [ -n "$others" ]; then
  echo "imports from more than Windows' own DLLs: $others" >&2; status=1
fi
# The link map beside the DLL tells what went in: no C++ exception runtime,
# whose load-time pool no FreeLibrary gives back.
map=${dll%.dll}.map
if [ ! -f "$map" ]; then
  echo "no link map beside the DLL: $map" >&2; status=1
elif grep -q -E 'libstdc\+\+\.a\((eh_alloc|eh_throw|eh_personality)\.o\)' "$map"; then
  echo "the C++ exception runtime is linked into the DLL" >&2; status=1
fi
echo "exports: $exports"
echo "imports from: $(cut -d: -f1 <<<"$imports" | sort -u | tr '\n' ' ')"
echo "size: $(stat -c %s "$dll") bytes"
exit $status
