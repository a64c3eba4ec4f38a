#!/usr/bin/env bash
# Every benchmark in one go, on a Release build:
#  - one hyperfine run holding all whole-process commands, so that their
#    ratios hold on a noisy machine: the batch run "Arvale /WAKEUP /EXIT"
#    (headless, ticked entries sent to 127.0.0.1) beside its floors (a plain
#    sendto loop; qt_floor, a QCoreApplication sending the same packets
#    through a QUdpSocket; qt_floor_widgets, the same linked with QtWidgets)
#    and beside wakeonlan, the tool a user would pick instead; and the time to
#    the main window's first paint under Xvfb beside minimal_qt, also with
#    100 of the 1,000 entries asked for their state; and "/WAKEUP /WAIT:60
#    /EXIT" over 1,000 and 10,000 machines that answer on loopback;
#  - the peak memory of each of those commands (GNU time, maximum RSS);
#  - load and save in process (bench_settings).
# The measuring runs in a network namespace with only loopback, so nothing
# sent can leave the machine. The figures replace the block between the
# markers in bench/RESULTS.md.
#
#   bench/run.sh            (ARVALE_BENCH_RUNS=N sets hyperfine's --min-runs)
set -euo pipefail
cd "$(dirname "$0")/.."

build=build-release
if [ "${1:-}" != --measure ]; then
  scripts/setup.sh bench
  cmake --preset bench >/dev/null
  nice cmake --build --preset bench -j "$(nproc)" --target Arvale plain_sendto qt_floor \
    qt_floor_widgets minimal_qt first_paint_probe bench_settings >/dev/null
  if [ "$(id -u)" -eq 0 ]; then ns=(unshare -n); else ns=(unshare -rn); fi
  if "${ns[@]}" true 2>/dev/null; then
    exec "${ns[@]}" sh -c 'ip link set lo up && exec "$@"' sh "$0" --measure
  fi
  echo "note: no network namespace available; the packets go to 127.0.0.1 all the same" >&2
fi

work=$(mktemp -d)
xvfb_pid=
cleanup() {
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

# A copy of the program per list size, each with its own settings file that
# sends only to 127.0.0.1, and the same MACs as a wakeonlan file (one
# aa:bb:cc:dd:ee:ff a line; -i and -p give the address and port).
sizes=(1000 10000 100000)
for n in "${sizes[@]}"; do
  mkdir -p "$work/$n"
  cp "$build/src/Arvale" "$work/$n/"
  awk -v n="$n" 'BEGIN {
    printf "[Last]\r\nHost=127.0.0.1\r\n[MacList]\r\n"
    for (i = 0; i < n; i++) printf "%012X=machine %d\r\n", i, i
    printf "[CheckList]\r\n"
    for (i = 0; i < n; i++) printf "%012X=1\r\n", i
  }' >"$work/$n/Arvale.ini"
  awk -v n="$n" 'BEGIN {
    for (i = 0; i < n; i++) {
      m = sprintf("%012X", i)
      printf "%s:%s:%s:%s:%s:%s\n", substr(m, 1, 2), substr(m, 3, 2), substr(m, 5, 2),
        substr(m, 7, 2), substr(m, 9, 2), substr(m, 11, 2)
    }
  }' >"$work/$n/macs.wol"
done
# The same 10,000 entries, each with its own target: [HostList] spread over
# 127.0.0.1-127.0.0.16 and [PortList] alternating 80 and 9, so that one
# batch of the walk carries datagrams to several addresses and ports.
mkdir -p "$work/spread"
cp "$build/src/Arvale" "$work/spread/"
awk -v n=10000 'BEGIN {
  printf "[Last]\r\nHost=127.0.0.1\r\n[MacList]\r\n"
  for (i = 0; i < n; i++) printf "%012X=machine %d\r\n", i, i
  printf "[CheckList]\r\n"
  for (i = 0; i < n; i++) printf "%012X=1\r\n", i
  printf "[HostList]\r\n"
  for (i = 0; i < n; i++) printf "%012X=127.0.0.%d\r\n", i, i % 16 + 1
  printf "[PortList]\r\n"
  for (i = 0; i < n; i++) printf "%012X=%d\r\n", i, i % 2 ? 9 : 80
}' >"$work/spread/Arvale.ini"

