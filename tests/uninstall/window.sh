#!/usr/bin/env bash
# The uninstaller's window with real input under the X server of the test run:
# by mouse to the end (and its self-deletion), by keyboard alone, and closed
# without uninstalling. SHOTS=dir keeps a screenshot of each page.
#   window.sh OUTDIR [CORVO]   (OUTDIR holds Uninstall.exe; CORVO is the demo
#                               application, for the running-application case)
set -u
OUTDIR=$1
CORVO=${2:-}
HERE=$(dirname "$0")
. "$HERE/../installer/e2elib.sh"
e2e_prefix
"$HERE/../../tools/wine-prefix-setup.sh" >/dev/null 2>&1 || true
R=$C/Tarrow
VER=10.01.07N

fresh_root() {
  rm -rf "$R"
  mkdir -p "$R/$VER"
  cp "$OUTDIR/Uninstall.exe" "$R/"
  printf '[Common]\r\nVersion=%s\r\n' "$VER" > "$R/Corvo.ini"
  echo x > "$R/$VER/a.txt"
}
# Polls a condition up to $1 tenths of a second.
wait_for() { # tenths command...
  local n=$1; shift
  for _ in $(seq "$n"); do "$@" && return 0; sleep 0.1; done
  return 1
}
WID=
TITLE='^Tarrow卸载$'
window_up() { WID=$(xdotool search --onlyvisible --name "$TITLE" 2>/dev/null | head -1); [ -n "$WID" ]; }
# The message box carries the program's title too, over the main window.
box_up() { [ "$(xdotool search --onlyvisible --name "$TITLE" 2>/dev/null | wc -l)" -ge 2 ]; }
box_gone() { ! box_up; }
# Through a batch file that keeps the exit code (line_code un).
start() {
  line_bat un '"C:\Tarrow\Uninstall.exe"'
  "$WINE64" cmd /c 'C:\e2e-un.bat' >/dev/null 2>&1 &
  PID=$!
  wait_for 300 window_up || { fail "window shown"; return 1; }
  eval "$(xdotool getwindowgeometry --shell "$WID")"
  # The opening animation's window lies over it until the animation ends:
  # then the pointer, parked on the logo (which takes no input but a press),
  # finds the window itself under it.
  move_to $(at 150 100)
  wait_for 300 under "$WID" || { fail "window under the pointer"; return 1; }
}
# The program's process is gone (a zombie until reaped counts as gone).
ended() { case "$(ps -o stat= -p "$PID" 2>/dev/null)" in ""|Z*) true ;; *) false ;; esac; }
# Page origin inside the window: the frame view (23,18) plus the page area (7,1).
at() { echo $((X + 30 + $1)) $((Y + 19 + $2)); }
click() { xdotool mousemove --sync $(at "$1" "$2"); xdotool click 1; }

# The finish page's close button is blue where the progress page (above its
# bar) and the confirm page's "not now" button are white.
finish_shown() {
  local rgb
  rgb=$(import -window root -crop "1x1+$(at 290 285 | tr ' ' '+')" -depth 8 txt:- 2>/dev/null |
    sed -n 's/^0,0: *(\([0-9]*\),\([0-9]*\),\([0-9]*\).*/\1 \3/p')
  set -- $rgb
  [ -n "${2:-}" ] && [ "$2" -gt $(($1 + 60)) ]
}
shot() { [ -n "${SHOTS:-}" ] && import -window root -crop "600x400+$X+$Y" +repage "$SHOTS/$1.png"; return 0; }
gone() { wait_for 100 absent "$1"; }

echo "-- by mouse: uninstall now, then close on the finish page"
fresh_root
if start; then
  shot confirm
  click 198 297
  wait_for 50 absent "$R/$VER" && shot progress
  check "finish page shown" wait_for 200 finish_shown
  shot finish
  click 270 300
  check "window ended" wait_for 100 ended
  check "finished: exit code 0" same "$(line_code un)" 0
  check "version folder removed" absent "$R/$VER"
  check "uninstaller deleted itself" gone "$R/Uninstall.exe"
  check "batch file gone" gone "$R/deleteSelf.bat"
fi

echo "-- by keyboard: Tab to uninstall now, Space, Enter on the finish page"
fresh_root
if start; then
  # Keys go to the window under the pointer (no window manager): park it on
  # the logo, which takes no input but a press.
  xdotool mousemove $(at 150 100)
  # Tab order of the confirm page: close, minimise, two texts, uninstall now.
  xdotool key Tab Tab Tab Tab Tab space
  check "finish page shown" wait_for 200 finish_shown
  # The focus mark moved on with the pages: Enter closes the finish page.
  xdotool key Return
  check "window ended" wait_for 100 ended
  check "version folder removed" absent "$R/$VER"
  check "uninstaller deleted itself" gone "$R/Uninstall.exe"
  # The next case lays a new root: the batch file must be done with this one.
  check "batch file gone" gone "$R/deleteSelf.bat"
fi

if [ -n "$CORVO" ]; then
  echo "-- the application runs: no keeps the confirm page, yes ends it and goes on"
  fresh_root
  cp "$CORVO" "$R/Corvo.exe"
  "$WINE64" 'C:\Tarrow\Corvo.exe' >/dev/null 2>&1 &
  CPID=$!
  if start; then
    # The box is centred over the window: its buttons (layout 501) from the window.
    boxclick() { xdotool mousemove --sync $((X + 90 + $1)) $((Y + 87 + $2)); xdotool click 1; }
    click 198 297
    check "question shown" wait_for 100 box_up
    shot question
    boxclick 364 147
    check "no: box gone" wait_for 50 box_gone
    check "no: application still runs" kill -0 "$CPID"
    check "no: nothing removed" is_dir "$R/$VER"
    click 198 297
    wait_for 100 box_up
    boxclick 301 147
    check "yes: application ended" wait_for 100 eval '! kill -0 "$CPID" 2>/dev/null || [ "$(ps -o stat= -p "$CPID")" = Z ]'
    check "yes: uninstall ran" wait_for 100 absent "$R/$VER"
    check "yes: finish page shown" wait_for 200 finish_shown
    click 270 300
    check "window ended" wait_for 100 ended
    check "yes: uninstaller deleted itself" gone "$R/Uninstall.exe"
    check "yes: batch file gone" gone "$R/deleteSelf.bat"
  fi
  kill "$CPID" 2>/dev/null
fi

echo "-- not now, Alt+F4, and Enter on the fresh page before Alt+F4, leave everything in place"
for how in notnow altf4 enter; do
  fresh_root
  start || continue
  case $how in
    notnow) click 340 297 ;;
    altf4) xdotool key alt+F4 ;;
    # No focus yet: Enter starts nothing, so Alt+F4 still closes the page.
    enter) xdotool mousemove $(at 150 100) && xdotool key Return alt+F4 ;;
  esac
  check "$how: window ended" wait_for 100 ended
  check "$how: exit code 1602" same "$(line_code un)" 1602
  check "$how: nothing removed" eval 'is_dir "$R/$VER" && is_file "$R/Uninstall.exe" && absent "$R/deleteSelf.bat"'
done
summary
