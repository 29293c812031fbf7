#!/bin/sh
# Times the script compiler on a large generated script set beside the Lua
# compiler on a Lua file of the same number of lines, in the same run.
#
#   bench/compiler/run.sh [BUILD_DIR]      (default: build)
#
# Prints lines per second for both (best of three runs each) and the ratio,
# and, when valgrind is installed, the instruction counts of both under
# callgrind, which a busy machine does not disturb as it does the clock.
set -eu
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-$root/build}
case $build in /*) ;; *) build=$root/$build ;; esac
if [ ! -x "$build/tools/pescript/pescript" ]; then
  cmake -S "$root" -B "$build" -G Ninja >/dev/null
  cmake --build "$build" --target pescript >/dev/null
fi
luac=$(command -v luac5.4 || command -v luac || true)
[ -n "$luac" ] || { echo "luac5.4 not found (apt-get install lua5.4)" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
lines=$(python3 "$root/bench/compiler/gen.py" "$work")
files=$(cat "$work/files.txt")

# best NAME CMD...: best wall time of three runs, in nanoseconds.
best() {
  b=0
  for _ in 1 2 3; do
    t0=$(date +%s%N)
    "$@" >/dev/null 2>&1 || { echo "failed: $*" >&2; exit 1; }
    t1=$(date +%s%N)
    d=$((t1 - t0))
    if [ "$b" -eq 0 ] || [ "$d" -lt "$b" ]; then b=$d; fi
  done
  echo "$b"
}

cd "$work"
# shellcheck disable=SC2086
pe=$(best "$build/tools/pescript/pescript" $files)
lu=$(best "$luac" -p same.lua)
awk -v n="$lines" -v pe="$pe" -v lu="$lu" 'BEGIN {
  printf "lines: %d (2000 functions, 5000 globals, deeply nested)\n", n
  printf "pescript: %.3f s  %.0f lines/s\n", pe / 1e9, n / (pe / 1e9)
  printf "luac -p:  %.3f s  %.0f lines/s\n", lu / 1e9, n / (lu / 1e9)
  printf "ratio (pescript lines/s over luac lines/s): %.2f\n", lu / pe
}'

# Instructions executed (callgrind) by CMD..., or nothing without valgrind.
instructions() {
  command -v valgrind >/dev/null 2>&1 || return 0
  valgrind --tool=callgrind --callgrind-out-file=/dev/null --log-file="$work/vg.log" "$@" >/dev/null 2>&1 || true
  sed -n 's/.*Collected : *\([0-9]*\).*/\1/p' "$work/vg.log" | tail -n 1
}
# shellcheck disable=SC2086
pe_ir=$(instructions "$build/tools/pescript/pescript" $files)
lu_ir=$(instructions "$luac" -p same.lua)
if [ -n "$pe_ir" ] && [ -n "$lu_ir" ]; then
  awk -v pe="$pe_ir" -v lu="$lu_ir" 'BEGIN {
    printf "instructions (callgrind): pescript %.0f, luac -p %.0f; ratio (luac over pescript): %.2f\n", pe, lu, lu / pe
  }'
else
  echo "instructions: valgrind not installed (apt-get install valgrind)"
fi
