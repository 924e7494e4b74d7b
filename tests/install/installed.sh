#!/usr/bin/env bash
# toolaxis installed: `cmake --install` into a prefix that is then moved,
# the build folder out of reach, the installed command run (a forward, a
# check of the installed sample, a machine file in the prefix's machine
# folder); the bash completion; the man page true to --help; and the .deb
# installed into a throwaway root, used, and purged without a trace.
# Usage: installed.sh BUILD_FOLDER
set -uo pipefail
build=$(cd "$1" && pwd)
source_dir=$(cd "$(dirname "$0")/../.." && pwd)
work=$(mktemp -d)
hidden=$build.out-of-reach
restore() { [ -d "$hidden" ] && mv "$hidden" "$build"; rm -rf "$work"; }
trap restore EXIT
failures=0
fail() { echo "FAIL $*"; failures=$((failures + 1)); }

# The man page names every option the command's help lists.
for sub in "" machines forward inverse check verify post; do
  for option in $("$build/toolaxis" $sub --help | grep -o -E -- '--[a-z][a-z-]*' | sort -u); do
    grep -q -F -- "*$option*" "$source_dir/docs/toolaxis.1.scd" || fail "the man page lacks ${sub:-toolaxis} $option"
  done
done

cmake --install "$build" --prefix "$work/first" >/dev/null || { fail "cmake --install"; exit 1; }
mv "$work/first" "$work/prefix" # a prefix moved after installing
prefix=$work/prefix
mv "$build" "$hidden"
for f in bin/toolaxis lib/toolaxis/libtoolaxis.so lib/toolaxis/libtoolaxis_inverse.so share/man/man1/toolaxis.1 \
         share/bash-completion/completions/toolaxis share/zsh/site-functions/_toolaxis share/doc/toolaxis/README.md share/doc/toolaxis/docs/guide.md \
         share/doc/toolaxis/examples/sample.cls share/doc/toolaxis/examples/machines/trunnion-ac.toml; do
  [ -f "$prefix/$f" ] || fail "not installed: $f"
done
toolaxis=$prefix/bin/toolaxis
[ "$("$toolaxis" forward -m dmu-125pa -30 90 | tail -1)" = "-30,90,-0.49999999999999994,0,0.8660254037844387,ok" ] \
  || fail "installed forward"
"$toolaxis" check -m dmu-125pa "$prefix/share/doc/toolaxis/examples/sample.cls" >"$work/out"
[ $? = 1 ] && grep -q '^moves      2400: ' "$work/out" || fail "installed check of the sample"
[ "$("$toolaxis" --version)" = "toolaxis $(sed -n 's/^project(toolaxis VERSION \([0-9.]*\).*/\1/p' "$source_dir/CMakeLists.txt")" ] \
  || fail "--version is not the project's"
# The prefix's machine folder, found from the command's own path.
mkdir -p "$prefix/share/toolaxis/machines"
sed 's/^id = .*/id = "site-trunnion"/' "$prefix/share/doc/toolaxis/examples/machines/trunnion-ac.toml" \
  >"$prefix/share/toolaxis/machines/site.toml"
HOME=$work/home XDG_CONFIG_HOME= "$toolaxis" machines >"$work/machines" || fail "machines with the prefix's folder"
grep -q -F "site-trunnion" "$work/machines" && grep -q -F "$prefix/share/toolaxis/machines/site.toml" "$work/machines" \
  || { fail "the prefix's machine folder is not listed"; cat "$work/machines"; }

