#!/usr/bin/env bash
# Closing the packaged installer on its first page under real input, in a
# Wine prefix of its own: the window leaves the screen and the process ends,
# with the payload's preload finished and with it still running (the
# one-setup lock goes with the process). The waits are hang guards, not
# measures of speed.
#   closing.sh OUTDIR MKPACKAGE SLOW7Z   (OUTDIR holds TarrowSetup.exe and installer.exe;
#                                         SLOW7Z is slowarchive.cmake's archive)
set -u
OUTDIR=$1
MKPACKAGE=$2
SLOW7Z=$3
HERE=$(dirname "$0")
. "$HERE/e2elib.sh"
e2e_prefix
"$HERE/../../tools/wine-prefix-setup.sh" >/dev/null 2>&1 || true
TITLE='^Tarrow安装$'

window_gone() { ! find_window "$TITLE"; }

close_installer() { # what windows-or-unix-path
  "$WINE64" "$2" >/dev/null 2>&1 &
  PID=$!
  # The first window of a fresh prefix waits for Wine's own start.
  wait_for 1800 find_window "$TITLE" || { fail "$1: window shown"; return 1; }
  point "$WID" $((X + 549)) $((Y + 38)) || { fail "$1: pointer over the close button"; return 1; }
  xdotool click 1
  check "$1: window gone" wait_for 300 window_gone
  check "$1: process ended" wait_for 300 ended "$PID"
}

echo "-- the demo package"
close_installer "demo" "$OUTDIR/TarrowSetup.exe"

echo "-- a package still unpacking: the close cuts the preload short, no error"
# A package that takes seconds to decode (slowarchive.cmake).
mkdir -p "$C/e2e"
"$MKPACKAGE" --stub "$OUTDIR/installer.exe" --archive "$SLOW7Z" --out "$C/e2e/Slow.exe" >/dev/null 2>&1
log=$(log_size)
close_installer "unpacking" 'C:\e2e\Slow.exe'
check "unpacking: the preload was cut short" eval 'log_since $log | grep -qF "INFO  [trivial] 解压已取消"'
if log_since "$log" | grep -q ERROR; then fail "unpacking: no ERROR line" "$(log_since "$log")"; else pass "unpacking: no ERROR line"; fi

summary
