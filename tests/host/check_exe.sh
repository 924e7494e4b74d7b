#!/usr/bin/env bash
# toolaxis.exe is one file: it imports only Windows' own DLLs (no libstdc++,
# libgcc or winpthread DLL beside it).
set -euo pipefail
exe=$1
objdump=${OBJDUMP:-x86_64-w64-mingw32-objdump}
dlls=$("$objdump" -p "$exe" | awk '/DLL Name:/ {print $3}' | sort -u)
echo "imports from: $(tr '\n' ' ' <<<"$dlls")"
echo "size: $(stat -c %s "$exe") bytes"
others=$(grep -v -x -i -E 'KERNEL32\.dll|msvcrt\.dll|SHELL32\.dll|api-ms-win-crt-[a-z0-9-]+\.dll|ucrtbase\.dll' <<<"$dlls" || true)
if [ -n "$others" ]; then
  echo "imports from more than Windows' own DLLs: $others" >&2
  exit 1
fi
