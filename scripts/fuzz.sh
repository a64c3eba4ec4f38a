#!/usr/bin/env bash
# Builds the libFuzzer targets with clang into build-fuzz/ and runs each for
# ARVALE_FUZZ_SECONDS (default 60), or for ARVALE_FUZZ_RUNS executions when
# that is set (a campaign), one target after the other, starting from a copy
# of its seeds in fuzz/corpus/. Exits non-zero on any finding: crash, sanitizer report, leak,
# timeout or running out of memory; the inputs that caused it are kept in
# build-fuzz/findings/<target>/.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh

seconds=${ARVALE_FUZZ_SECONDS:-60}
limit=(-max_total_time="$seconds")
[ -n "${ARVALE_FUZZ_RUNS:-}" ] && limit=(-runs="$ARVALE_FUZZ_RUNS")
dir=build-fuzz
flags=(-DCMAKE_CXX_COMPILER=clang++ -DARVALE_FUZZ=ON -DARVALE_BUILD_TESTS=OFF
  -DCMAKE_BUILD_TYPE=Debug "-DCMAKE_CXX_FLAGS_DEBUG=-g -O1")
[ "${CI:-}" = true ] && flags+=(-DARVALE_WERROR=ON)
# ARVALE_FUZZ_TARGETS picks some of them, by name without fuzz_.
read -r -a targets <<<"${ARVALE_FUZZ_TARGETS:-profilefile cutcommandline}"

cmake -S . -B "$dir" -G Ninja "${flags[@]}" >/dev/null
cmake --build "$dir" -j "$(nproc)" --target "${targets[@]/#/fuzz_}"

# The profile-file target saves a file per input, on /dev/shm where there is
# one; anything else that wants a temporary file gets tmpfs too.
tmp=$(mktemp -d /dev/shm/arvale-fuzz.XXXXXX 2>/dev/null || mktemp -d)
trap 'rm -rf "$tmp"' EXIT
export TMPDIR=$tmp
export LC_ALL=C.UTF-8
export ASAN_OPTIONS=detect_leaks=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1

failed=()
for target in "${targets[@]}"; do
  run=$dir/run/$target
  findings=$dir/findings/$target
  rm -rf "$run" "$findings"
  mkdir -p "$run/corpus" "$findings"
  cp fuzz/corpus/"$target"/* "$run/corpus/"
  # An input takes milliseconds and a few megabytes (the sanitizers keep a
  # few hundred of their own): ten seconds or 1.5 GB mean a fault.
  status=0
  "$dir/fuzz/fuzz_$target" "${limit[@]}" -timeout=10 -rss_limit_mb=1536 \
    -malloc_limit_mb=256 -print_final_stats=1 -artifact_prefix="$findings/" \
    "$run/corpus" >"$run/log" 2>&1 || status=$?
  echo "fuzz_$target: $(grep -E '^#[0-9]+' "$run/log" | tail -n 1)"
  if [ "$status" -ne 0 ] || [ -n "$(ls -A "$findings")" ]; then
    tail -n 40 "$run/log" >&2
    failed+=("$target")
  else
    rmdir "$findings"
  fi
done

if ((${#failed[@]})); then
  echo "fuzzing found faults in: ${failed[*]}; inputs in $dir/findings/, logs in $dir/run/" >&2
  exit 1
fi
