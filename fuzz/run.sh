#!/usr/bin/env bash
# Builds the libFuzzer harnesses (clang, AddressSanitizer and UBSan, in
# build-fuzz/) and runs every one of them, as many at once as there are
# processors, then prints one line per harness: executions, coverage
# (edges) and findings. MW_FUZZ_JOBS sets how many run at once.
#
#   fuzz/run.sh SECONDS [HARNESS...]
#
# Each harness starts from its seed corpus (made by fuzz_seedgen) and the
# corpus its earlier runs kept in build-fuzz/fuzz/corpus/NAME/. A crash, a
# sanitizer report, an input running over 5 seconds or memory over 1 GiB is
# a finding: the input is kept in build-fuzz/fuzz/findings/NAME/ (minimize it
# with `build-fuzz/fuzz/fuzz_NAME -minimize_crash=1 -runs=10000 FILE`). Exit
# status 1 when there is any finding.
set -euo pipefail
cd "$(dirname "$0")/.."
if [ $# -lt 1 ] || ! [[ "$1" =~ ^[0-9]+$ ]] || [ "$1" -eq 0 ]; then
  echo "usage: fuzz/run.sh SECONDS [HARNESS...]" >&2
  exit 2
fi
seconds=$1
shift
root=$PWD
out=$root/build-fuzz/fuzz
jobs=${MW_FUZZ_JOBS:-$(nproc 2>/dev/null || echo 2)}

CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DMW_FUZZ=ON >/dev/null
mkdir -p "$out"
if ! cmake --build build-fuzz -j "$jobs" --target fuzz_all >"$out/build.log" 2>&1; then
  grep -E 'error|undefined reference' "$out/build.log" | head -20 >&2
  echo "fuzz/run.sh: the harnesses did not build (whole log: $out/build.log)" >&2
  exit 1
fi

mapfile -t lines < "$out/harnesses.txt"
wanted=("$@")
selected=()
for line in "${lines[@]}"; do
  name=${line%%$'\t'*}
  if [ ${#wanted[@]} -gt 0 ]; then
    keep=0
    for w in "${wanted[@]}"; do [ "$w" = "$name" ] && keep=1; done
    [ $keep -eq 1 ] || continue
  fi
  selected+=("$line")
done
if [ ${#selected[@]} -eq 0 ]; then
  echo "fuzz/run.sh: no such harness: ${wanted[*]}" >&2
  exit 2
fi

run_one() {
  local name=$1 dict=$2
  case "$dict" in /*) ;; *) dict=$root/fuzz/dict/$dict ;; esac
  # The findings of an earlier run are either fixed or found again.
  rm -rf "$out/findings/$name"
  mkdir -p "$out/corpus/$name" "$out/findings/$name" "$out/logs"
  # The harness works in a directory of its own, so every path is absolute.
  # No leak check: an input ended by a fatal report leaves what its frames
  # held, which the harness gives back only as far as a conservative scan
  # can tell it from what the program keeps; memory that does grow shows
  # against the 1 GiB limit.
  "$out/fuzz_$name" -max_total_time="$seconds" -timeout=5 -rss_limit_mb=1024 -malloc_limit_mb=1024 -detect_leaks=0 \
    -max_len=65536 -dict="$dict" -artifact_prefix="$out/findings/$name/" -print_final_stats=1 \
    "$out/corpus/$name" "$out/seeds/$name" >"$out/logs/$name.log" 2>&1 || true
}

running=0
for line in "${selected[@]}"; do
  name=${line%%$'\t'*}
  dict=${line#*$'\t'}
  rm -f "$out/logs/$name.log"
  run_one "$name" "$dict" &
  running=$((running + 1))
  if [ $running -ge "$jobs" ]; then
    wait -n || true
    running=$((running - 1))
  fi
done
wait

status=0
printf '%-22s %12s %8s %9s\n' harness executions edges findings
for line in "${selected[@]}"; do
  name=${line%%$'\t'*}
  log=$out/logs/$name.log
  execs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
  edges=$(grep -o 'cov: [0-9]*' "$log" | tail -1 | cut -d' ' -f2)
  findings=$(find "$out/findings/$name" -type f \( -name 'crash-*' -o -name 'timeout-*' -o -name 'oom-*' -o -name 'leak-*' \) | wc -l)
  # A harness that ended without its final statistics stopped on something
  # it did not keep an input of (a failure to start).
  if [ -z "$execs" ]; then
    findings=$((findings > 0 ? findings : 1))
    execs=-
  fi
  printf '%-22s %12s %8s %9s\n' "$name" "$execs" "${edges:--}" "$findings"
  if [ "$findings" -gt 0 ]; then
    status=1
    echo "  see $log" >&2
  fi
done
exit $status
