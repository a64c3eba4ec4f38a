#!/usr/bin/env bash
# Configures and builds into build/ (or build-sanitize/ with ARVALE_SANITIZE=1).
set -euo pipefail
cd "$(dirname "$0")/.."

dir=build
flags=(-DCMAKE_BUILD_TYPE=RelWithDebInfo)
if [ "${ARVALE_SANITIZE:-0}" = 1 ]; then
  dir=build-sanitize
  flags=(-DCMAKE_BUILD_TYPE=Debug -DARVALE_SANITIZE=ON)
fi
[ "${CI:-}" = true ] && flags+=(-DARVALE_WERROR=ON)

cmake -S . -B "$dir" -G Ninja "${flags[@]}" >/dev/null
# The build's own lines go to standard error: callers read the folder from
# standard output, and a compiler error must still be seen.
cmake --build "$dir" -j "$(nproc)" >&2
echo "$dir"
