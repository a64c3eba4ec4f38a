#!/usr/bin/env bash
# Installs what is missing, builds, and starts Arvale with any arguments given.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh run
dir=$(scripts/build.sh | tail -n 1)
exec "$dir/src/Arvale" "$@"
