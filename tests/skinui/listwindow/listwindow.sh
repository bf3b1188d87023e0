#!/usr/bin/env bash
# The list window under real input: wheel notches and a thumb drag through
# xdotool, at 100 and 200 per cent, with a screenshot of each.
#   listwindow.sh LISTWINDOW.EXE SCREENSHOT_DIR
set -u
EXE=$1
SHOTS=$2
. "$(dirname "$0")/../../installer/e2elib.sh"
e2e_prefix
mkdir -p "$SHOTS"
cp "$EXE" "$C/listwindow.exe"
STATE=$C/liststate.txt

# Waits for the window's state line to match; prints the last line read.
wait_state() { # regex
  local line=
  for _ in $(seq 200); do
    line=$(cat "$STATE" 2>/dev/null)
    if [[ $line =~ $1 ]]; then printf '%s' "$line"; return 0; fi
    sleep 0.1
  done
  printf '%s' "$line"
  return 1
}
position() { sed -n 's/^position \([0-9-]*\).*/\1/p' "$STATE"; }

round() { # percent logpixels
  local pct=$1
  echo "-- ${pct}%"
  "$WINE64" reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$2" /f >/dev/null 2>&1
  "$WINE64" reg add 'HKLM\System\CurrentControlSet\Hardware Profiles\Current\Software\Fonts' \
    /v LogPixels /t REG_DWORD /d "$2" /f >/dev/null 2>&1
  rm -f "$STATE"
  (cd "$C" && "$WINE64" 'C:\listwindow.exe' 'C:\liststate.txt' >/dev/null 2>&1) &
  local pid=$!
  local line
  line=$(wait_state "^position 0 step [0-9]+ dpi $pct")
  check "window up at ${pct}% ($line)" eval '[[ $line =~ ^position\ 0\ step\ [0-9]+\ dpi\ $pct ]]'
  # The window's X twin of its size (the program's own idea of its place
  # may predate the centring).
  local want="$((320 * pct / 100))x$((420 * pct / 100))" win= w X Y WIDTH HEIGHT SCREEN WINDOW
  # Windows of the last round may still be going away.
  for _ in $(seq 200); do
    for w in $(xdotool search --onlyvisible --class listwindow 2>/dev/null); do
      xdotool getwindowgeometry "$w" 2>/dev/null | grep -q "Geometry: $want" && win=$w
    done
    [ -n "$win" ] && break
    sleep 0.1
  done
  check "window of $want on the screen" eval '[ -n "$win" ]'
  [ -n "$win" ] || { kill "$pid" 2>/dev/null; wineserver -k 2>/dev/null; return; }
  eval "$(xdotool getwindowgeometry --shell "$win" 2>/dev/null)"
  local s=$((pct / 100)) step=$((24 * pct / 100))
  # The list is at (20, 48)-(300, 400); its bar is the rightmost 8 pixels.
  local lx=$((X + 150 * s)) ly=$((Y + 200 * s))
  xdotool mousemove "$lx" "$ly" click 1
  xdotool mousemove "$lx" "$ly" click --repeat 3 --delay 50 5
  line=$(wait_state "^position $((3 * step)) ")
  check "three notches down scroll $((3 * step)) ($line)" eval '[[ $line =~ ^position\ $((3 * step))\  ]]'
  xdotool click 4
  line=$(wait_state "^position $((2 * step)) ")
  check "one notch up scrolls back $step ($line)" eval '[[ $line =~ ^position\ $((2 * step))\  ]]'
  # The thumb: 352 of 4800 content pixels, its top at the list's top plus
  # position x ratio; 10 pixels of drag scroll about 10 / ratio.
  local before thumbTop bx by
  before=$(position)
  thumbTop=$((48 * s + before * 352 / 4800))
  bx=$((X + 296 * s)) by=$((Y + thumbTop + 8 * s))
  xdotool mousemove "$bx" "$by" mousedown 1
  xdotool mousemove "$bx" $((by + 10 * s))
  xdotool mouseup 1
  local want=$((before + 10 * s * 4800 / 352))
  local after=$before
  for _ in $(seq 200); do
    after=$(position)
    [ -n "$after" ] && [ "$after" != "$before" ] && break
    sleep 0.1
  done
  check "a ${s}0-pixel thumb drag scrolls about $((want - before)) (from $before to $after)" \
    eval '[ "$after" -ge $((want - want / 20 - 2)) ] && [ "$after" -le $((want + want / 20 + 2)) ]'
  xdotool mousemove $((X + 10)) $((Y + HEIGHT - 10))
  import -window root -crop "${WIDTH}x${HEIGHT}+${X}+${Y}" +repage "$SHOTS/list-$pct.png" 2>/dev/null
  check "screenshot list-$pct.png" is_file "$SHOTS/list-$pct.png"
  kill "$pid" 2>/dev/null
  wineserver -k 2>/dev/null
  wait "$pid" 2>/dev/null
}

round 100 96
round 200 192
summary
