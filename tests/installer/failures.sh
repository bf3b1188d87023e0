#!/usr/bin/env bash
# Failures a user meets, each through the real installer where they meet it,
# in a Wine prefix of its own: too little space before the start, a disk that
# fills up while writing (small tmpfs volumes as Wine drives), a damaged
# package, a read-only folder and a file held open during an overwrite. Each
# must leave the previous install as it was and say why, in the log and (with
# the window) on the failure page or in a message. SHOTS=dir keeps a
# screenshot wherever a window step failed.
#   failures.sh OUTDIR     (OUTDIR holds TarrowSetup.exe and tests/tarrow_testhelper.exe)
set -u
OUTDIR=$1
HERE=$(dirname "$0")
. "$HERE/e2elib.sh"

# Small volumes of our own: without the right to mount there is no real full
# disk to show, and the test says so instead of passing.
MNT=$(mktemp -d /tmp/tarrow-vol.XXXXXX)
mounted=()
cleanup_mounts() {
  local m
  for m in "${mounted[@]}"; do umount "$m" 2>/dev/null; done
  rm -rf "$MNT"
}
volume() { # name size-in-KiB [ro]: a fresh tmpfs at $MNT/name
  mkdir -p "$MNT/$1"
  mount -t tmpfs -o "size=${2}k" tmpfs "$MNT/$1" || return 1
  mounted+=("$MNT/$1")
}
if ! volume probe 64; then
  echo "cannot mount a tmpfs here: the full-disk rows need a small volume of their own"
  rm -rf "$MNT"
  exit 77
fi
umount "$MNT/probe"

e2e_prefix
trap 'wineserver -k 2>/dev/null; cleanup_mounts; [ -n "${E2E_KEEP:-}" ] || rm -rf "$WINEPREFIX"' EXIT
"$HERE/../../tools/wine-prefix-setup.sh" >/dev/null 2>&1 || true
drive() { ln -sfn "$2" "$WINEPREFIX/dosdevices/$1:"; }  # letter unix-folder

mkdir -p "$C/e2e"
cp "$OUTDIR/TarrowSetup.exe" "$C/e2e/"
cp "$OUTDIR/tests/tarrow_testhelper.exe" "$C/e2e/holder.exe"
SETUP='"C:\e2e\TarrowSetup.exe"'
VER=10.01.07C
APP_PATHS='HKLM\Software\Microsoft\Windows\CurrentVersion\App Paths\Corvo.exe'

u32() { od -An -tu4 -j "$2" -N4 "$1" | tr -d ' '; }
# The package header's unpacked size.
unpacked_size() { local pe pkg; pe=$(u32 "$1" 60); pkg=$(u32 "$1" $((pe + 8))); u32 "$1" $((pkg + 5)); }
# A copy whose header claims one byte: the space check lets it through, and
# the disk fills up while it is written.
understated_copy() { # setup.exe copy
  local pe pkg
  pe=$(u32 "$1" 60)
  pkg=$(u32 "$1" $((pe + 8)))
  cp "$1" "$2"
  printf '\001\000\000\000' | dd of="$2" bs=1 seek=$((pkg + 5)) conv=notrunc status=none
}
understated_copy "$C/e2e/TarrowSetup.exe" "$C/e2e/Understated.exe"
damaged_copy "$C/e2e/TarrowSetup.exe" "$C/e2e/Damaged.exe"
SIZE=$(unpacked_size "$C/e2e/TarrowSetup.exe")
MB=$(((SIZE + 1048575) / 1048576))

tree_sums() { (cd "$1" && find . -type f -exec md5sum {} + | sort); }
no_staging() { absent "$1/{VersionNameFolder}"; }
logged() { log_since "$1" | grep -qF "$2" || { printf '      no line "%s" in:\n' "$2"; log_since "$1" | sed 's/^/        /'; false; }; }

