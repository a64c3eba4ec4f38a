#!/usr/bin/env bash
# Takes a picture of the real main window under Xvfb and saves it as
# docs/screenshot.png (Traditional Chinese) or docs/screenshot-en.png
# (English). A copy of the executable runs in a folder of its own, with a
# settings file whose host is 127.0.0.1 and no arguments: nothing is sent.
# Usage: scripts/screenshot.sh [build folder] [zh_TW|en]
#        (default: builds into build/, Traditional Chinese)
set -euo pipefail
cd "$(dirname "$0")/.."

missing=()
for tool in xvfb-run:xvfb xwininfo:x11-utils import:imagemagick; do
  command -v "${tool%%:*}" >/dev/null || missing+=("${tool##*:}")
done
if ((${#missing[@]})); then
  sudo_cmd=()
  [ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
  "${sudo_cmd[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends \
    "${missing[@]}" xauth fonts-arphic-uming fonts-dejavu-core
fi

language=${2:-zh_TW}
case $language in
  zh_TW) locale=C.UTF-8 picture=docs/screenshot.png ;;
  en) locale=en_US.UTF-8 picture=docs/screenshot-en.png ;;
  *)
    echo "screenshot.sh: no language $language (zh_TW or en)" >&2
    exit 2
    ;;
esac
dir=${1:-}
[ -n "$dir" ] || dir=$(scripts/build.sh | tail -n 1)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$dir/src/Arvale" "$work/Arvale"
printf '%s\r\n' '[Last]' 'Top=0' 'Left=0' 'Host=127.0.0.1' 'Name=Lab 2' 'Mac=00E0AB123456' \
  '[MacList]' '001A2B3C4D5E=Server' '00E0AB123456=Lab 2' 'A0B1C2D3E4F5=Spare' \
  '[CheckList]' '001A2B3C4D5E=1' '00E0AB123456=0' 'A0B1C2D3E4F5=0' >"$work/Arvale.ini"

cat >"$work/shoot.sh" <<'INNER'
set -euo pipefail
work=$1
"$work/Arvale" &
pid=$!
# Without a window manager the window has no frame and stands at 0,0.
for _ in $(seq 100); do
  xwininfo -root -tree 2>/dev/null | grep -q '"Arvale"' && break
  sleep 0.1
done
sleep 1 # the first paint
geometry=$(xwininfo -name Arvale | awk '/Width:/ {w=$2} /Height:/ {h=$2} END {print w "x" h}')
import -window root -crop "${geometry}+0+0" +repage "$work/screenshot.png"
kill "$pid"
wait "$pid" 2>/dev/null || true
INNER
unset QT_QPA_PLATFORM LANGUAGE LC_ALL LC_MESSAGES
LANG=$locale xvfb-run -a -s "-screen 0 800x600x24 -dpi 96" bash "$work/shoot.sh" "$work"
mkdir -p docs
cp "$work/screenshot.png" "$picture"
echo "$picture"
