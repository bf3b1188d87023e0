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
# A mid-grey board: white glyphs and blue fills both stand out on it.
convert -size 16x16 xc:'#8b919c' -fill '#757b86' -draw 'rectangle 0,0 7,7 rectangle 8,8 15,15' "$tmp/board.png"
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
  # Small pieces first, six to a row; pages and animation frames below, two to a row.
  small=() large=()
  for f in "${files[@]}"; do
    read -r w h < <(identify -format '%w %h\n' "$f")
    if ((w > 3 * pct)); then
      large+=("$f")
    else
      # One cell size for all pieces, so the grid and its labels line up.
      mogrify -background none -gravity center -extent "$((5 * pct / 2))x$((17 * pct / 10))" "$f"
      small+=("$f")
    fi
  done
  board=(-font "$(fc-match -f %{file} sans)" -background none -texture "$tmp/board.png" -fill '#ffffff'
    -pointsize $((pct / 10 + 3)))
  montage "${small[@]}" "${board[@]}" -geometry +16+16 -tile 6x "PNG32:$tmp/small.png"
  montage "${large[@]}" "${board[@]}" -geometry +16+16 -tile 2x "PNG32:$tmp/large.png"
  convert "$tmp/small.png" "$tmp/large.png" -background '#8b919c' -gravity west -append +repage "PNG32:$OUT/art-$pct.png"
  echo "$OUT/art-$pct.png"
done