# --- the window: found by its title, driven by real clicks ------------------
TITLE='^Tarrow安装$'
wait_for() { # tenths command...
  local n=$1; shift
  for _ in $(seq "$n"); do "$@" && return 0; sleep 0.1; done
  return 1
}
shot() { [ -n "${SHOTS:-}" ] && mkdir -p "$SHOTS" && import -window root "$SHOTS/$1.png"; return 0; }
expect() { # description command...
  local what=$1; shift
  if "$@"; then pass "$what"; return 0; fi
  fail "$what"
  shot "$(printf '%s' "$what" | tr -c 'A-Za-z0-9' '-')"
  return 1
}
WID= BOX=
find_box() { local WID=$WID X=$X Y=$Y; find_window "$TITLE" "$WID" && BOX=$WID BX=$X BY=$Y; }
under() { [ "$(xdotool getmouselocation --shell 2>/dev/null | sed -n 's/^WINDOW=//p')" = "$1" ]; }
click_in() { # wid screen-x screen-y
  move_to "$2" "$3"
  wait_for 300 under "$1" || { fail "pointer over window $1"; return 1; }
  xdotool click 1
}
click() { click_in "$WID" $((X + $1)) $((Y + $2)); }
pixel() { # x y of the main window: R G B
  set -- $(import -window root -crop "1x1+$((X + $1))+$((Y + $2))" -depth 8 txt:- 2>/dev/null |
    sed -n 's/^0,0: *(\([0-9]*\),\([0-9]*\),\([0-9]*\).*/\1 \2 \3/p')
  R=${1:--1} G=${2:--1} B=${3:--1}
  [ "$R" -ge 0 ]
}
failure_page() { pixel 303 122 && [ "$R" -gt 200 ] && [ "$G" -lt 130 ] && [ "$B" -lt 150 ]; }
progress_page() { pixel 299 330 && [ "$R" -gt 230 ] && [ "$G" -gt 230 ] && [ "$B" -gt 230 ]; }
ended() { case "$(ps -o stat= -p "$1" 2>/dev/null)" in "" | Z*) true ;; *) false ;; esac; }
# Starts an installer, ticks the license and presses install on the default
# folder (the previous install's, from App Paths).
# Started through a batch file that keeps the window's exit code.
press_install() { # windows path
  line_bat win "\"$1\""
  "$WINE64" cmd /c 'C:\e2e-win.bat' >/dev/null 2>&1 &
  PID=$!
  expect "installer window shown" wait_for 600 find_window "$TITLE" || return 1
  click 58 360 && click 299 303
}
# By the page's close button, as a user leaves; killed if that fails.
close_installer() {
  click 549 38
  wait_for 300 ended "$PID" && return
  kill "$PID" 2>/dev/null
  wait "$PID" 2>/dev/null
  wait_for 300 ended "$PID"
}

echo "-- not enough free space: refused before anything is created"
volume small 1024
drive t "$MNT/small"
log=$(log_size)
rc=$(run_line "$SETUP /S /D=T:\\Tarrow")
check "silent: exit code 112" same "$rc" 112
check "silent: ERROR line names the volume and both figures" \
  logged "$log" "ERROR [trivial] 可用空间不足,磁盘:T:\\ 所需空间:${MB}MB 可用空间:"
check "silent: nothing created on the volume" eval '[ -z "$(ls -A "$MNT/small")" ]'

mkdir "$MNT/small/Tarrow"
"$WINE64" reg add "$APP_PATHS" /v Path /d 'T:\Tarrow' /f /reg:32 >/dev/null 2>&1
log=$(log_size)
if press_install 'C:\e2e\TarrowSetup.exe'; then
  expect "window: the message is shown" wait_for 300 find_box
  check "window: the log names the volume and both figures" \
    logged "$log" "INFO  [trivial] 可用空间不足,磁盘:T:\\ 所需空间:${MB}MB 可用空间:"
  click_in "$BOX" $((BX + 10 + 345)) $((BY + 6 + 141))
  check "window: no progress page" eval '! progress_page'
  check "window: nothing written into the folder" eval '[ -z "$(ls -A "$MNT/small/Tarrow")" ]'
  close_installer
  check "window: closed without installing, exit code 1602" same "$(line_code win)" 1602
fi

