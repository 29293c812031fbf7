#!/usr/bin/env bash
# What the editor costs while nobody touches it. Runs mapwright on a copy of
# the demo game under its own X server (Xvfb), leaves it 20 seconds in World
# view and 20 seconds on the Background screen with an animated tile (the
# pond) in its map view, and prints the CPU time it used in each as a share
# of one core. Goal: under 3 % (a loop that spins is 100 %).
#   bench/editor/idle.sh [SECONDS]
set -euo pipefail
cd "$(dirname "$0")/../.."
seconds=${1:-20}
for tool in Xvfb xdotool; do
  command -v "$tool" >/dev/null || { echo "idle.sh: $tool is needed (scripts/deps.sh installs it)" >&2; exit 1; }
done
cmake -S . -B build -G Ninja >/dev/null
cmake --build build -j4 --target mapwright demo_pictures demo_maps >/dev/null

tmp=$(mktemp -d)
xpid=
edpid=
cleanup() {
  [ -n "$edpid" ] && kill "$edpid" 2>/dev/null || true
  [ -n "$xpid" ] && kill "$xpid" 2>/dev/null || true
  wait 2>/dev/null || true
  rm -rf "$tmp"
}
trap cleanup EXIT

cp -r demo "$tmp/game"
mkdir -p "$tmp/home"
Xvfb -displayfd 3 -screen 0 800x600x24 -nolisten tcp >/dev/null 2>&1 3>"$tmp/display" &
xpid=$!
for _ in $(seq 100); do [ -s "$tmp/display" ] && break; sleep 0.1; done
display=":$(head -n1 "$tmp/display")"
[ "$display" != ":" ] || { echo "idle.sh: Xvfb did not start" >&2; exit 1; }

(cd "$tmp/game" && HOME="$tmp/home" DISPLAY="$display" exec "$OLDPWD/build/startup/mapwright") >"$tmp/out.txt" 2>&1 &
edpid=$!
log="$tmp/home/.zar/bootlog.txt"
for _ in $(seq 300); do
  grep -q "Init Random Number Generator" "$log" 2>/dev/null && break
  kill -0 "$edpid" 2>/dev/null || { echo "idle.sh: the editor stopped:" >&2; cat "$tmp/out.txt" >&2; exit 1; }
  sleep 0.1
done
sleep 2
xdo() { DISPLAY="$display" xdotool "$@"; }

# CPU ticks (user + system, all threads) of the editor so far.
ticks() { awk '{ print $14 + $15 }' "/proc/$edpid/stat"; }
hz=$(getconf CLK_TCK)
measure() {
  local what=$1 t0 t1 w0 w1
  xdo mousemove 600 460  # then the pointer stays still
  sleep 1
  t0=$(ticks)
  w0=$(date +%s.%N)
  sleep "$seconds"
  t1=$(ticks)
  w1=$(date +%s.%N)
  awk -v t="$((t1 - t0))" -v hz="$hz" -v w0="$w0" -v w1="$w1" -v what="$what" \
    'BEGIN { printf "%-44s %5.2f %% of one core (%.2f s CPU in %.1f s)\n", what, 100 * t / hz / (w1 - w0), t / hz, w1 - w0 }'
}

xdo mousemove 320 240 key 1
measure "World view, idle:"
# A right click on the pond in the overview puts it in the map view.
xdo mousemove $((64 + 4 + 36)) $((64 + 4 + 40)) click 3
xdo key 2
measure "Background screen, animated water in view:"
xdo key Escape
sleep 0.5
xdo key n
