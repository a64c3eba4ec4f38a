#!/usr/bin/env bash
# Configures and builds the dev preset into build/ (or the sanitize preset
# into build-sanitize/ with ARVALE_SANITIZE=1) and prints the folder.
set -euo pipefail
cd "$(dirname "$0")/.."

preset=dev
dir=build
if [ "${ARVALE_SANITIZE:-0}" = 1 ]; then
  preset=sanitize
  dir=build-sanitize
fi

cmake --preset "$preset" >/dev/null
# The build's own lines go to standard error: callers read the folder from
# standard output, and a compiler error must still be seen.
cmake --build --preset "$preset" -j "$(nproc)" >&2
echo "$dir"
