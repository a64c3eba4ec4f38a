#!/usr/bin/env bash
# Takes a picture of the real Arvale.exe window under Wine and Xvfb and saves
# it as docs/screenshot-windows.png. A copy of the exe runs in a folder of its
# own with a settings file whose host is 127.0.0.1 and no arguments: nothing
# is sent. Wine draws the window's frame inside a virtual desktop, as Windows
# would; the desktop's plain background is trimmed away.
# Usage: scripts/windows/screenshot.sh   (after scripts/windows.sh has built)
#   ARVALE_WINE_LOCALE  the Unix locale Wine runs under (default zh_TW.UTF-8)
set -euo pipefail
cd "$(dirname "$0")/../.."
repo=$PWD
exe=$repo/build-windows/src/Arvale.exe
[ -f "$exe" ] || {
  echo "screenshot.sh: no $exe; run scripts/windows.sh first" >&2
  exit 1
}
for tool in import:imagemagick Xvfb:xvfb wine:wine; do
  command -v "${tool%%:*}" >/dev/null || {
    echo "screenshot.sh: needs ${tool%%:*} (apt-get install ${tool##*:})" >&2
    exit 1
  }
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$exe" "$work/Arvale.exe"
# The names in Big5, as a Traditional Chinese Windows writes them.
printf '%s\r\n' '[Last]' 'Top=12' 'Left=12' 'Host=127.0.0.1' 'Name=Lab 2' 'Mac=00E0AB123456' \
  '[MacList]' '001A2B3C4D5E=Server' '00E0AB123456=Lab 2' $'A0B1C2D3E4F5=\xbe\xf7\xbe\xb9\xab\xc7' \
  '[CheckList]' '001A2B3C4D5E=1' '00E0AB123456=0' 'A0B1C2D3E4F5=0' >"$work/Arvale.ini"

cat >"$work/shoot.sh" <<'INNER'
set -euo pipefail
work=$1
wine explorer /desktop=shot,640x480 "Z:$(echo "$work" | tr / '\\')\\Arvale.exe" &
pid=$!
sleep 8 # start and first paint, with time to spare under Wine
import -window root -crop 640x480+0+0 +repage "$work/desktop.png"
kill "$pid" 2>/dev/null || true
INNER

export WINEPREFIX=$repo/build-windows/wine WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
LANG=${ARVALE_WINE_LOCALE:-zh_TW.UTF-8} LC_ALL=${ARVALE_WINE_LOCALE:-zh_TW.UTF-8} \
  scripts/windows/wine-run.sh "$work/shoot.sh" "$work"
/usr/bin/convert "$work/desktop.png" -trim +repage docs/screenshot-windows.png
echo docs/screenshot-windows.png
