#!/usr/bin/env bash
# The packaged installer and the uninstaller it deploys, under real input in
# the X server of the test run, in a Wine prefix of their own: a round trip
# by mouse and one by keyboard, each ending with the prefix compared with a
# snapshot taken before; then a damaged package, which ends on the failure
# page whose button starts the installer again; then an installer closed
# while it still unpacks its package. SHOTS=dir keeps a screenshot
# of the screen wherever a step failed.
#   interactive.sh OUTDIR MKPACKAGE SLOW7Z   (OUTDIR holds TarrowSetup.exe and installer.exe;
#                                             SLOW7Z is slowarchive.cmake's archive)
set -u
OUTDIR=$1
MKPACKAGE=$2
SLOW7Z=$3
HERE=$(dirname "$0")
. "$HERE/e2elib.sh"
e2e_prefix
"$HERE/../../tools/wine-prefix-setup.sh" >/dev/null 2>&1 || true

INST=$C/Program\ Files\ \(x86\)/Tarrow
UNINSTALLER='C:\Program Files (x86)\Tarrow\Uninstall.exe'
INSTALLER_TITLE='^Tarrow安装$'
UNINSTALLER_TITLE='^Tarrow卸载$'

# What may differ after a round trip (extended regexes against whole diff
# lines, "+ " added, "- " removed).
ALLOWED=(
  # The install root: the batch runs inside it, so nothing can remove it (it
  # must be empty, checked below).
  '^\+ d Program Files \(x86\)/Tarrow$'
  # The log and the opt-in file, kept on purpose.
  '^\+ d users/Public/Documents/TarrowData$'
  '^\+ f [0-9]+ users/Public/Documents/TarrowData/(installlog\.log|cop\.ini)$'
  # A fresh Wine prefix has no Uninstall key in the 32-bit view; creating
  # Tarrow below it creates it, and only Tarrow is ours to remove.
  '^\+ R \[Software\\\\Wow6432Node\\\\Microsoft\\\\Windows\\\\CurrentVersion\\\\Uninstall\]$'
  # Wine's console host stores its default settings when the first console
  # opens (the batch runs in one).
  '^\+ U \[Console\]( |$)'
  # Wine's list of network adapters, rebuilt as the server starts.
  '^[-+] R \[Software\\\\Microsoft\\\\Windows NT\\\\CurrentVersion\\\\NetworkCards(\\\\|\])'
  # Wine's font registrations: the faces laid into the prefix for the skins
  # replace the system's copies on a later start.
  '^[-+] [RU] \[Software\\\\(Microsoft\\\\Windows( NT)?\\\\CurrentVersion\\\\Fonts|Wine\\\\Fonts\\\\External Fonts)\] "@?WenQuanYi '
)

# Screenshots of this run only.
[ -n "${SHOTS:-}" ] && rm -rf "$SHOTS"
shot() {
  [ -n "${SHOTS:-}" ] && mkdir -p "$SHOTS" && import -window root "$SHOTS/$1.png" && echo "      screenshot: $SHOTS/$1.png"
  return 0
}
expect() { # description command...: a check that keeps a screenshot when it fails
  local what=$1; shift
  if "$@"; then pass "$what"; return 0; fi
  fail "$what"
  shot "$(printf '%s' "$what" | tr -c 'A-Za-z0-9' '-')"
  return 1
}

# Pids of this prefix's programs whose command line names $1.
procs() {
  local p
  for p in /proc/[0-9]*; do
    tr '\0' '\n' 2>/dev/null < "$p/environ" | grep -qxF "WINEPREFIX=$WINEPREFIX" || continue
    tr '\0' ' ' 2>/dev/null < "$p/cmdline" | grep -qiF "$1" && echo "${p#/proc/}"
  done
}
runs() { [ -n "$(procs "$1")" ]; }
gone() { ! runs "$1"; }

# The message box carries its program's title too: find_window (e2elib.sh)
# finds either.
WID= TITLE=
# The message box over the main window WID: BOX at BX,BY on the screen; its
# page starts at (10,6).
BOX=
find_box() {
  local WID=$WID X=$X Y=$Y
  find_window "$TITLE" "$WID" && BOX=$WID BX=$X BY=$Y
}
box_gone() { ! find_box; }

