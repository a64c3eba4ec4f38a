#!/usr/bin/env bash
# Builds the libFuzzer targets with clang into build-fuzz/ and runs each for
# ARVALE_FUZZ_SECONDS (default 60), or for ARVALE_FUZZ_RUNS executions when
# that is set (a campaign), one target after the other, starting from a copy
# of its seeds in fuzz/corpus/. ARVALE_FUZZ_JOBS processes (default 1) share
# a target's corpus and its runs; ARVALE_FUZZ_ARGS adds libFuzzer options
# (e.g. -max_len=4096). Exits non-zero on any finding: crash,
# sanitizer report, leak, timeout or running out of memory; the inputs that
# caused it are kept in build-fuzz/findings/<target>/.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh fuzz

seconds=${ARVALE_FUZZ_SECONDS:-60}
jobs=${ARVALE_FUZZ_JOBS:-1}
limit=(-max_total_time="$seconds")
[ -n "${ARVALE_FUZZ_RUNS:-}" ] && limit=(-runs="$(((ARVALE_FUZZ_RUNS + jobs - 1) / jobs))")
dir=build-fuzz # the fuzz preset's
# ARVALE_FUZZ_TARGETS picks some of them, by name without fuzz_.
read -r -a targets <<<"${ARVALE_FUZZ_TARGETS:-inifile cutcommandline machinelistfile receivedpacket neighbourtable}"
read -r -a extra <<<"${ARVALE_FUZZ_ARGS:-}"

cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j "$(nproc)" --target "${targets[@]/#/fuzz_}"

export LC_ALL=C.UTF-8
# No allocation stacks and a smaller quarantine: half the time of a run goes
# to the allocator otherwise. A finding run again by hand has both.
export ASAN_OPTIONS=detect_leaks=1:malloc_context_size=0:quarantine_size_mb=16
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
  pids=()
  for job in $(seq "$jobs"); do
    "$dir/fuzz/fuzz_$target" "${limit[@]}" -timeout=10 -rss_limit_mb=1536 \
      -malloc_limit_mb=256 -print_final_stats=1 -artifact_prefix="$findings/" "${extra[@]}" \
      "$run/corpus" >"$run/log.$job" 2>&1 &
    pids+=($!)
  done
  status=0
  for pid in "${pids[@]}"; do
    wait "$pid" || status=$?
  done
  for job in $(seq "$jobs"); do
    echo "fuzz_$target: $(grep -E '^#[0-9]+' "$run/log.$job" | tail -n 1)"
  done
  if [ "$status" -ne 0 ] || [ -n "$(ls -A "$findings")" ]; then
    tail -n 40 "$run"/log.* >&2
    failed+=("$target")
  else
    rmdir "$findings"
  fi
done

if ((${#failed[@]})); then
  echo "fuzzing found faults in: ${failed[*]}; inputs in $dir/findings/, logs in $dir/run/" >&2
  exit 1
fi
