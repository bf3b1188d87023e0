#!/usr/bin/env bash
# Screenshots of the skinned windows at 100 and 200 per cent, written to
# $OUT/screenshots. Runs inside an X server with a Wine prefix (build.sh
# screenshots sets both up); a compositor blends the layered windows over a
# light desktop as a Windows desktop would.
#
# Both programs are driven with real clicks and keys; every step waits for
# what it needs to see (a window, a page's pixel, the picture at rest), and
# only the compositor's last frame gets a short fixed pause.
set -euo pipefail
OUT=${OUT:?}
. "$(dirname "$0")/../tests/installer/e2elib.sh"  # damaged_copy
WINE64=/usr/lib/wine/wine64
dest=$OUT/screenshots
demo=$OUT/win64/tests/msgbox_demo.exe
setup=$OUT/win64/TarrowSetup.exe
ours='^Tarrow(安装|卸载)$'  # the skinned windows; the demo application's is plain "Tarrow"
mkdir -p "$dest"

hsetroot -solid '#e3e8ef' >/dev/null
xcompmgr >/dev/null 2>&1 &
comp=$!
trap 'kill $comp 2>/dev/null || true' EXIT

set_dpi() { # logical DPI: read by each program when it starts
  "$WINE64" reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$1" /f >/dev/null 2>&1
}

# until SECONDS CMD...: runs CMD every tenth of a second until it succeeds.
until_ok() {
  local tries=$(($1 * 10))
  shift
  for _ in $(seq 1 "$tries"); do
    "$@" && return 0
    sleep 0.1
  done
  return 1
}

# Prints the first visible window whose title matches; fails after 30 s.
find_window() { xdotool search --onlyvisible --name "$1" 2>/dev/null | head -1 | grep .; }
wait_window() { until_ok 30 find_window "$1"; }

# The largest visible skinned window: the main window, not its message box.
main_window() {
  local w best="" area=0 X Y WIDTH HEIGHT SCREEN WINDOW
  for w in $(xdotool search --onlyvisible --name "$ours" 2>/dev/null); do
    eval "$(xdotool getwindowgeometry --shell "$w" 2>/dev/null)" || continue
    if [ "$((WIDTH * HEIGHT))" -gt "$area" ]; then best=$w area=$((WIDTH * HEIGHT)); fi
  done
  echo "$best"
}

# The window's screen area as X Y WIDTH HEIGHT variables. Wine may give a
# window a new X window when its look changes; then the main window is
# looked up again.
geometry() {
  local shape
  shape=$(xdotool getwindowgeometry --shell "$1" 2>/dev/null) ||
    shape=$(xdotool getwindowgeometry --shell "$(main_window)" 2>/dev/null) || return 1
  eval "$shape"
}

# A checksum of what the window shows now.
picture() {
  local X Y WIDTH HEIGHT
  geometry "$1"
  import -window root -crop "${WIDTH}x${HEIGHT}+${X}+${Y}" +repage rgb:- 2>/dev/null | md5sum
}

# Waits until the window shows the same picture twice a fifth of a second
# apart: its opening animation or a page change has ended.
settle() {
  local wid=$1 last="" now
  for _ in $(seq 1 75); do
    now=$(picture "$wid")
    [ "$now" = "$last" ] && return 0
    last=$now
    sleep 0.2
  done
  echo "window $wid never came to rest" >&2  # saved as it is
}

# pixel WID X Y: "R G B" of the window's pixel at 100-per-cent coordinates.
pixel() {
  local X Y WIDTH HEIGHT hex
  geometry "$1"
  hex=$(import -window root -crop "1x1+$((X + $2 * pct / 100))+$((Y + $3 * pct / 100))" -depth 8 txt:- 2>/dev/null |
    grep -o '#[0-9A-Fa-f]\{6\}' | head -1)
  [ -n "$hex" ] || { echo "0 0 0"; return; }
  printf '%d %d %d\n' "0x${hex:1:2}" "0x${hex:3:2}" "0x${hex:5:2}"
}
is_blue() { local r g b; read -r r g b < <(pixel "$@"); [ "$r" -lt 100 ] && [ "$b" -gt 200 ]; }
is_light() { local r g b; read -r r g b < <(pixel "$@"); [ "$r" -gt 200 ] && [ "$g" -gt 200 ]; }
box_body=(300 170)   # a message box's white body; blue when no box is open
is_failure() { is_light "$1" "${fail_mark[@]}" && is_blue "$1" "${footer[@]}"; }
# wait_for SECONDS TEST WID X Y
wait_for() {
  local secs=$1
  shift
  until_ok "$secs" "$@" || { echo "timed out waiting for $1 at $3,$4" >&2; return 1; }
}

