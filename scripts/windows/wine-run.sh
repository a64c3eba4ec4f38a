#!/usr/bin/env bash
# Runs `bash <script> <work folder>` in a network namespace of its own that
# has only loopback, with an Xvfb display and Wine's server started there
# first and both ended after. Wine's server makes every socket of the run, so
# it must live inside the namespace too. WINEPREFIX must be set.
# Usage: scripts/windows/wine-run.sh <script> <work folder>
set -euo pipefail
if [ "${1:-}" != --inside ]; then
  wineserver -k 2>/dev/null || true
  ns=(unshare -n)
  [ "$(id -u)" -eq 0 ] || ns=(unshare -rn)
  exec "${ns[@]}" bash "$0" --inside "$@"
fi
script=$2
work=$3
ip link set lo up
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" 2>/dev/null &
xvfb=$!
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
export DISPLAY=:$(cat "$work/display")
wineserver -f -p 2>/dev/null &
trap 'wineserver -k 2>/dev/null; kill $xvfb 2>/dev/null' EXIT
sleep 1
wineboot -u >/dev/null 2>&1
bash "$script" "$work"
