#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test through CTest.
# ARVALE_SANITIZE=1 does the same with an ASan+UBSan build.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
dir=$(scripts/build.sh | tail -n 1)

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$PWD/tests/lsan.supp}

runner=()
# Tests that receive on 127.0.0.1:80 need root or a user namespace of their own.
if [ "$(id -u)" -ne 0 ] && unshare -rn true 2>/dev/null; then
  runner=(unshare -rn sh -c 'ip link set lo up && exec "$@"' sh)
fi
"${runner[@]}" ctest --test-dir "$dir" --output-on-failure -j "$(nproc)"
