#!/usr/bin/env bash
# Cross-builds Arvale.exe and its tests for 64-bit Windows into build-windows/
# with the static Qt of scripts/windows/qt.sh (built once into a cache, about
# 50 minutes), then runs them under Wine inside a network namespace that has
# only loopback. Ends with "N passed, N failed" and exits non-zero on a failure.
#
#   ARVALE_WIN_QT        the cross Qt's cache folder (see scripts/windows/qt.sh)
#   ARVALE_WINE_LOCALES  the Unix locales the tests run under, one pass each;
#                        Wine takes the ANSI code page from it (default
#                        "C.UTF-8 zh_TW.UTF-8": code pages 1252 and 950)
set -euo pipefail
cd "$(dirname "$0")/.."
repo=$PWD
dir=build-windows

scripts/setup.sh windows
sudo_cmd=()
[ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
# Wine's code page comes from the Unix locale: zh_TW.UTF-8 gives 950 (Big5).
if ! locale -a 2>/dev/null | grep -qix 'zh_TW.utf-\?8'; then
  "${sudo_cmd[@]}" localedef -i zh_TW -f UTF-8 zh_TW.UTF-8
fi

qt=$(scripts/windows/qt.sh | tail -n 1)

# The windows-cross preset: the runtime libraries go into the exe (no DLL of
# the compiler beside it), and no symbols, which would double its size.
export ARVALE_WIN_QT=$qt
nice cmake --preset windows-cross >/dev/null
nice cmake --build --preset windows-cross -j "$(nproc)"

# Wine's server makes every socket of the run, so it must live inside the
# namespace too: none of this prefix may run outside it.
export WINEPREFIX=$repo/$dir/wine
wineserver -k 2>/dev/null || true
ns=(unshare -n)
[ "$(id -u)" -eq 0 ] || ns=(unshare -rn)
exec "${ns[@]}" scripts/windows/wine-tests.sh "$dir"
