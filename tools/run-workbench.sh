#!/usr/bin/env bash
# Starts the workbench from a build folder; without a display it runs under Xvfb.
set -euo pipefail
build=${1:-build}
program="$build/bin/sarvel3"
if [ ! -x "$program" ]; then
  echo "The workbench is not built yet; here is the command line:"
  exec "$build/bin/sarvel" --help
fi
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "No display: starting the workbench under Xvfb."
  exec xvfb-run -a "$program"
fi
exec "$program"