click() { # x y in the main window (100 per cent)
  point "$WID" $((X + $1)) $((Y + $2)) || { fail "pointer over the window for a click at $1,$2"; return 1; }
  xdotool click 1
}
boxclick() { # x y in the box's page
  point "$BOX" $((BX + 10 + $1)) $((BY + 6 + $2)) || { fail "pointer over the box"; return 1; }
  xdotool click 1
}
# Keys go to the window under the pointer: it is parked at $PARK (a point of
# the main window that the centred message box covers too, on no control).
keys() { # wid key...
  local wid=$1; shift
  point "$wid" $PARK || { fail "pointer over the window for keys $*"; return 1; }
  xdotool key --delay 100 "$@"
}

# One pixel of the main window as R G B.
pixel() { # x y
  set -- $(import -window root -crop "1x1+$((X + $1))+$((Y + $2))" -depth 8 txt:- 2>/dev/null |
    sed -n 's/^0,0: *(\([0-9]*\),\([0-9]*\),\([0-9]*\).*/\1 \2 \3/p')
  R=${1:--1} G=${2:--1} B=${3:--1}
  [ "$R" -ge 0 ]
}
# The installer's pages: below the progress page's bar lies white, where the
# other pages have a blue button or background; the failure page's cross is
# red in the middle of its picture.
progress_page() { pixel 299 330 && [ "$R" -gt 230 ] && [ "$G" -gt 230 ] && [ "$B" -gt 230 ]; }
failure_page() { pixel 303 122 && [ "$R" -gt 200 ] && [ "$G" -lt 130 ] && [ "$B" -lt 150 ]; }
# After the progress page: the finish page (the run button is blue).
finish_page() { pixel 299 330 && [ "$B" -gt $((R + 60)) ] && ! failure_page; }
# The uninstaller's finish page: its close button is blue where the progress
# page (above its bar) and the confirm page are white.
uninstall_finish_page() { pixel 320 304 && [ "$B" -gt $((R + 60)) ]; }

open_installer() { # windows-or-unix path of the installer
  "$WINE64" "$1" >/dev/null 2>&1 &
  PID=$!
  TITLE=$INSTALLER_TITLE
  # The first window of a fresh prefix waits for Wine's own start, which a
  # busy machine stretches well past a minute.
  expect "installer window shown" wait_for 1800 find_window "$TITLE"
}

INSTALL_LOG=0
installed() {
  is_file "$INST/Corvo.exe" && is_file "$INST/Uninstall.exe" && is_file "$INST/10.01.07C/setup.xml" &&
    log_since "$INSTALL_LOG" | grep -qF "安装完成，通知界面"
}

# The pages of one round trip, by mouse or by keyboard ($1), from the
# options page to the finish page, through the license message.
install_pages() { # mouse|keys
  INSTALL_LOG=$(log_size)
  open_installer "$OUTDIR/TarrowSetup.exe" || return 1
  PARK="$((X + 180)) $((Y + 119))"
  # Install without the license: the message, confirmed.
  if [ "$1" = mouse ]; then click 299 303; else
    # Tab order: minimise, close, custom folder, install.
    keys "$WID" Tab Tab Tab Tab space
  fi
  expect "no license: message shown" wait_for 300 find_box || return 1
  if [ "$1" = mouse ]; then boxclick 345 141; else
    # Its tab order: close, text, confirm.
    keys "$BOX" Tab Tab Tab space
  fi
  expect "message closed" wait_for 300 box_gone
  check "nothing installed yet" absent "$INST/Uninstall.exe"
  # The license ticked; install in the default folder.
  if [ "$1" = mouse ]; then click 58 360 && click 299 303; else
    # The focus is still on install: Tab to the license box, Space, Enter.
    keys "$WID" Tab space Return
  fi
  expect "progress page shown" wait_for 600 progress_page || return 1
  expect "finish page shown" wait_for 1200 finish_page || return 1
  check "installed into the default folder" installed
}

