#!/usr/bin/env bash
# Runs every benchmark program and every comparison script; each prints its ratios.
set -uo pipefail
build=${1:-build-bench}
here=$(cd "$(dirname "$0")" && pwd)
status=0
for program in "$build"/bin/*_bench; do
  [ -x "$program" ] || continue
  echo "=== $(basename "$program")"
  "$program" || status=1
done
for script in "$here"/*.sh; do
  [ "$(basename "$script")" = "run-all.sh" ] && continue
  echo "=== $(basename "$script")"
  "$script" "$build" || status=1
done
exit $status