# Completion in bash: subcommands, options, the machine ids of the command.
completions=$(PATH=$prefix/bin:$PATH bash -c '
  source "$1"
  complete -p toolaxis
  COMP_WORDS=(toolaxis ""); COMP_CWORD=1; _toolaxis; echo "after toolaxis: ${COMPREPLY[*]}"
  COMP_WORDS=(toolaxis check --p); COMP_CWORD=2; _toolaxis; echo "after check --p: ${COMPREPLY[*]}"
  COMP_WORDS=(toolaxis check -m ""); COMP_CWORD=3; _toolaxis; echo "after -m: ${COMPREPLY[*]}"
  COMP_WORDS=(toolaxis check -m dmu-1); COMP_CWORD=3; _toolaxis; echo "after -m dmu-1: ${COMPREPLY[*]}"
' completion "$prefix/share/bash-completion/completions/toolaxis")
grep -q '^complete -o filenames -F _toolaxis toolaxis$' <<<"$completions" || fail "complete -p: $completions"
grep -q '^after toolaxis: machines forward inverse check' <<<"$completions" || fail "subcommands: $completions"
grep -q '^after check --p: --plan --plot$' <<<"$completions" || fail "options: $completions"
for id in dmu-125pa fp14v7 site-trunnion; do # a built-in, an alias, a file's
  grep -q "^after -m: .*\b$id\b" <<<"$completions" || fail "$id does not complete after -m: $completions"
done
grep -q '^after -m dmu-1: dmu-125pa dmu-125pb$' <<<"$completions" || fail "ids by prefix: $completions"
mv "$hidden" "$build"

# The .deb, into a throwaway root with dpkg --root, never into the running
# system (where it would replace or remove a toolaxis installed there):
# installed, its command and man page used, purged without a trace.
deb=$(ls "$build"/toolaxis_*_amd64.deb 2>/dev/null | head -1)
if ! command -v dpkg >/dev/null; then
  echo "skipped: the .deb needs dpkg"
elif [ -z "$deb" ]; then
  fail "no .deb in $build (cpack -G DEB)"
else
  if command -v lintian >/dev/null; then
    lintian "$deb" >"$work/lintian" 2>&1
    grep -q '^E: ' "$work/lintian" && { fail "lintian finds errors"; cat "$work/lintian"; }
  else
    echo "skipped: lintian is not installed"
  fi
  root=$work/root
  mkdir -p "$root/var/lib/dpkg/info" "$root/var/lib/dpkg/updates" "$root/tmp"
  : >"$root/var/lib/dpkg/status"
  # The root holds no libc package: the dependencies are the system's.
  dpkg_root() { dpkg --root="$root" --force-not-root --force-depends --force-script-chrootless --log=/dev/null "$@"; }
  dpkg_root --install "$deb" >"$work/dpkg" 2>&1 || { fail "dpkg --install"; cat "$work/dpkg"; }
  dpkg_root -L toolaxis >"$work/files" || fail "dpkg -L in the throwaway root"
  grep -q -x '/usr/share/doc/toolaxis/copyright' "$work/files" || fail "the package has no copyright file"
  grep -q 'License: Expat' "$root/usr/share/doc/toolaxis/copyright" 2>/dev/null || fail "the copyright names no MIT licence"
  man -l "$root/usr/share/man/man1/toolaxis.1.gz" 2>/dev/null | grep -q 'toolaxis' || fail "the packaged man page"
  (cd "$work" && "$root/usr/bin/toolaxis" check -m dmu-125pa "$root/usr/share/doc/toolaxis/examples/sample.cls" >"$work/out")
  [ $? = 1 ] && grep -q '^moves      2400: ' "$work/out" || fail "the packaged toolaxis check"
  dpkg_root --purge toolaxis >"$work/dpkg" 2>&1 || { fail "dpkg --purge"; cat "$work/dpkg"; }
  while read -r f; do
    [ -f "$root$f" ] && fail "left behind: $f"
    [ -d "$root$f" ] && [ "${f#*toolaxis}" != "$f" ] && fail "folder left behind: $f"
  done <"$work/files"
  dpkg_root -s toolaxis >/dev/null 2>&1 && fail "still installed"
fi

[ "$failures" = 0 ] && echo "all install cases pass" || { echo "$failures failing"; exit 1; }
