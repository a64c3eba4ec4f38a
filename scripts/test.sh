#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test through CTest.
# ARVALE_SANITIZE=1 does the same with an ASan+UBSan build.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh test
dir=$(scripts/build.sh | tail -n 1)

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$PWD/tests/lsan.supp}

# The whole suite runs in a network namespace of its own with only loopback:
# nothing a test sends or looks up can leave the machine, and 127.0.0.1 port 80
# binds without root. Tests that send also isolate themselves when run alone.
runner=()
if [ "$(id -u)" -eq 0 ]; then ns=(unshare -n); else ns=(unshare -rn); fi
if "${ns[@]}" true 2>/dev/null; then
  runner=("${ns[@]}" sh -c 'ip link set lo up && exec "$@"' sh)
else
  echo "note: no network namespace available; tests isolate themselves where they can" >&2
fi
"${runner[@]}" ctest --test-dir "$dir" --output-on-failure -j "$(nproc)"
