#!/usr/bin/env bash
# Builds and runs the lighting benchmark and prints its table: nanoseconds
# per pixel of darken, darken_s, darken_blit and the light projection at 8,
# 15, 16, 24 and 32 bits beside a memcpy of the same 256 x 256 picture.
#   usage: bench/lighting/run.sh [build directory] [--darken-wide=0|1|2] [extra Google Benchmark options]
# --darken-wide caps the width of the packed versions (0: 16 bytes at a time,
# 1: AVX2, 2: AVX-512; default: what the processor has).
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${1:-build}
shift || true
cmake -S . -B "$build" -G Ninja >/dev/null
cmake --build "$build" --target lighting_bench >/dev/null
exec "$build/bench/lighting/lighting_bench" "$@"
