#!/usr/bin/env bash
# Makes packaging/arvale.ico from arvale.svg: the sizes Windows shows
# (16 to 48 pixels in lists and title bars, 256 in large views). The .ico is
# committed, so that a build needs no SVG renderer; run this after changing
# the SVG.
set -euo pipefail
cd "$(dirname "$0")/../.."
for tool in rsvg-convert:librsvg2-bin icotool:icoutils; do
  command -v "${tool%%:*}" >/dev/null || {
    echo "icon.sh: needs ${tool%%:*} (apt-get install ${tool##*:})" >&2
    exit 1
  }
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
sizes=(16 24 32 48 256)
for size in "${sizes[@]}"; do
  rsvg-convert -w "$size" -h "$size" packaging/arvale.svg -o "$work/$size.png"
done
# The large image stays PNG inside the .ico; the small ones are plain bitmaps.
icotool -c -o packaging/arvale.ico -r "$work/256.png" \
  "$work/16.png" "$work/24.png" "$work/32.png" "$work/48.png"
echo packaging/arvale.ico
