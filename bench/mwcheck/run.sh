#!/usr/bin/env bash
# Times mwcheck on a large generated game beside the editor's own start-up
# to the end of its map load on the same game, in the same run:
#   - the resources benchmark's project (5,000 sprites, 3,000 sequences,
#     1,000 tiles, 500 roofs, 500 light maps),
#   - the compiler benchmark's scripts (200,000 lines in 20 files) and the
#     system functions,
#   - 20 maps of 256 x 256 squares with 5,000 objects each (the map-file
#     benchmark's generator).
# The editor runs on a private X server (Xvfb) until its boot log says the
# map load is over ("Init Random Number Generator"). Both run with the
# sprite cache filled (a first mwcheck run fills it). Prints the best of RUNS
# times of each and their ratio (goal: mwcheck at most 1.5 times the editor).
#   usage: bench/mwcheck/run.sh [build directory] [runs]
set -euo pipefail
cd "$(dirname "$0")/../.."
root=$PWD
build=${1:-build}
runs=${2:-3}
command -v Xvfb >/dev/null || { echo "Xvfb is needed (apt-get install xvfb)" >&2; exit 1; }
cmake -S . -B "$build" -G Ninja >/dev/null
cmake --build "$build" --target mwcheck mapwright resbench_gen mapbench_gen >/dev/null

work=$(mktemp -d "${TMPDIR:-/tmp}/mwcheckbench.XXXXXX")
xpid=""
edpid=""
cleanup() {
  [ -n "$edpid" ] && kill "$edpid" 2>/dev/null || true
  [ -n "$xpid" ] && kill "$xpid" 2>/dev/null || true
  [ -n "${KEEP:-}" ] && echo "kept $work" >&2 || rm -rf "$work"
}
trap cleanup EXIT
mkdir -p "$work/home"
export HOME="$work/home"
game=$work/game
proj=$game/bench

"$build/bench/resources/resbench_gen" "$proj" >/dev/null
"$build/bench/mapfiles/mapbench_gen" "$work/maps" 5000 256 >/dev/null
python3 bench/compiler/gen.py "$work/scripts" >/dev/null
mkdir -p "$proj/scripts"
cp "$work/maps/bench/scripts/bench.pe" "$proj/scripts/system.pe"
for f in $(cat "$work/scripts/files.txt"); do cp "$work/scripts/$f" "$proj/scripts/"; done
{
  # The map generator's templates, after the resource project's own
  # (its characters section is the script's last).
  printf 'name person\nup seq0\ndown seq0\nleft seq0\nright seq0\nperson\nhp 10\n'
  for t in chest bag purse; do printf 'name %s\nup seq0\ndown seq0\nleft seq0\nright seq0\ncontainer\n' "$t"; done
  printf 'name coin\nup seq0\ndown seq0\nleft seq0\nright seq0\nquantity 5\n'
  printf 'section: scripts\nscripts/system.pe\n'
  for f in $(cat "$work/scripts/files.txt"); do printf 'scripts/%s\n' "$f"; done
} >>"$proj/resource.txt"
for n in $(seq -w 1 20); do
  for ext in map mz1 mz2 mz3; do cp "$work/maps/bench/bench0001.$ext" "$proj/bench00$n.$ext"; done
done
# The pictures the editor itself shows, from the demo game.
for f in eyesore.cel warning.cel left.cel right.cel tick.cel; do cp "demo/demo/$f" "$proj/"; done
printf -- '-project bench\n-vx\n' >"$game/editor.ini"

mwcheck=$root/$build/tools/mwcheck/mwcheck
mapwright=$root/$build/mapwright
[ -x "$mapwright" ] || mapwright=$root/$build/startup/mapwright
if ! (cd "$work" && "$mwcheck" game >"$work/findings.txt"); then
  echo "mwcheck found problems in the generated game:" >&2
  head -20 "$work/findings.txt" >&2
  exit 1
fi

# Best wall-clock time of $runs runs of a command, in nanoseconds.
best() {
  local b="" s e t
  for ((i = 0; i < runs; i++)); do
    s=$(date +%s%N)
    "$@" >/dev/null 2>"$work/err.txt" || { echo "failed: $*" >&2; cat "$work/err.txt" >&2; return 1; }
    e=$(date +%s%N)
    t=$((e - s))
    if [ -z "$b" ] || [ "$t" -lt "$b" ]; then b=$t; fi
  done
  echo "$b"
}

exec 3>"$work/display"
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
xpid=$!
exec 3>&-
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
display=:$(head -1 "$work/display")

# One start of the editor until its map load is over, then it is stopped.
editor_start() {
  local log=$HOME/.zar/bootlog.txt
  rm -f "$log"
  (cd "$game" && DISPLAY=$display exec "$mapwright" >/dev/null 2>&1) &
  edpid=$!
  for _ in $(seq 6000); do
    grep -q "Init Random Number Generator" "$log" 2>/dev/null && break
    kill -0 "$edpid" 2>/dev/null || { echo "the editor ended before its map load" >&2; return 1; }
    sleep 0.005
  done
  # Stopped at once: on a plain interrupt the editor offers to save the map.
  kill -KILL "$edpid" 2>/dev/null || true
  wait "$edpid" 2>/dev/null || true
  edpid=""
}

ed=$(best editor_start)
mc=$(cd "$work" && best "$mwcheck" game)
awk -v ed="$ed" -v mc="$mc" 'BEGIN {
  printf "editor start-up to the end of the map load: %.3f s\n", ed / 1e9
  printf "mwcheck (resources, scripts, 20 maps, conversations, sounds): %.3f s\n", mc / 1e9
  printf "mwcheck / editor: %.2f (goal: at most 1.50)\n", mc / ed
}'
