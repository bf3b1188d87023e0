#!/usr/bin/env bash
# Real clicks on the skinned message box: xdotool moves the X pointer and
# clicks at screen coordinates; the program's exit code carries the answer
# (low 8 bits, as Wine hands it to the shell).
set -u
demo=$1
wine=/usr/lib/wine/wine64
export WINEDEBUG=-all
fail=0

# Window-relative centres at 100 per cent (layout 501: the view at 3,5, its
# page at 7,1 inside it).
declare -A at=([yes]="301 147" [no]="364 147" [close]="389 25" [confirm]="355 147")

wait_window() { # pid -> prints the X window id of the box
  local i wid
  for i in $(seq 1 300); do
    wid=$(xdotool search --onlyvisible --pid "$1" 2>/dev/null | head -1)
    [ -z "$wid" ] && wid=$(xdotool search --onlyvisible --name '^Tarrow' 2>/dev/null | head -1)
    if [ -n "$wid" ]; then echo "$wid"; return 0; fi
    kill -0 "$1" 2>/dev/null || return 1
    sleep 0.1
  done
  return 1
}

run_case() { # type button expected
  local type=$1 button=$2 expected=$3 pid wid X Y WIDTH HEIGHT rc
  "$wine" "$demo" box "$type" &
  pid=$!
  if ! wid=$(wait_window "$pid"); then
    echo "FAIL type $type $button: no window"; kill "$pid" 2>/dev/null; fail=1; return
  fi
  eval "$(xdotool getwindowgeometry --shell "$wid")"
  read -r cx cy <<<"${at[$button]}"
  xdotool mousemove --sync $((X + cx)) $((Y + cy))
  xdotool click 1
  for _ in $(seq 1 300); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
  if kill -0 "$pid" 2>/dev/null; then
    echo "FAIL type $type $button: still open after the click"; kill "$pid"; fail=1; return
  fi
  wait "$pid"; rc=$?
  if [ "$rc" -eq $((expected % 256)) ]; then
    echo "ok   type $type $button -> $expected"
  else
    echo "FAIL type $type $button: exit $rc, expected $expected ($((expected % 256)))"; fail=1
  fi
}

# The widget gallery: tick the first check box, then press the first blue
# button; the answer says whether the tick reached the check box.
run_gallery() {
  local pid wid X Y WIDTH HEIGHT rc
  "$wine" "$demo" gallery &
  pid=$!
  for _ in $(seq 1 300); do
    wid=$(xdotool search --onlyvisible --name '^gallery$' 2>/dev/null | head -1) && [ -n "$wid" ] && break
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  if [ -z "$wid" ]; then
    # Which of the two, for the next time it happens: a program that ended, or a window that never came.
    if kill -0 "$pid" 2>/dev/null; then
      echo "FAIL gallery: no window after 30 s"; kill "$pid" 2>/dev/null
    else
      wait "$pid"; echo "FAIL gallery: the program ended without a window, exit $?"
    fi
    fail=1; return
  fi
  eval "$(xdotool getwindowgeometry --shell "$wid")"
  # Page origin 30,19 (view 23,18 + page 7,1): check box 71 at 20,331, button 11 at 20,60.
  xdotool mousemove --sync $((X + 57)) $((Y + 360)) click 1
  xdotool mousemove --sync $((X + 100)) $((Y + 96)) click 1
  for _ in $(seq 1 300); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
  if kill -0 "$pid" 2>/dev/null; then echo "FAIL gallery: still open"; kill "$pid"; fail=1; return; fi
  wait "$pid"; rc=$?
  if [ "$rc" -eq 101 ]; then echo "ok   gallery: check box ticked, button pressed"
  else echo "FAIL gallery: exit $rc, expected 101"; fail=1; fi
}

run_case 4 yes 5006
run_case 4 no 5007
run_case 4 close 5007
run_case 0 confirm 5008
run_gallery
if [ $fail -eq 0 ]; then echo "5 passed, 0 failed"; else echo "real-input: failures"; fi
exit $fail