# The 1,000 entries again, every tenth with a status address ([IpList]) on
# loopback: the marks' probe must not move the first paint.
mkdir -p "$work/1000ip"
cp "$build/src/Arvale" "$work/1000ip/"
{
  cat "$work/1000/Arvale.ini"
  awk 'BEGIN {
    printf "[IpList]\r\n"
    for (i = 0; i < 1000; i += 10) printf "%012X=127.0.1.%d\r\n", i, i / 10 + 1
  }'
} >"$work/1000ip/Arvale.ini"

# 1,000 and 10,000 ticked entries, each with an address of its own on
# loopback, which answers for the whole of 127/8: "/WAKEUP /WAIT:60 /EXIT"
# wakes them and asks each once, by TCP (the namespace admits nobody to ping
# sockets), under the usual 1,024 descriptors. A machine that did not answer
# would end the run with status 2, and hyperfine would stop there.
for n in 1000 10000; do
  mkdir -p "$work/wait$n"
  cp "$build/src/Arvale" "$work/wait$n/"
  {
    cat "$work/$n/Arvale.ini"
    awk -v n="$n" 'BEGIN {
      printf "[IpList]\r\n"
      for (i = 0; i < n; i++) printf "%012X=127.0.%d.%d\r\n", i, int(i / 250) + 1, i % 250 + 1
    }'
  } >"$work/wait$n/Arvale.ini"
done
if [ "$(cut -f 1 /proc/sys/net/ipv4/ping_group_range)" -le "$(id -g)" ] &&
  [ "$(id -g)" -le "$(cut -f 2 /proc/sys/net/ipv4/ping_group_range)" ]; then
  echo "1 0" >/proc/sys/net/ipv4/ping_group_range
fi
waiting=(prlimit --nofile=1024:1024)

Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" 2>/dev/null &
xvfb_pid=$!
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.05; done
display=":$(cat "$work/display")"
mkdir -p -m 700 "$work/runtime"

probe="$PWD/$build/bench/startup/libfirst_paint_probe.so"
plain="$PWD/$build/bench/sendto/plain_sendto"
qt_floor="$PWD/$build/bench/sendto/qt_floor"
qt_floor_widgets="$PWD/$build/bench/sendto/qt_floor_widgets"
minimal="$PWD/$build/bench/startup/minimal_qt"
headless=(env -u DISPLAY QT_QPA_PLATFORM=offscreen XDG_RUNTIME_DIR="$work/runtime")
painted=(env DISPLAY="$display" QT_QPA_PLATFORM=xcb XDG_RUNTIME_DIR="$work/runtime" LD_PRELOAD="$probe")

# The window runs have no arguments, so they send nothing; the probe ends them
# after the first paint, before any save. Make sure it does, or they would wait.
if ! timeout 30 "${painted[@]}" "$work/1000/Arvale" || ! timeout 30 "${painted[@]}" "$minimal"; then
  echo "the first-paint probe did not end the programs" >&2
  exit 1
fi

names=() commands=()
add() {
  names+=("$1")
  commands+=("$2")
}
for n in "${sizes[@]}"; do
  add "plain $n" "${headless[*]} $plain $n"
  if ((n <= 10000)); then
    add "qt floor $n" "${headless[*]} $qt_floor $n"
  fi
  if ((n == 1000)); then
    add "qt floor + widgets $n" "${headless[*]} $qt_floor_widgets $n"
  fi
  add "batch $n" "${headless[*]} $work/$n/Arvale /WAKEUP /EXIT"
  if ((n == 10000)); then
    add "batch 10000 spread" "${headless[*]} $work/spread/Arvale /WAKEUP /EXIT"
  fi
  if ((n <= 10000)); then
    add "wait $n" "${headless[*]} ${waiting[*]} $work/wait$n/Arvale /WAKEUP /WAIT:60 /EXIT"
  fi
  # About 50 µs a packet: 100,000 would take longer than all the rest together.
  if ((n <= 10000)); then
    add "wakeonlan $n" "wakeonlan -i 127.0.0.1 -p 80 -f $work/$n/macs.wol"
  fi
