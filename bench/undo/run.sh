#!/usr/bin/env bash
# Builds and runs the undo benchmark: nanoseconds per painted cell with and
# without recording, per undone and redone cell, per view fill, and the
# memory 1,000 edits hold, on a 1024 x 1024 map with 100,000 objects.
#   usage: bench/undo/run.sh [build directory] [objects]
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${1:-build}
shift || true
cmake -S . -B "$build" -G Ninja >/dev/null
cmake --build "$build" --target undo_bench >/dev/null
exec "$build/bench/undo/undo_bench" "$@"