save() { # NAME WID: saves the window's screen area
  local X Y WIDTH HEIGHT
  sleep 0.3  # the compositor's frame
  geometry "$2"
  import -window root -crop "${WIDTH}x${HEIGHT}+${X}+${Y}" +repage "$dest/$1.png"
  echo "$dest/$1.png"
}

click() { # WID X Y at 100 per cent, relative to the window
  local X Y WIDTH HEIGHT
  geometry "$1"
  xdotool mousemove --sync $((X + $2 * pct / 100)) $((Y + $3 * pct / 100)) click 1
}

changed() { [ "$(picture "$1")" != "$2" ]; }  # WID CHECKSUM
gone() { ! kill -0 "$1" 2>/dev/null; }        # PID

# Clicks and waits until the window's picture has changed and come to rest.
click_and_settle() {
  local before
  before=$(picture "$1")
  click "$@"
  until_ok 10 changed "$1" "$before" || true
  settle "$1"
}

click_and_change() {
  local before
  before=$(picture "$1")
  click "$@"
  until_ok 10 changed "$1" "$before" || true
}

# Confirms the open message box with one click. Without a window manager
# Wine holds the hiding of a managed window for about two seconds (it waits
# for a manager to let the window go), so the box stays on screen, its button
# pressed, that long after the click; a second click would land on the main
# window under it.
dismiss_box() {
  click "$1" "${box_confirm[@]}"
  wait_for 15 is_blue "$1" "${box_body[@]}" || true
  settle "$1"
}

stop() { kill "$1" 2>/dev/null || true; wait "$1" 2>/dev/null || true; }

# shoot NAME TITLE-REGEX PROGRAM ARGS...: starts the program, waits for its
# window at rest, saves it and ends the program.
shoot() {
  local name=$1 title=$2 pid wid
  shift 2
  "$WINE64" "$@" >/dev/null 2>&1 &
  pid=$!
  if ! wid=$(wait_window "$title"); then
    echo "no window for $name" >&2
    stop "$pid"
    return 1
  fi
  settle "$wid" && save "$name" "$wid"
  stop "$pid"
}

# Places of the installer's window (100 per cent, window coordinates).
custom_link=(467 167) default_link=(481 167) install_btn=(299 303) license_box=(58 360)
box_confirm=(445 235) folder_edit=(300 230) run_btn=(299 319)
footer=(45 300)   # white on the progress page, blue on the finish and failure pages
fail_mark=(303 97)  # the failure picture's white disc, above its cross; blue on the other pages
bar_track=(540 323) bar_fifth=(150 323)

# The installer: options in both modes, the two messages of the options page,
# progress and finish; its start button leaves the demo application running
# for the uninstaller's question.
installer_pages() {
  "$WINE64" "$setup" >/dev/null 2>&1 &
  local pid=$! wid
  wid=$(wait_window "$ours") || { stop "$pid"; return 1; }
  settle "$wid"
  save "installer-options-$pct" "$wid"
  click_and_settle "$wid" "${custom_link[@]}"
  save "installer-custom-$pct" "$wid"
  click_and_settle "$wid" "${install_btn[@]}"
  save "installer-nolicense-$pct" "$wid"
  dismiss_box "$wid"
  click_and_settle "$wid" "${license_box[@]}"
  # A drive root is no install folder.
  click_and_change "$wid" "${folder_edit[@]}"  # the edit shows its focus
  xdotool key --clearmodifiers End shift+Home
  xdotool type --delay 20 'C:\'
  click_and_settle "$wid" "${install_btn[@]}"
  save "installer-invalidpath-$pct" "$wid"
  dismiss_box "$wid"
  # Back to the default folder, and on.
  click_and_settle "$wid" "${default_link[@]}"
  click "$wid" "${install_btn[@]}"
  wait_for 30 is_light "$wid" "${bar_track[@]}"
  wait_for 60 is_blue "$wid" "${bar_fifth[@]}"
  save "installer-progress-$pct" "$wid"
  wait_for 120 is_blue "$wid" "${footer[@]}"
  settle "$wid"
  save "installer-finish-$pct" "$wid"
  click "$wid" "${run_btn[@]}"
  until_ok 30 gone "$pid" || stop "$pid"
  wait "$pid" 2>/dev/null || true
  # The demo application's own window stays out of the pictures.
  local app
  # (no window manager to minimise it: it is moved to the screen's far corner).
  if app=$(wait_window '^Tarrow$'); then xdotool windowmove "$app" 1270 1014; fi
}

# A copy of the installer whose package has one byte turned over in the
# middle of its archive: the install ends on the failure page.
failure_page() {
  local damaged=$OUT/screenshots-damaged.exe pid wid
  damaged_copy "$setup" "$damaged"
  "$WINE64" "$damaged" >/dev/null 2>&1 &
  pid=$!
  wid=$(wait_window "$ours") || { stop "$pid"; rm -f "$damaged"; return 1; }
  settle "$wid"
  click_and_settle "$wid" "${license_box[@]}"
  click "$wid" "${install_btn[@]}"
  until_ok 120 is_failure "$wid" || echo "timed out waiting for the failure page" >&2
  settle "$wid"
  save "installer-failure-$pct" "$wid"
  stop "$pid"
  rm -f "$damaged"
}