done
add "minimal paint" "${painted[*]} $minimal"
add "window 1000" "${painted[*]} $work/1000/Arvale"
add "window 1000, 100 addresses" "${painted[*]} $work/1000ip/Arvale"
add "window 100000" "${painted[*]} $work/100000/Arvale"

args=()
for i in "${!names[@]}"; do args+=(-n "${names[$i]}" "${commands[$i]}"); done
load_before=$(cut -d ' ' -f 1-3 /proc/loadavg)
hyperfine -N --warmup 3 --min-runs "${ARVALE_BENCH_RUNS:-20}" --export-json "$work/times.json" \
  "${args[@]}"
load_after=$(cut -d ' ' -f 1-3 /proc/loadavg)

: >"$work/memory.tsv"
for i in "${!names[@]}"; do
  peak=0
  for _ in 1 2 3; do
    # shellcheck disable=SC2086 # the command is split as hyperfine -N splits it
    kb=$(/usr/bin/time -f %M ${commands[$i]} 2>&1 >/dev/null | tail -n 1)
    ((kb > peak)) && peak=$kb
  done
  printf '%s\t%s\n' "${names[$i]}" "$peak" >>"$work/memory.tsv"
done

# On tmpfs the figures are the program's own work; on disk they also hold the
# flush of the new file to the disk, which QSaveFile waits for.
TMPDIR=/dev/shm "$build/bench/list/bench_settings" -median 9 -csv >"$work/settings-tmpfs.csv"
"$build/bench/list/bench_settings" -median 9 -csv >"$work/settings-disk.csv"

machine=$(printf '%s; %s cores; %s RAM; Linux %s; %s; Qt %s' \
  "$(lscpu | sed -n 's/^Model name: *//p' | head -n 1)" "$(nproc)" \
  "$(free -h | awk '/^Mem:/ {print $2}')" "$(uname -r)" \
  "$(. /etc/os-release && echo "$PRETTY_NAME")" \
  "$(qtpaths6 --qt-version 2>/dev/null || echo '?')")

python3 - "$work" "$machine" bench/RESULTS.md "$load_before" "$load_after" <<'PY'
import csv, datetime, json, sys

work, machine, results, load_before, load_after = sys.argv[1:6]
times = {r["command"]: r for r in json.load(open(f"{work}/times.json"))["results"]}
memory = {}
for line in open(f"{work}/memory.tsv"):
    name, kb = line.rstrip("\n").split("\t")
    memory[name] = int(kb) / 1024

def ms(name):
    return times[name]["mean"] * 1e3

def sd(name):
    return times[name]["stddev"] * 1e3

def verdict(ok):
    return "met" if ok else "**not met**"

out = []
out.append(f"Measured {datetime.date.today()} on: {machine}.")
out.append("")
out.append("Command: `bench/run.sh` (Release build; one hyperfine run, `-N --warmup 3`, "
           f"{min(len(r['times']) for r in times.values())}+ runs each; peak memory is the "
           "largest maximum RSS of three runs under GNU time).")
out.append("")
out.append("### Whole process")
out.append("")
out.append("| Run | Mean ± σ | User | System | Peak memory |")
out.append("|---|---|---|---|---|")
for name in times:
    user, system = times[name]["user"] * 1e3, times[name]["system"] * 1e3
    out.append(f"| {name} | {ms(name):.1f} ± {sd(name):.1f} ms | {user:.1f} ms | {system:.1f} ms "
               f"| {memory[name]:.1f} MB |")
