#!/usr/bin/env bash
# The long fuzz run: every harness of fuzz/ for MINUTES minutes (default
# 10), as many at once as there are processors, then per harness its
# executions, coverage (edges) and findings (see fuzz/run.sh).
#
#   bench/fuzz/run.sh [MINUTES] [HARNESS...]
set -euo pipefail
cd "$(dirname "$0")/../.."
minutes=${1:-10}
if ! [[ "$minutes" =~ ^[0-9]+$ ]] || [ "$minutes" -eq 0 ]; then
  echo "usage: bench/fuzz/run.sh [MINUTES] [HARNESS...]" >&2
  exit 2
fi
[ $# -gt 0 ] && shift
exec fuzz/run.sh $((minutes * 60)) "$@"
