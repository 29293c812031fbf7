#!/usr/bin/env bash
# Times convlint on a large generated conversation file side by side with
#   grep -c '\[page=' FILE
# on the same file in the same run, and prints the ratio of the two.
#
#   bench/convlint/run.sh [PAGES [LINKS [RUNS]]]    defaults: 200000 1000000 5
#
# Builds convlint in build/ if needed. Both programs write into a pipe: with
# its output on /dev/null GNU grep would stop at the first match. Each is run
# RUNS times, alternately, after one warm-up run each; the best time counts.
# When valgrind is installed, the instruction counts of both under callgrind
# follow, which a busy machine does not disturb as it does the clock.
# Then convlint runs on 80,000 page names made to collide in a hash table
# (flood.awk) beside as many random names of the same length: the two
# times should be alike.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
pages=${1:-200000}
links=${2:-1000000}
runs=${3:-5}
build=${BUILD_DIR:-$root/build}

if [ ! -f "$build/build.ninja" ]; then
  cmake -S "$root" -B "$build" -G Ninja >/dev/null
fi
cmake --build "$build" --target convlint >/dev/null
convlint=$build/tools/convlint/convlint

data=$build/bench/convlint
mkdir -p "$data"
file=$data/conv-$pages-$links.txt
if [ ! -s "$file" ]; then
  awk -v pages="$pages" -v links="$links" -f "$root/bench/convlint/gen.awk" > "$file.tmp"
  mv "$file.tmp" "$file"
fi

now() { date +%s%N; }
# Runs "$@" with its output through a pipe and prints the elapsed nanoseconds.
timed() {
  local t0 t1
  t0=$(now)
  "$@" | cat > /dev/null || true  # grep -c exits 1 when nothing matches
  t1=$(now)
  echo $((t1 - t0))
}

"$convlint" "$file" | cat > /dev/null
grep -c '\[page=' "$file" | cat > /dev/null || true
best_c=
best_g=
for ((i = 0; i < runs; i++)); do
  c=$(timed "$convlint" "$file")
  g=$(timed grep -c '\[page=' "$file")
  if [ -z "$best_c" ] || [ "$c" -lt "$best_c" ]; then best_c=$c; fi
  if [ -z "$best_g" ] || [ "$g" -lt "$best_g" ]; then best_g=$g; fi
done

bytes=$(wc -c < "$file")
echo "file:     $file ($bytes bytes, $pages pages, $links links)"
echo "convlint: $("$convlint" "$file" | tail -n 2 | head -n 1)"
echo "grep -c:  $(grep -c '\[page=' "$file" | cat) lines with [page="
awk -v c="$best_c" -v g="$best_g" 'BEGIN {
  printf "convlint %.1f ms, grep %.1f ms (best of runs); ratio %.2f\n", c / 1e6, g / 1e6, c / g
}'

# Instructions executed (callgrind) by CMD..., its output through a pipe as
# above; nothing without valgrind.
instructions() {
  command -v valgrind >/dev/null 2>&1 || return 0
  local log
  log=$(mktemp)
  valgrind --tool=callgrind --callgrind-out-file=/dev/null --log-file="$log" "$@" | cat > /dev/null || true
  sed -n 's/.*Collected : *\([0-9]*\).*/\1/p' "$log" | tail -n 1
  rm -f "$log"
}
c_ir=$(instructions "$convlint" "$file")
g_ir=$(instructions grep -c '\[page=' "$file")
if [ -n "$c_ir" ] && [ -n "$g_ir" ]; then
  awk -v c="$c_ir" -v g="$g_ir" 'BEGIN {
    printf "instructions (callgrind): convlint %.0f, grep %.0f; ratio %.2f\n", c, g, c / g
  }'
else
  echo "instructions: valgrind not installed (apt-get install valgrind)"
fi

# Page names chosen to collide, against random ones.
flood_pages=80000
for crafted in 1 0; do
  f=$data/flood-$flood_pages-$crafted.txt
  if [ ! -s "$f" ]; then
    LC_ALL=C awk -v pages="$flood_pages" -v crafted="$crafted" -f "$root/bench/convlint/flood.awk" > "$f.tmp"
    mv "$f.tmp" "$f"
  fi
done
best_flood() {
  local best= t
  "$convlint" "$1" | cat > /dev/null
  for ((i = 0; i < runs; i++)); do
    t=$(timed "$convlint" "$1")
    if [ -z "$best" ] || [ "$t" -lt "$best" ]; then best=$t; fi
  done
  echo "$best"
}
fc=$(best_flood "$data/flood-$flood_pages-1.txt")
fr=$(best_flood "$data/flood-$flood_pages-0.txt")
awk -v c="$fc" -v r="$fr" -v n="$flood_pages" 'BEGIN {
  printf "colliding page names (%d): %.1f ms, random names of the same length: %.1f ms; ratio %.2f\n", n, c / 1e6, r / 1e6, c / r
}'