out.append("")
out.append("| Ratio | Value | Target | |")
out.append("|---|---|---|---|")
def row(label, value, target="(no target)", ok=None):
    out.append(f"| {label} | {value:.2f} | {target} | {'' if ok is None else verdict(ok)} |")
r = ms("batch 1000") / ms("qt floor 1000")
row("batch 1000 / qt floor 1000", r, "≤ 1.3", r <= 1.3)
r = ms("batch 10000") / ms("plain 10000")
row("batch 10000 / plain 10000", r, "≤ 2.2", r <= 2.2)
r = ms("batch 10000 spread") / ms("batch 10000")
row("batch 10000 spread / batch 10000", r, "≤ 1.1", r <= 1.1)
r = ms("wait 10000") / ms("wait 1000")
row("wait 10000 / wait 1000", r, "≤ 12", r <= 12)
w = ms("wait 10000")
out.append(f"| wait 10000 | {w:.1f} ms | ≤ 2000 ms | {verdict(w <= 2000)} |")
r = ms("window 1000") / ms("minimal paint")
row("first paint, 1,000 entries / minimal Qt", r, "≤ 1.3", r <= 1.3)
row("first paint, 1,000 entries with 100 addresses / without",
    ms("window 1000, 100 addresses") / ms("window 1000"))
row("batch 10000 / qt floor 10000", ms("batch 10000") / ms("qt floor 10000"))
row("batch 1000 / qt floor + widgets 1000", ms("batch 1000") / ms("qt floor + widgets 1000"))
row("qt floor + widgets 1000 / qt floor 1000",
    ms("qt floor + widgets 1000") / ms("qt floor 1000"))
for n in ("1000", "100000"):
    row(f"batch {n} / plain {n}", ms(f"batch {n}") / ms(f"plain {n}"))
for n in ("1000", "10000"):
    row(f"qt floor {n} / plain {n}", ms(f"qt floor {n}") / ms(f"plain {n}"))
row("per entry, batch / plain (10,000 − 1,000)",
    (ms("batch 10000") - ms("batch 1000")) / (ms("plain 10000") - ms("plain 1000")))
for n in ("1000", "10000"):
    row(f"wakeonlan {n} / batch {n}", ms(f"wakeonlan {n}") / ms(f"batch {n}"))
for name in ("batch 100000", "window 100000"):
    m = memory[name]
    out.append(f"| peak memory, {name} | {m:.1f} MB | < 100 MB | {verdict(m < 100)} |")
out.append("")
out.append(f"Load average (1, 5, 15 min) before the hyperfine run: {load_before}; "
           f"after it: {load_after}.")
out.append("")
for where, label in (("tmpfs", "on tmpfs (/dev/shm)"), ("disk", "on disk (/tmp)")):
    out.append(f"### Load and save in process, {label} (`bench_settings -median 9`)")
    out.append("")
    rows = {}
    for rec in csv.reader(open(f"{work}/settings-{where}.csv")):
        if len(rec) >= 4 and rec[2] == "WalltimeMilliseconds":
            rows[(rec[0], rec[1])] = float(rec[3])
    out.append("| Operation | 10,000 | 100,000 | 100,000 / 10,000 | Linear (7–13) |")
    out.append("|---|---|---|---|---|")
    for op in ("load", "saveNewFile", "saveChangedMarks"):
        a, b = rows.get((op, "10000")), rows.get((op, "100000"))
        if a and b:
            r = b / a
            out.append(f"| {op} | {a:.1f} ms | {b:.1f} ms | {r:.1f} | {verdict(7 <= r <= 13)} |")
    out.append("")

text = open(results).read()
begin, end = "<!-- figures: begin -->", "<!-- figures: end -->"
head, rest = text.split(begin)
_, tail = rest.split(end)
open(results, "w").write(head + begin + "\n" + "\n".join(out) + "\n" + end + tail)
print("\n".join(out))
PY
