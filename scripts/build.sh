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
cmake --build "$dir" -j "$(nproc)"
echo "$dir"