# The failure page for a cause without advice of its own: its line names the
# log. A file in the way of the staging folder stops the install there.
failure_other_page() {
  local root pid wid
  root=$(ls -d "$WINEPREFIX"/drive_c/Program\ Files\ \(x86\) 2>/dev/null || ls -d "$WINEPREFIX"/drive_c/Program\ Files)/Tarrow
  mkdir -p "$root"
  : > "$root/{VersionNameFolder}"
  "$WINE64" "$setup" >/dev/null 2>&1 &
  pid=$!
  wid=$(wait_window "$ours") || { stop "$pid"; return 1; }
  settle "$wid"
  click_and_settle "$wid" "${license_box[@]}"
  click "$wid" "${install_btn[@]}"
  until_ok 120 is_failure "$wid" || echo "timed out waiting for the failure page" >&2
  settle "$wid"
  save "installer-failure-other-$pct" "$wid"
  stop "$pid"
  rm -rf "$root"
}

# A patch whose base version is not installed: the failure page names it.
failure_patch_page() {
  local patch=$OUT/screenshots-patch.exe pid wid
  patch_copy "$setup" "$patch" 10.01.06C
  "$WINE64" "$patch" >/dev/null 2>&1 &
  pid=$!
  wid=$(wait_window "$ours") || { stop "$pid"; rm -f "$patch"; return 1; }
  settle "$wid"
  click_and_settle "$wid" "${license_box[@]}"
  click "$wid" "${install_btn[@]}"
  until_ok 120 is_failure "$wid" || echo "timed out waiting for the failure page" >&2
  settle "$wid"
  save "installer-failure-patch-$pct" "$wid"
  stop "$pid"
  rm -f "$patch"
}

# Places of the uninstaller's window.
uninstall_btn=(228 316) yes_btn=(391 235) close_btn=(300 319)

# The uninstaller deployed above, while the demo application runs: confirm,
# the running-application question, progress and finish; closing the finish
# page removes it.
uninstaller_pages() {
  local un pid wid holder app
  un=$(ls "$WINEPREFIX"/drive_c/Program\ Files*/Tarrow/Uninstall.exe 2>/dev/null | head -1)
  [ -n "$un" ] || { echo "no installed Uninstall.exe" >&2; return 1; }
  # A program running from the version folder keeps its file until the next
  # restart: the finish page says so.
  cp "$demo" "$(dirname "$un")/10.01.07C/holder.exe"
  "$WINE64" "$(dirname "$un")/10.01.07C/holder.exe" gallery >/dev/null 2>&1 &
  holder=$!
  if app=$(wait_window '^gallery$'); then xdotool windowmove "$app" 1270 1014; fi
  "$WINE64" "$un" >/dev/null 2>&1 &
  pid=$!
  wid=$(wait_window "$ours") || { stop "$pid"; return 1; }
  settle "$wid"
  save "uninstaller-confirm-$pct" "$wid"
  click_and_settle "$wid" "${uninstall_btn[@]}"
  save "uninstaller-running-$pct" "$wid"
  click "$wid" "${yes_btn[@]}"
  wait_for 30 is_light "$wid" "${bar_track[@]}"
  wait_for 60 is_blue "$wid" "${bar_fifth[@]}"
  save "uninstaller-progress-$pct" "$wid"
  wait_for 120 is_blue "$wid" "${footer[@]}"
  settle "$wid"
  save "uninstaller-finish-leftbehind-$pct" "$wid"
  click "$wid" "${close_btn[@]}"
  until_ok 10 gone "$pid" || true
  stop "$pid"
  stop "$holder"
}

for pct in 100 200; do
  set_dpi $((pct * 96 / 100))
  shoot "msgbox-confirm-$pct" "$ours" "$demo" box 0 '~msgboxtitle' '~invalidpath'
  shoot "msgbox-yesno-$pct" "$ours" "$demo" box 4 '~msgboxtitle' '~alreadyrunnotify'
  shoot "msgbox-spacelack-$pct" "$ours" "$demo" box 0 '~msgboxtitle' \
    $'您的可用空间不足，请选择其他目录安装！\nD:\\  所需空间：101 MB  可用空间：30 MB'
  shoot "widgets-$pct" '^gallery$' "$demo" gallery
  if [ -f "$setup" ]; then
    installer_pages
    uninstaller_pages
    failure_page
    failure_other_page
    failure_patch_page
  fi
done
set_dpi 96
