#!/usr/bin/env bash
# Times resource loading on a large generated project, cold (empty image
# cache: every picture is converted) and warm (every conversion read back
# from the cache), beside the time it takes merely to read the same picture
# files.  When valgrind is installed, the instruction counts of each load
# and of its cat follow (callgrind), which a busy machine does not disturb
# as it does the clock.  Usage: bench/resources/run.sh [build directory]
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${1:-build}
cmake -S . -B "$build" -G Ninja >/dev/null
cmake --build "$build" --target resbench_gen resbench_load >/dev/null

work=$(mktemp -d "${TMPDIR:-/tmp}/resbench.XXXXXX")
trap 'rm -rf "$work"' EXIT
"$build/bench/resources/resbench_gen" "$work/project"

seconds() {
  local s e
  s=$(date +%s%N)
  "$@" >/dev/null
  e=$(date +%s%N)
  awk "BEGIN { print ($e - $s) / 1e9 }"
}

sync
cat_time=$(seconds sh -c "find '$work/project' -name '*.cel' -print0 | xargs -0 cat > /dev/null")
cold=$("$build/bench/resources/resbench_load" "$work/project" "$work/cache" 2>&1 >/dev/null | tail -1)
warm=$("$build/bench/resources/resbench_load" "$work/project" "$work/cache" 2>&1 >/dev/null | tail -1)
cache_cat=$(seconds sh -c "find '$work/cache' -type f -name '*.cel' -print0 | xargs -0 cat > /dev/null")
echo "cold load (empty cache):  $cold"
echo "warm load (cache filled): $warm"
printf 'cat of the pictures:      %.3f s\n' "$cat_time"
printf 'cat of the cache files:   %.3f s\n' "$cache_cat"
# The loader prints its time last, as "...: 0.123 s".
cold_s=$(echo "$cold" | awk '{ print $(NF - 1) }')
warm_s=$(echo "$warm" | awk '{ print $(NF - 1) }')
awk -v c="$cold_s" -v w="$warm_s" -v p="$cat_time" -v k="$cache_cat" 'BEGIN {
  printf "ratio cold load / cat of the pictures: %.2f;  warm load / cat of the cache files: %.2f\n", c / p, w / k
}'

# Instructions executed (callgrind) by CMD...; nothing without valgrind.
instructions() {
  command -v valgrind >/dev/null 2>&1 || return 0
  valgrind --tool=callgrind --callgrind-out-file=/dev/null --log-file="$work/vg.log" "$@" >/dev/null 2>&1 || true
  sed -n 's/.*Collected : *\([0-9]*\).*/\1/p' "$work/vg.log" | tail -n 1
}
if command -v valgrind >/dev/null 2>&1; then
  mapfile -d '' pictures < <(find "$work/project" -name '*.cel' -print0)
  mapfile -d '' cached < <(find "$work/cache" -type f -name '*.cel' -print0)
  rm -rf "$work/cache2"
  cold_ir=$(instructions "$build/bench/resources/resbench_load" "$work/project" "$work/cache2")
  warm_ir=$(instructions "$build/bench/resources/resbench_load" "$work/project" "$work/cache2")
  cat_ir=$(instructions cat "${pictures[@]}")
  cache_cat_ir=$(instructions cat "${cached[@]}")
  echo "instructions (callgrind): cold load $cold_ir, cat of the pictures $cat_ir; warm load $warm_ir, cat of the cache files $cache_cat_ir"
else
  echo "instructions: valgrind not installed (apt-get install valgrind)"
fi
