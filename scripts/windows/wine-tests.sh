#!/usr/bin/env bash
# Runs inside a fresh network namespace (scripts/windows.sh starts it): checks
# what Arvale.exe imports, then runs every test executable of the Windows
# build under Wine, once per locale of ARVALE_WINE_LOCALES.
# Usage: wine-tests.sh <build folder>
set -uo pipefail
dir=$(cd "$1" && pwd)
locales=${ARVALE_WINE_LOCALES:-C.UTF-8 zh_TW.UTF-8}
logs=$dir/wine-logs
rm -rf "$logs"
mkdir -p "$logs"

ip link set lo up || exit 1
if ip -o link show | grep -v ': lo:' | grep -q .; then
  echo "wine-tests.sh: this namespace has more than loopback" >&2
  exit 1
fi

export WINEPREFIX=$dir/wine WINEARCH=win64 WINEDEBUG=-all
# No Mono or Gecko: nothing to fetch, no dialog asking for them.
export WINEDLLOVERRIDES="mscoree,mshtml="

# A display for the runs that use the real desktop (the tests themselves use
# the offscreen platform).
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$logs/display" 2>"$logs/xvfb.txt" &
xvfb=$!
for _ in $(seq 100); do
  [ -s "$logs/display" ] && break
  sleep 0.1
done
DISPLAY=:$(cat "$logs/display")
export DISPLAY

# One server for the whole run keeps each start fast. It makes the sockets,
# so it must be this namespace's own: a server of this prefix already running
# outside would be used instead, and this one would end at once.
mkdir -p "$WINEPREFIX"
wineserver -f -p 2>"$logs/wineserver.txt" &
server=$!
sleep 1
if ! kill -0 "$server" 2>/dev/null ||
  [ "$(readlink /proc/$server/ns/net)" != "$(readlink /proc/self/ns/net)" ]; then
  echo "wine-tests.sh: Wine's server for $WINEPREFIX is not this namespace's own" >&2
  kill "$xvfb"
  exit 1
fi
finish() {
  wineserver -k 2>/dev/null
  kill "$xvfb" 2>/dev/null
  wait 2>/dev/null
}
trap finish EXIT
wineboot -u >"$logs/wineboot.txt" 2>&1

passed=0
failed=0
pass() {
  passed=$((passed + 1))
  echo "PASS $*"
}
fail() {
  failed=$((failed + 1))
  echo "FAIL $*"
}

# Only the system's own DLLs: each import is one a Windows (here Wine's
# system32) provides, and none is Qt's or the compiler's runtime.
exe=$dir/src/Arvale.exe
imports=$(x86_64-w64-mingw32-objdump -p "$exe" | awk '/DLL Name:/ {print $3}')
foreign=()
for dll in $imports; do
  case ${dll,,} in
  qt* | lib* | *pthread*) foreign+=("$dll") ;;
  api-ms-win-*) ;; # API sets: names the system itself resolves
  *) [ -e "$WINEPREFIX/drive_c/windows/system32/${dll,,}" ] || foreign+=("$dll") ;;
  esac
