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

# Prints the first visible window whose title matches; fails after 30 s.
wait_window() {
  local wid
  for _ in $(seq 1 300); do
    wid=$(xdotool search --onlyvisible --name "$1" 2>/dev/null | head -1)
    [ -n "$wid" ] && { echo "$wid"; return 0; }
    sleep 0.1
  done
  return 1
}

# shoot NAME TITLE-REGEX PROGRAM ARGS...: starts the program, waits for its
# window, saves the window's screen area and ends the program.
shoot() {
  local name=$1 title=$2 pid wid="" X Y WIDTH HEIGHT
  shift 2
  "$WINE64" "$@" >/dev/null 2>&1 &
  pid=$!
  if ! wid=$(wait_window "$title"); then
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

# The installer's pages, driven with real clicks at window coordinates of
# 100 per cent scaled by the DPI factor.
setup=$OUT/win64/TarrowSetup.exe
grab() { # NAME: saves the installer's window as it is now
  local wid X Y WIDTH HEIGHT
  wid=$(xdotool search --onlyvisible --name '^Tarrow' 2>/dev/null | head -1)
  [ -n "$wid" ] || { echo "no installer window for $1" >&2; return 1; }
  sleep 0.5
  eval "$(xdotool getwindowgeometry --shell "$wid")"
  import -window root -crop "${WIDTH}x${HEIGHT}+${X}+${Y}" +repage "$dest/$1.png"
  echo "$dest/$1.png"
}
click() { # x y at 100 per cent, relative to the main window
  local wid X Y WIDTH HEIGHT
  wid=$(xdotool search --onlyvisible --name '^Tarrow' 2>/dev/null | head -1)
  eval "$(xdotool getwindowgeometry --shell "$wid")"
  xdotool mousemove --sync $((X + $1 * pct / 100)) $((Y + $2 * pct / 100)) click 1
}
installer_pages() {
  "$WINE64" "$setup" >/dev/null 2>&1 &
  local pid=$!
  wait_window '^Tarrow' >/dev/null || { kill "$pid" 2>/dev/null; return 1; }
  sleep 1  # the opening animation
  grab "installer-options-$pct"
  click 467 167 && sleep 0.5 && grab "installer-custom-$pct"
  click 481 167 && sleep 0.3
  click 299 303 && sleep 1 && grab "installer-nolicense-$pct"
  click 445 235 && sleep 2  # the box's confirm button
  click 58 360 && click 299 303
  sleep 2 && grab "installer-progress-$pct"
  sleep 8 && grab "installer-finish-$pct"
  kill "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
}

# The uninstaller deployed by the installer above: confirm, progress and
# finish pages; closing the finish page removes it.
uninstaller_pages() {
  local un
  un=$(ls "$WINEPREFIX"/drive_c/Program\ Files*/Tarrow/Uninstall.exe 2>/dev/null | head -1)
  [ -n "$un" ] || { echo "no installed Uninstall.exe" >&2; return 1; }
  "$WINE64" "$un" >/dev/null 2>&1 &
  local pid=$!
  wait_window '^Tarrow' >/dev/null || { kill "$pid" 2>/dev/null; return 1; }
  sleep 1  # the opening animation
  grab "uninstaller-confirm-$pct"
  click 228 316 && sleep 1.5 && grab "uninstaller-progress-$pct"
  sleep 5 && grab "uninstaller-finish-$pct"
  click 300 319
  for _ in $(seq 1 100); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
  kill "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
}

for pct in 100 200; do
  set_dpi $((pct * 96 / 100))
  shoot "msgbox-confirm-$pct" '^Tarrow' "$demo" box 0 '' '~invalidpath'
  shoot "msgbox-yesno-$pct" '^Tarrow' "$demo" box 4
  shoot "widgets-$pct" '^gallery$' "$demo" gallery
  if [ -f "$setup" ]; then
    installer_pages
    uninstaller_pages
  fi
done
set_dpi 96
