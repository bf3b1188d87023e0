#!/usr/bin/env bash
# Screenshots of the skinned windows at 100 and 200 per cent, written to
# $OUT/screenshots. Runs inside an X server with a Wine prefix (build.sh
# screenshots sets both up); a compositor blends the layered windows over a
# light desktop as a Windows desktop would.
set -euo pipefail
OUT=${OUT:?}
WINE64=/usr/lib/wine/wine64
dest=$OUT/screenshots
demo=$OUT/win64/tests/msgbox_demo.exe
mkdir -p "$dest"

hsetroot -solid '#e3e8ef' >/dev/null
xcompmgr >/dev/null 2>&1 &
comp=$!
trap 'kill $comp 2>/dev/null || true' EXIT

set_dpi() { # logical DPI: read by each program when it starts
  "$WINE64" reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$1" /f >/dev/null 2>&1
}

# shoot NAME TITLE-REGEX PROGRAM ARGS...: starts the program, waits for its
# window, saves the window's screen area and ends the program.
shoot() {
  local name=$1 title=$2 pid wid="" X Y WIDTH HEIGHT
  shift 2
  "$WINE64" "$@" >/dev/null 2>&1 &
  pid=$!
  for _ in $(seq 1 300); do
    wid=$(xdotool search --onlyvisible --name "$title" 2>/dev/null | head -1) && [ -n "$wid" ] && break
    sleep 0.1
  done
  if [ -z "$wid" ]; then
    echo "no window for $name" >&2
    kill "$pid" 2>/dev/null || true
    return 1
  fi
  sleep 0.5  # let the compositor draw the first frame
  eval "$(xdotool getwindowgeometry --shell "$wid")"
  import -window root -crop "${WIDTH}x${HEIGHT}+${X}+${Y}" +repage "$dest/$name.png"
  kill "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  echo "$dest/$name.png"
}

for pct in 100 200; do
  set_dpi $((pct * 96 / 100))
  shoot "msgbox-confirm-$pct" '^Tarrow' "$demo" box 0 '' '~invalidpath'
  shoot "msgbox-yesno-$pct" '^Tarrow' "$demo" box 4
  shoot "widgets-$pct" '^gallery$' "$demo" gallery
done
set_dpi 96
