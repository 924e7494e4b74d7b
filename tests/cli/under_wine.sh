#!/usr/bin/env bash
# Runs one of the command's suites against the Windows toolaxis.exe under
# Wine: one prefix for the whole suite, its server kept running, so that
# each run of the program takes milliseconds. Usage: under_wine.sh SUITE EXE
set -uo pipefail
suite=$1
exe=$(cd "$(dirname "$2")" && pwd)/$(basename "$2")
wine=$(command -v wine64 || echo /usr/lib/wine/wine64)
server=$(command -v wineserver || echo "$(dirname "$wine")/wineserver")
prefix=$(mktemp -d "${TMPDIR:-/tmp}/toolaxis-wine.XXXXXX")
# Wine turns Unix names into Windows ones by the locale: UTF-8.
export LANG=C.UTF-8 WINEPREFIX=$prefix WINESERVER=$server WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
cleanup() { "$server" -k >/dev/null 2>&1; rm -rf "$prefix"; }
trap cleanup EXIT
printf '#!/bin/sh\nexec "%s" "%s" "$@"\n' "$wine" "$exe" >"$prefix/toolaxis"
chmod +x "$prefix/toolaxis"
# The prefix is ready once every process wineboot started has ended. On a
# loaded machine a prefix has come up unable to start programs (every run
# exit 53, nothing written): it is made again, a few times at most.
for attempt in 1 2 3; do
  "$wine" wineboot -i >/dev/null 2>&1
  "$server" -w
  "$prefix/toolaxis" --version 2>/dev/null | grep -q '^toolaxis ' && break
  echo "under_wine.sh: the Wine prefix does not run the program; making it again" >&2
  "$server" -k >/dev/null 2>&1
  rm -rf "${prefix:?}"/* "$prefix"/.[!.]* 2>/dev/null
  printf '#!/bin/sh\nexec "%s" "%s" "$@"\n' "$wine" "$exe" >"$prefix/toolaxis"
  chmod +x "$prefix/toolaxis"
done
"$server" -p
TOOLAXIS_UNDER_WINE=1 "$suite" "$prefix/toolaxis"
