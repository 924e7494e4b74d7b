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
# The program as the suite runs it. Wine now and then starts a program that
# writes nothing at all and fails (exit 1 or 53), which toolaxis never does:
# such a run is made again with the same input, twice at most.
write_wrapper() {
  cat >"$prefix/toolaxis" <<EOF
#!/bin/sh
run=\$(mktemp -d "$prefix/run.XXXXXX")
if [ -p /dev/stdin ] || [ -f /dev/stdin ]; then cat >"\$run/in"; else : >"\$run/in"; fi
for attempt in 1 2 3; do
  "$wine" "$exe" "\$@" <"\$run/in" >"\$run/out" 2>"\$run/err"
  status=\$?
  [ \$status = 0 ] || [ -s "\$run/out" ] || [ -s "\$run/err" ] && break
done
cat "\$run/out"
cat "\$run/err" >&2
rm -rf "\$run"
exit \$status
EOF
  chmod +x "$prefix/toolaxis"
}
write_wrapper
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
  write_wrapper
done
"$server" -p
TOOLAXIS_UNDER_WINE=1 "$suite" "$prefix/toolaxis" </dev/null
