#!/usr/bin/env bash
# The built library exports ufusr and ufusr_ask_unload and nothing else of
# its own, leaves exactly the host calls for the loading process to supply,
# needs nothing beyond the C library, and runs no initialiser of its own.
set -euo pipefail
lib=$1
status=0
fail() { echo "$*" >&2; status=1; }

exports=$(nm -D --defined-only "$lib" | awk '{print $NF}' | sort | tr '\n' ' ')
[ "$exports" = "ufusr ufusr_ask_unload " ] || fail "exports are: $exports"

undefined=$(nm -D --undefined-only "$lib" | awk '{print $NF}')
for call in UF_initialize UF_terminate UF_get_fail_message UF_UI_set_status \
            UF_UI_open_listing_window UF_UI_write_listing_window UF_get_release uc1603 uc1609; do
  grep -q -x "$call" <<<"$undefined" || fail "$call is not left for the host to supply"
done
unversioned=$(grep -v '@' <<<"$undefined" | grep -v -x -E 'UF_[A-Za-z_]+|uc160[39]|_ITM_.*|__gmon_start__|_ZGTt.*|__cxa_pure_virtual' || true)
[ -z "$unversioned" ] || fail "undefined symbols that no C library defines: $unversioned"

needed=$(readelf -d "$lib" | sed -n 's/.*Shared library: \[\(.*\)\]/\1/p' | sort | tr '\n' ' ')
for library in $needed; do
  case "$library" in libc.so.6|libm.so.6|ld-linux-x86-64.so.2) ;; *) fail "needs $library" ;; esac
done

# No C++ exception runtime: it would bring a load-time initialiser that
# allocates a pool no unload gives back.
if grep -q -E ' (__cxa_throw|__cxa_allocate_exception)$' <<<"$(nm "$lib")"; then
  fail "the C++ exception runtime is linked in"
fi

# .init_array holds only the C runtime's frame_dummy: no initialiser of ours.
initialisers=$(objdump -s -j .init_array "$lib" | awk 'function word(w) { return length(w) == 8 && w ~ /^[0-9a-f]+$/ } /^ [0-9a-f]+ / {for (i = 2; i + 1 <= 5 && word($i) && word($(i+1)); i += 2) print $i $(i+1)}' |
  sed -E 's/(..)(..)(..)(..)(..)(..)(..)(..)/\8\7\6\5\4\3\2\1/' | sed 's/^0*//')
symbols=$(nm "$lib")
names=""
for address in $initialisers; do
  name=$(awk -v a="$address" '{x=$1; sub(/^0+/, "", x)} x == a && $2 ~ /[tT]/ {print $3; exit}' <<<"$symbols")
  names+="${name:-?$address} "
  case "$name" in
    frame_dummy) ;;
    *) fail "an initialiser runs at load: ${name:-unnamed at $address}" ;;
  esac
done
echo "exports: $exports"
echo "needs: $needed"
echo "load-time initialisers: $names"
echo "size: $(stat -c %s "$lib") bytes"
exit $status
