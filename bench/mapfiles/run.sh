#!/usr/bin/env bash
# Times `maptool resave` on a generated 1024 x 1024 map with 100,000 objects
# (containers three deep, names, schedules) and on the same map with a
# quarter of the objects, side by side with Tiled's own round trip of the
# equivalent TMX map when Tiled is installed (this script installs nothing).
# Prints the best of RUNS times, maptool's speed-up over Tiled, and how the
# time grows from a quarter of the objects to all of them. For the large map
# it also times maptool's TMX export and import against Tiled's read and
# write of the exported file.
#   usage: bench/mapfiles/run.sh [build directory] [runs]
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${1:-build}
runs=${2:-3}
cmake -S . -B "$build" -G Ninja >/dev/null
cmake --build "$build" --target maptool mapbench_gen >/dev/null

work=$(mktemp -d "${TMPDIR:-/tmp}/mapbench.XXXXXX")
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/home"
export HOME="$work/home"
maptool=$PWD/$build/tools/maptool/maptool

# Best wall-clock time of $runs runs of a command, in seconds.
best() {
  local b="" s e t
  for ((i = 0; i < runs; i++)); do
    s=$(date +%s%N)
    "$@" >/dev/null 2>&1 || { echo "failed: $*" >&2; return 1; }
    e=$(date +%s%N)
    t=$((e - s))
    if [ -z "$b" ] || [ "$t" -lt "$b" ]; then b=$t; fi
  done
  awk "BEGIN { printf \"%.3f\", $b / 1e9 }"
}

have_tiled=0
if command -v tiled >/dev/null 2>&1; then have_tiled=1; else
  echo "Tiled is not installed (Debian package 'tiled'): timing maptool alone."
fi

declare -A mt td
for objects in 25000 100000; do
  dir="$work/game$objects"
  "$build/bench/mapfiles/mapbench_gen" "$dir" "$objects" 1024 >/dev/null
  cp "$dir/bench/bench0001.mz1" "$work/before.mz1"
  mt[$objects]=$(cd "$dir" && best "$maptool" resave . 1)
  if ! cmp -s "$work/before.mz1" "$dir/bench/bench0001.mz1"; then
    echo "maptool resave changed the object file of the $objects-object map" >&2
    exit 1
  fi
  line="$objects objects: maptool resave ${mt[$objects]} s"
  if [ "$have_tiled" = 1 ]; then
    td[$objects]=$(cd "$dir" && QT_QPA_PLATFORM=offscreen best tiled --export-map tmx map.tmx out.tmx)
    line="$line, tiled round trip ${td[$objects]} s, maptool $(awk "BEGIN { printf \"%.1f\", ${td[$objects]} / ${mt[$objects]} }") times faster"
  fi
  echo "$line"
  if [ "$objects" = 100000 ]; then
    # TMX: maptool's export and import of the map against Tiled's read and
    # write of the very file maptool exported.
    ex=$(cd "$dir" && best "$maptool" export-tmx . 1 "$work/ours.tmx")
    im=$(cd "$dir" && best "$maptool" import-tmx . 1 "$work/ours.tmx")
    if ! cmp -s "$work/before.mz1" "$dir/bench/bench0001.mz1"; then
      echo "maptool import-tmx of its own export changed the object file" >&2
      exit 1
    fi
    ld=$(cd "$dir" && best "$maptool" info . 1)
    line="$objects objects TMX: maptool export-tmx $ex s + import-tmx $im s (each loads the map: maptool info takes $ld s)"
    if [ "$have_tiled" = 1 ]; then
      tt=$(cd "$work" && QT_QPA_PLATFORM=offscreen best tiled --export-map tmx ours.tmx tiled-out.tmx)
      line="$line, tiled read + write of that TMX $tt s, maptool $(awk "BEGIN { printf \"%.2f\", $tt / ($ex + $im) }") times as fast"
    fi
    echo "$line"
  fi
  rm -rf "$dir"
done
echo "4 times the objects: maptool takes $(awk "BEGIN { printf \"%.1f\", ${mt[100000]} / ${mt[25000]} }") times as long (the tile, roof and light grids are the same size in both)"
