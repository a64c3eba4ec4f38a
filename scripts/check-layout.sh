#!/usr/bin/env bash
# Prints which folder of src/core/ includes from which, and fails when two
# folders include each other (directly or round a longer cycle), when a
# lower layer includes a higher one (core < gui < app), or when two headers
# of src/ share a file name (an include would then depend on the search path).
set -euo pipefail
cd "$(dirname "$0")/.."

status=0
edges=$(
  for file in $(git ls-files 'src/core/*.cpp' 'src/core/*.h'); do
    from=$(cut -d/ -f3 <<<"$file")
    { grep -oE '^[[:space:]]*#[[:space:]]*include[[:space:]]+"core/[^/"]+/' "$file" || true; } |
      sed -E 's|.*"core/([^/]+)/|\1|' |
      while read -r to; do
        [ "$to" = "$from" ] || echo "$from $to"
      done
  done | sort -u
)

echo "src/core folders (folder: the folders it includes from)"
for folder in $(git ls-files 'src/core/*' | cut -d/ -f3 | grep -v '\.' | sort -u); do
  echo "  $folder: $(awk -v f="$folder" '$1 == f { printf "%s ", $2 }' <<<"$edges")"
done

if [ -n "$edges" ] && ! tsort <<<"$edges" >/dev/null 2>/tmp/check-layout.$$; then
  # tsort names every loop it breaks; the first is enough to start from.
  echo "check-layout: the folders of src/core include each other round: $(
    awk '/input contains a loop/ { n++; next } n == 1 { sub(/^tsort: /, ""); printf "%s ", $0 }' \
      /tmp/check-layout.$$)" >&2
  status=1
fi
rm -f /tmp/check-layout.$$

# The layers: core sees neither gui nor app; gui does not see app.
for rule in "core gui" "core app" "gui app"; do
  read -r lower higher <<<"$rule"
  if found=$(git grep -nE "^[[:space:]]*#[[:space:]]*include[[:space:]]+\"$higher/" -- "src/$lower/"); then
    echo "check-layout: src/$lower includes from src/$higher:" >&2
    sed 's/^/  /' <<<"$found" >&2
    status=1
  fi
done

duplicates=$(git ls-files 'src/*.h' | xargs -n1 basename | sort | uniq -d)
if [ -n "$duplicates" ]; then
  echo "check-layout: header names used twice in src/:" >&2
  for name in $duplicates; do git ls-files "src/*/$name" | sed 's/^/  /' >&2; done
  status=1
fi
[ "$status" -ne 0 ] || echo "check-layout: no cycle, layers in order, every header name once"
exit "$status"
