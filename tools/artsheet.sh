#!/usr/bin/env bash
# Contact sheets of the rasterised artwork: every image of both programs at
# 100 and 200 per cent on a checkerboard, labelled with its name and size.
#   tools/artsheet.sh [build dir]   (default build/win64; run after a build)
# Writes out/screenshots/art-100.png and art-200.png.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD=${1:-build/win64}
OUT=out/screenshots
mkdir -p "$OUT"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
for pct in 100 200; do
  files=()
  declare -A seen=()
  for prog in installer uninstall; do
    for f in "$BUILD/src/$prog/art/$pct"/*.png "$BUILD/src/$prog/art/$pct"/*.gif; do
      [ -e "$f" ] || continue
      name=$(basename "$f")
      [ -n "${seen[$name]:-}" ] && continue
      seen[$name]=1
      if [[ $f == *.gif ]]; then
        # Three frames a third of the loop apart show the motion.
        n=$(identify "$f" | wc -l)
        for k in 0 $((n / 3)) $((2 * n / 3)); do
          convert "${f}[$k]" -set label "${name%.gif} frame $k  %wx%h" "PNG32:$tmp/${name%.gif}-$k.png"
          files+=("$tmp/${name%.gif}-$k.png")
        done
      else
        convert "$f" -set label "${name%.png}  %wx%h" "PNG32:$tmp/$name"
        files+=("$tmp/$name")
      fi
    done
  done
  unset seen
  montage "${files[@]}" -background none -texture pattern:checkerboard -fill '#222' \
    -pointsize $((pct / 10 + 2)) -geometry +12+12 -tile 5x "PNG32:$OUT/art-$pct.png"
  echo "$OUT/art-$pct.png"
done