done
if ((${#foreign[@]} == 0)) && [ -n "$imports" ]; then
  pass "Arvale.exe imports only system DLLs:" $imports
else
  fail "Arvale.exe imports ${foreign[*]:-nothing}"
fi

# Wine without an X display loads no display driver: no window can be made,
# so a box would never show nor be answered. The run must end all the same,
# as a headless one does. (The test executables cannot take DISPLAY from a
# child: Wine hands its children the Unix environment it started with.)
nodriver=$logs/no-display-driver
mkdir -p "$nodriver"
cp "$exe" "$nodriver/"
nodriverRun() { # settings, arguments...: prints "status: stderr"
  printf '%b' "$1" >"$nodriver/Arvale.ini"
  shift
  (cd "$nodriver" && env -u DISPLAY LANG=C.UTF-8 LC_ALL=C.UTF-8 timeout 60 wine Arvale.exe "$@" \
    2>"$nodriver/stderr" >/dev/null)
  echo "$?: $(tr -d '\r' <"$nodriver/stderr" | tr '\n' '|')"
}
got=$(nodriverRun '[Last]\r\nHost=\r\n' 0123456789AA /EXIT)
if [ "$got" = "1: Arvale: Null Remote Address.|" ]; then
  pass "no display driver: a start-up error ends the run with status 1"
else
  fail "no display driver: a start-up error gave \"$got\""
fi
got=$(nodriverRun '[Last]\r\nHost=127.0.0.1\r\n' 0123456789AA)
if [ "$got" = "0: Arvale: no display: ending as with /EXIT|" ]; then
  pass "no display driver: a run without /EXIT ends as with it"
else
  fail "no display driver: a run without /EXIT gave \"$got\""
fi

# Arvale.com, the console program cmd and PowerShell pick for "Arvale"
# before Arvale.exe, which stays a window program: Explorer and shortcuts
# open no console for it.
com=$dir/src/Arvale.com
subsystem() { x86_64-w64-mingw32-objdump -p "$1" 2>/dev/null | awk '/^Subsystem/ {print $2}'; }
if [ "$(subsystem "$com")" = 00000003 ] && [ "$(subsystem "$exe")" = 00000002 ]; then
  pass "Arvale.com is a console program, Arvale.exe a window program"
else
  fail "subsystems: Arvale.com \"$(subsystem "$com")\", Arvale.exe \"$(subsystem "$exe")\""
fi
comImports=$(x86_64-w64-mingw32-objdump -p "$com" 2>/dev/null | awk '/DLL Name:/ {print $3}')
comForeign=()
for dll in $comImports; do
  [ -e "$WINEPREFIX/drive_c/windows/system32/${dll,,}" ] || comForeign+=("$dll")
done
if ((${#comForeign[@]} == 0)) && [ -n "$comImports" ]; then
  pass "Arvale.com imports only system DLLs:" $comImports
else
  fail "Arvale.com imports ${comForeign[*]:-nothing}"
fi
# Typed in cmd: "Arvale" runs Arvale.com, which cmd waits for; the text of
# --help is Arvale.exe's own and the status is the run's. Without a display
# driver, so that no box waits for a click.
cp "$com" "$nodriver/"
cmdRun() { # arguments of cmd /c: prints "status: stdout|stderr"
  (cd "$nodriver" && env -u DISPLAY LANG=C.UTF-8 LC_ALL=C.UTF-8 timeout 60 wine cmd /c "$@" \
    >"$nodriver/stdout" 2>"$nodriver/stderr")
  echo "$?: $(tr -d '\r' <"$nodriver/stdout" | md5sum | cut -c1-8)|$(tr -d '\r' <"$nodriver/stderr" | tr '\n' '|')"
}
printf '[Last]\r\nHost=127.0.0.1\r\n' >"$nodriver/Arvale.ini"
helpText=$(cd "$nodriver" && env -u DISPLAY LANG=C.UTF-8 LC_ALL=C.UTF-8 timeout 60 wine Arvale.exe --help |
  tr -d '\r' | md5sum | cut -c1-8)
got=$(cmdRun Arvale --help)
if [ "$got" = "0: $helpText|" ] && grep -q -- '--import-neighbours' "$nodriver/stdout"; then
  pass "wine cmd /c Arvale --help: the program's text, status 0"
else
  fail "wine cmd /c Arvale --help gave \"$got\", Arvale.exe's text is $helpText"
fi
empty=$(printf '' | md5sum | cut -c1-8)
got=$(cmdRun Arvale /WAIT=10 /EXIT)
want="1: $empty|Arvale: Invalid switch \"/WAIT=10\": write /WAIT:seconds, seconds from 1 to 3600.|"
if [ "$got" = "$want" ]; then
  pass "wine cmd /c Arvale /WAIT=10: the error line, status 1"
else
  fail "wine cmd /c Arvale /WAIT=10 gave \"$got\""
fi

tests=$(find "$dir/tests" -name 'tst_*.exe' | sort)
for locale in $locales; do
  case $locale in
  C.* | POSIX | en_US.*) codePage=1252 ;;
  zh_TW.*) codePage=950 ;;
  *) codePage= ;;
  esac
  for test in $tests; do
    name=$(basename "$test" .exe)
    out=$logs/$name.$locale.txt
    # QT_* variables stop at Wine's border; WINEQT_* cross it without the prefix.
    (cd "$logs" && LANG=$locale LC_ALL=$locale WINEQT_QPA_PLATFORM=offscreen \
      ARVALE_LOOPBACK_ONLY=1 ARVALE_EXPECT_ACP=$codePage \
      timeout 900 wine "$test" -o "$(basename "$out"),txt" >"$out.console" 2>&1)
    status=$?
    totals=$(grep -a '^Totals:' "$out" 2>/dev/null | tr -d '\r')
    if [ "$status" -eq 0 ] && [ -n "$totals" ]; then
      pass "$name ($locale) $totals"
    else
      fail "$name ($locale) exit $status ${totals:-no totals}"
      grep -a -E '^(FAIL!|   Loc:|   Actual|   Expected|QFATAL|QWARN)' "$out" 2>/dev/null | head -n 40
      tail -n 5 "$out.console"
    fi
  done
done

echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