# From the finish page: start the application, then uninstall while it runs.
run_and_uninstall() { # mouse|keys
  if [ "$1" = mouse ]; then click 299 319; else
    # The focus mark moved on to the start button with the pages.
    keys "$WID" space
  fi
  expect "start button launches Corvo.exe" wait_for 300 runs 'Tarrow\Corvo.exe'
  check "installer ended" wait_for 300 ended "$PID"

  log=$(log_size)
  "$WINE64" "$UNINSTALLER" >/dev/null 2>&1 &
  PID=$!
  TITLE=$UNINSTALLER_TITLE
  expect "uninstaller window shown" wait_for 600 find_window "$TITLE" || return 1
  PARK="$((X + 180)) $((Y + 119))"
  if [ "$1" = mouse ]; then click 228 316; else
    # Tab order of the confirm page: close, minimise, two texts, uninstall now.
    keys "$WID" Tab Tab Tab Tab Tab space
  fi
  expect "running application: question shown" wait_for 300 find_box || return 1
  check "Corvo.exe still runs while asked" runs 'Tarrow\Corvo.exe'
  if [ "$1" = mouse ]; then boxclick 291 141; else
    # Its tab order: close, yes.
    keys "$BOX" Tab Tab space
  fi
  expect "yes: Corvo.exe ended" wait_for 300 gone 'Tarrow\Corvo.exe'
  expect "uninstall finish page shown" wait_for 1200 uninstall_finish_page || return 1
  if [ "$1" = mouse ]; then click 300 319; else keys "$WID" Return; fi
  check "uninstaller ended" wait_for 300 ended "$PID"
  if log_since "$log" | grep -qF "用户的回答:5006" && ! log_since "$log" | grep -q ERROR; then
    pass "uninstall log: the answer yes, no ERROR"
  else fail "uninstall log: the answer yes, no ERROR" "$(log_since "$log")"; fi
  # The batch deletes the uninstaller once its process has ended, then itself.
  check "Uninstall.exe deleted itself" wait_for 600 absent "$INST/Uninstall.exe"
  check "batch file gone" wait_for 600 absent "$INST/deleteSelf.bat"
  check "install root left empty" eval '[ -z "$(ls -A "$INST" 2>/dev/null)" ]'
}

snapshot before
for how in mouse keys; do
  echo "-- by $how: install, start the application, uninstall while it runs"
  install_pages $how && run_and_uninstall $how
  # The snapshot stops the server and with it whatever a failed step left.
  snapshot "after-$how"
  compare files before "after-$how"
  compare reg before "after-$how"
done

echo "-- a damaged package ends on the failure page; its button starts the installer again"
mkdir -p "$C/e2e"
damaged_copy "$OUTDIR/TarrowSetup.exe" "$C/e2e/Damaged.exe"
if open_installer 'C:\e2e\Damaged.exe'; then
  # The preload meets the damage first; the page waits for install.
  check "options page until install is pressed" eval '! failure_page'
  log=$(log_size)
  click 58 360 && click 299 303
  expect "failure page shown" wait_for 1200 failure_page
  check "ERROR line of the write-out in the log" eval 'log_since $log | grep -qF "ERROR [trivial] 释放文件失败"'
  check "the page names the cause" eval 'log_since $log | grep -qF "显示失败页,原因:安装包损坏"'
  click 299 319
  # The first one's end first: the X server may give the new one's window
  # the id the first one's had, so only a window shown after that end is
  # the new installer's.
  check "the first installer ended" wait_for 300 ended "$PID"
  expect "a new installer window shown" wait_for 600 find_window "$INSTALLER_TITLE"
  # The new one on its options page: closed by its close button.
  second=$(procs 'Damaged.exe')
  check "the new installer runs" [ -n "$second" ]
  click 549 38
  check "the new installer ended" wait_for 300 gone 'Damaged.exe'
fi

echo "-- closed on its options page while the preload runs: gone at once, the cancel no error"
# A package that takes seconds to decode (slowarchive.cmake).
"$MKPACKAGE" --stub "$OUTDIR/installer.exe" --archive "$SLOW7Z" --out "$C/e2e/Slow.exe" >/dev/null 2>&1
log=$(log_size)
# Through a batch file that keeps the exit code.
line_bat slow '"C:\e2e\Slow.exe"'
"$WINE64" cmd /c 'C:\e2e-slow.bat' >/dev/null 2>&1 &
PID=$!
if expect "installer window shown" wait_for 1800 find_window "$INSTALLER_TITLE"; then
  click 549 38
  # The closing animation takes its time on a busy machine; a preload left
  # to run would take longer still, and the line below tells it apart.
  check "the installer ended within seconds" wait_for 100 ended "$PID"
  check "closed before installing: exit code 1602" same "$(line_code slow)" 1602
  check "the close cut the preload short" eval 'log_since $log | grep -qF "INFO  [trivial] 解压已取消"'
  if log_since "$log" | grep -q ERROR; then fail "no ERROR line" "$(log_since "$log")"; else pass "no ERROR line"; fi
fi

summary
