#!/usr/bin/env bash
# toolaxis installed: `cmake --install` into a prefix that is then moved,
# the build folder out of reach, the installed command run (a forward, a
# check of the installed sample, a machine file in the prefix's machine
# folder); the bash completion; the man page true to --help; and, as root,
# the .deb installed with apt-get, used from the path, and removed without
# a trace. Usage: installed.sh BUILD_FOLDER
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
for sub in "" machines forward inverse check verify; do
  for option in $("$build/toolaxis" $sub --help | grep -o -E -- '--[a-z][a-z-]*' | sort -u); do
    grep -q -F -- "*$option*" "$source_dir/docs/toolaxis.1.scd" || fail "the man page lacks ${sub:-toolaxis} $option"
  done
done

cmake --install "$build" --prefix "$work/first" >/dev/null || { fail "cmake --install"; exit 1; }
mv "$work/first" "$work/prefix" # a prefix moved after installing
prefix=$work/prefix
mv "$build" "$hidden"
for f in bin/toolaxis lib/toolaxis/libtoolaxis.so lib/toolaxis/libtoolaxis_inverse.so share/man/man1/toolaxis.1 \
         share/bash-completion/completions/toolaxis share/zsh/site-functions/_toolaxis share/doc/toolaxis/README.md \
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

# The .deb, as root with apt: installed, used from the path, removed.
deb=$(ls "$build"/toolaxis_*_amd64.deb 2>/dev/null | head -1)
if [ "$(id -u)" != 0 ] || ! command -v apt-get >/dev/null; then
  echo "skipped: the .deb install needs root and apt-get"
elif [ -z "$deb" ]; then
  fail "no .deb in $build (cpack -G DEB)"
elif dpkg -s toolaxis >/dev/null 2>&1; then
  echo "skipped: a toolaxis package is installed on this machine already; it is left alone"
else
  if command -v lintian >/dev/null; then
    lintian "$deb" >"$work/lintian" 2>&1
    grep -q '^E: ' "$work/lintian" && { fail "lintian finds errors"; cat "$work/lintian"; }
  else
    echo "skipped: lintian is not installed"
  fi
  apt-get install -y "$deb" >"$work/apt" 2>&1 || { fail "apt-get install"; cat "$work/apt"; }
  dpkg -L toolaxis >"$work/files"
  [ "$(man -w toolaxis 2>/dev/null)" = /usr/share/man/man1/toolaxis.1.gz ] || fail "man -w toolaxis: $(man -w toolaxis 2>&1)"
  (cd "$work" && toolaxis check -m dmu-125pa /usr/share/doc/toolaxis/examples/sample.cls >"$work/out")
  [ $? = 1 ] && grep -q '^moves      2400: ' "$work/out" || fail "the packaged toolaxis check from the path"
  apt-get remove --purge -y toolaxis >"$work/apt" 2>&1 || { fail "apt-get remove"; cat "$work/apt"; }
  while read -r f; do
    [ -f "$f" ] && fail "left behind: $f"
    [ -d "$f" ] && [ "${f#*toolaxis}" != "$f" ] && fail "folder left behind: $f"
  done <"$work/files"
  dpkg -s toolaxis >/dev/null 2>&1 && fail "still installed"
fi

[ "$failures" = 0 ] && echo "all install cases pass" || { echo "$failures failing"; exit 1; }