echo "-- a disk that fills up while writing: the previous install stays"
# Room for one install and half of another: the staging copy of an overwrite
# cannot be completed.
"$WINE64" reg delete "$APP_PATHS" /f /reg:32 >/dev/null 2>&1
rc=$(run_line "$SETUP /S /G /D=C:\\Apps\\Measure")
used=$(du -sk --apparent-size "$C/Apps/Measure" | cut -f1)
blocks=$(du -sk "$C/Apps/Measure" | cut -f1)
[ "$blocks" -gt "$used" ] && used=$blocks
volume mid $((used * 3 / 2 + 512))
drive u "$MNT/mid"
rc=$(run_line "$SETUP /S /D=U:\\Tarrow")
check "first install fits: exit code 0" same "$rc" 0
# Installed bytes unlike the package's: the repair must write every file
# again (equal ones it would link, which takes no space).
find "$MNT/mid/Tarrow" -type f ! -name Corvo.ini -exec sh -c 'printf x >> "$1"' _ {} \;
before=$(tree_sums "$MNT/mid/Tarrow")
log=$(log_size)
rc=$(run_line '"C:\e2e\Understated.exe" /S /D=U:\Tarrow')
check "silent: exit code 112" same "$rc" 112
check "silent: the cause in the log" logged "$log" "ERROR [trivial] 安装失败,原因:磁盘空间已满"
check "silent: previous install intact" same "$(tree_sums "$MNT/mid/Tarrow")" "$before"
check "silent: no staging folder left" no_staging "$MNT/mid/Tarrow"

log=$(log_size)
if press_install 'C:\e2e\Understated.exe'; then
  expect "window: failure page shown" wait_for 1200 failure_page
  check "window: the cause line" logged "$log" "INFO  [trivial] 显示失败页,原因:磁盘空间已满"
  check "window: previous install intact" same "$(tree_sums "$MNT/mid/Tarrow")" "$before"
  check "window: no staging folder left" no_staging "$MNT/mid/Tarrow"
  close_installer
  check "window: closed on the failure page, exit code 112" same "$(line_code win)" 112
fi

echo "-- a damaged package"
log=$(log_size)
rc=$(run_line '"C:\e2e\Damaged.exe" /S /D=C:\Apps\Damaged')
check "exit code 1" same "$rc" 1
check "the cause in the log" logged "$log" "ERROR [trivial] 安装失败,原因:安装包损坏"

echo "-- a read-only install folder"
volume ro 8192
mkdir "$MNT/ro/Tarrow"
mount -o remount,ro "$MNT/ro"
drive r "$MNT/ro"
log=$(log_size)
rc=$(run_line "$SETUP /S /D=R:\\Tarrow")
check "exit code 1" same "$rc" 1
check "the cause in the log" logged "$log" "ERROR [trivial] 安装失败,原因:没有写入权限"

echo "-- a file held open during an overwrite"
rc=$(run_line "$SETUP /S /G /D=C:\\Apps\\Held")
check "first install: exit code 0" same "$rc" 0
before=$(tree_sums "$C/Apps/Held")
"$WINE64" 'C:\e2e\holder.exe' '--hold=C:\Apps\Held\10.01.07C\setup.xml' '--waitfor=C:\e2e\release' >/dev/null 2>&1 &
holder=$!
check "the file is held" wait_for 300 grep -qs '^held=1' "$C/e2e/holder.exe.txt"
log=$(log_size)
rc=$(run_line "$SETUP /S /G /D=C:\\Apps\\Held")
check "exit code 32" same "$rc" 32
check "the held file in the log" logged "$log" 'ERROR [trivial] 文件被占用,无法覆盖:C:\Apps\Held\10.01.07C\setup.xml'
check "the cause in the log" logged "$log" "ERROR [trivial] 安装失败,原因:文件被占用"
check "previous install intact" same "$(tree_sums "$C/Apps/Held")" "$before"
check "no staging folder left" no_staging "$C/Apps/Held"
touch "$C/e2e/release"
check "holder ended" wait_for 300 ended "$holder"
rc=$(run_line "$SETUP /S /G /D=C:\\Apps\\Held")
check "released: the overwrite completes" same "$rc" 0

summary
