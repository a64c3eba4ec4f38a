#!/usr/bin/env bash
# Times the whole batch run "Arvale /WAKEUP /EXIT" with 1,000 and 10,000 ticked
# entries sending to 127.0.0.1, beside a plain program that only sends the same
# packets with sendto, in one hyperfine run so that the ratios hold.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh

build=build-release
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DARVALE_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" -j "$(nproc)" --target Arvale plain_sendto >/dev/null

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
sizes=(1000 10000)
for n in "${sizes[@]}"; do
  mkdir -p "$work/$n"
  cp "$build/src/Arvale" "$work/$n/"
  awk -v n="$n" 'BEGIN {
    printf "[Last]\r\nHost=127.0.0.1\r\n[MacList]\r\n"
    for (i = 0; i < n; i++) printf "%012X=machine %d\r\n", i, i
    printf "[CheckList]\r\n"
    for (i = 0; i < n; i++) printf "%012X=1\r\n", i
  }' >"$work/$n/Arvale.ini"
done

export QT_QPA_PLATFORM=offscreen
cmds=()
for n in "${sizes[@]}"; do
  cmds+=(-n "plain $n" "$build/bench/sendto/plain_sendto $n")
  cmds+=(-n "arvale $n" "$work/$n/Arvale /WAKEUP /EXIT")
done
hyperfine -N --warmup 3 --min-runs 20 --export-json "$work/batch.json" "${cmds[@]}"

python3 - "$work/batch.json" <<'PY'
import json, sys
r = {x["command"]: x["mean"] for x in json.load(open(sys.argv[1]))["results"]}
p1, p10 = r["plain 1000"], r["plain 10000"]
a1, a10 = r["arvale 1000"], r["arvale 10000"]
ps, as_ = (p10 - p1) / 9000, (a10 - a1) / 9000
print(f"per entry: arvale {as_*1e6:.2f} us, plain {ps*1e6:.2f} us, ratio {as_/ps:.2f} (target <= 3)")
print(f"10,000 run: arvale {a10*1e3:.1f} ms, plain {p10*1e3:.1f} ms, ratio {a10/p10:.2f} (target <= 4)")
PY
