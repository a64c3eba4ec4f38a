#!/usr/bin/env bash
# The size of Arvale.exe and its start-up under Wine and Xvfb, written into
# bench/RESULTS.md between the "wine" markers. Wine is not Windows: the
# figures are information, not targets. Runs in a network namespace with only
# loopback; the settings file's host is 127.0.0.1 and only /EXIT is given.
# Usage: bench/wine.sh   (after scripts/windows.sh has built)
set -euo pipefail
cd "$(dirname "$0")/.."
repo=$PWD
exe=$repo/build-windows/src/Arvale.exe
[ -f "$exe" ] || {
  echo "wine.sh: no $exe; run scripts/windows.sh first" >&2
  exit 1
}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$exe" "$work/Arvale.exe"
{
  printf '%s\r\n' '[Last]' 'Host=127.0.0.1' '[MacList]'
  for i in $(seq 1000); do printf '00E0AB%06X=pc %d\r\n' "$i" "$i"; done
} >"$work/Arvale.ini"

cat >"$work/measure.sh" <<'INNER'
set -euo pipefail
work=$1
cd "$work"
# Start to end of a run whose window shows and paints once after /EXIT (the
# figure that holds a painted window); the same run headless; and Wine's own
# floor, a built-in program.
hyperfine -N --warmup 3 --runs 20 --export-json "$work/hyperfine.json" \
  -n "window, /EXIT" "wine Arvale.exe /EXIT" \
  -n "headless, /EXIT" "env WINEQT_QPA_PLATFORM=offscreen wine Arvale.exe /EXIT" \
  -n "Wine's floor" "wine cmd.exe /c exit" >"$work/hyperfine.txt"
INNER

export WINEPREFIX=$repo/build-windows/wine WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
scripts/windows/wine-run.sh "$work/measure.sh" "$work"

size=$(stat -c %s "$exe")
row() {
  python3 - "$work/hyperfine.json" "$1" <<'PY'
import json, sys
for r in json.load(open(sys.argv[1]))["results"]:
    if r["command"] == sys.argv[2]:
        print("%.0f ± %.0f ms" % (r["mean"] * 1000, r["stddev"] * 1000))
PY
}
block=$(
  cat <<EOF
Measured $(date +%F) on: $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | awk '{print $1, $2}'); $(nproc) cores; $(wine --version) under Xvfb; Qt 6.4.2 static, mingw-w64 $(x86_64-w64-mingw32-g++-posix -dumpversion).

Command: \`bench/wine.sh\` (Release; hyperfine \`-N --warmup 3 --runs 20\`; a settings file of 1,000 entries).

| Arvale.exe | Bytes |
|---|---|
| static, linked without symbols | $size ($(awk "BEGIN {printf \"%.1f\", $size / 1048576}") MiB) |

| Run under Wine | Time |
|---|---|
| \`Arvale.exe /EXIT\` with the window (shown, painted once, saved, ended) | $(row "window, /EXIT") |
| \`Arvale.exe /EXIT\` headless (offscreen platform) | $(row "headless, /EXIT") |
| Wine's floor: \`cmd.exe /c exit\` | $(row "Wine's floor") |
EOF
)
python3 - "$repo/bench/RESULTS.md" "$block" <<'PY'
import sys
path, block = sys.argv[1], sys.argv[2]
text = open(path, encoding="utf-8").read()
begin, end = "<!-- wine: begin -->", "<!-- wine: end -->"
if begin in text:
    head, rest = text.split(begin, 1)
    text = head + begin + "\n" + block + "\n" + end + rest.split(end, 1)[1]
else:
    text += "\n## Windows, under Wine\n\n" + begin + "\n" + block + "\n" + end + "\n"
open(path, "w", encoding="utf-8").write(text)
PY
echo "$block"
