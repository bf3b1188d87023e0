#!/usr/bin/env bash
# Both programs and their message boxes as a screen reader meets them: on
# every page a client program of its own (accwalk) walks the window depth
# first through AccessibleChildren, knowing no control ids, and the page's
# controls must be there, shown, with their roles and names; the other pages
# hidden. Pages are reached with real input in the X server of the test run,
# in a Wine prefix of its own: the installer at 100 per cent to its finish
# page, the uninstaller it deployed through its question to its finish page,
# a damaged package to the failure page, and the installer again at 200 per
# cent, where every place and size must be twice the 100 per cent one.
#   screenreader.sh OUTDIR ACCWALK   (OUTDIR holds TarrowSetup.exe)
set -u
OUTDIR=$1
WALKER=$2
HERE=$(dirname "$0")
. "$HERE/../installer/e2elib.sh"
e2e_prefix
"$HERE/../../tools/wine-prefix-setup.sh" >/dev/null 2>&1 || true

INSTALLER=Tarrow安装
UNINSTALLER=Tarrow卸载
# Roles as MSAA numbers them.
GROUP=20 TEXT=41 BUTTON=43 CHECK=44 LINK=30 PROGRESS=48

wait_for() { # tenths command...
  local n=$1; shift
  for _ in $(seq "$n"); do "$@" && return 0; sleep 0.1; done
  return 1
}
ended() { case "$(ps -o stat= -p "$1" 2>/dev/null)" in "" | Z*) true ;; *) false ;; esac; }

# The program's window (the larger one with the title) at X,Y on the screen;
# its message box (the smaller) at BX,BY.
windows() { # title: "wid width height x y" per visible window, largest first
  local w
  for w in $(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null); do
    (
      eval "$(xdotool getwindowgeometry --shell "$w" 2>/dev/null)" || exit
      echo "$w $((WIDTH * HEIGHT)) $X $Y"
    )
  done | sort -k2,2nr
}
find_main() { set -- $(windows "$1" | head -n1); [ $# -eq 4 ] && WID=$1 X=$3 Y=$4; }
find_box() { set -- $(windows "$1" | sed -n 2p); [ $# -eq 4 ] && BOX=$1 BX=$3 BY=$4; }
box_gone() { ! find_box "$1"; }
# Without a window manager input goes to the window under the pointer.
under() { [ "$(xdotool getmouselocation --shell 2>/dev/null | sed -n 's/^WINDOW=//p')" = "$1" ]; }
point() { move_to "$2" "$3" && wait_for 300 under "$1"; }
click() { point "$WID" $((X + $1)) $((Y + $2)) && xdotool click 1; }          # window coordinates
boxclick() { point "$BOX" $((BX + 10 + $1)) $((BY + 6 + $2)) && xdotool click 1; }  # the box's page

# Walks: accwalk's texts go as UTF-8 hex; its report lands in $REPORT.
hex() { printf '%s' "$1" | od -An -tx1 | tr -d ' \n'; }
REPORT=$WINEPREFIX/walk.txt
WALK_PID=
walk_start() { # title main|box wanted-name [hit-name|- [shown]]: walks once the name is shown
  local hit=-
  [ -n "${4:-}" ] && [ "$4" != - ] && hit=$(hex "$4")
  "$WINE64" "$WALKER" walk "$(hex "$1")" "$2" "$(hex "$3")" "$hit" ${5:+"$5"} > "$REPORT" 2>/dev/null &
  WALK_PID=$!
}
walk_end() { # page
  if wait "$WALK_PID"; then pass "$1: walk"; else fail "$1: walk" "$(cat "$REPORT")"; fi
}
walk() { # page title main|box wanted-name [hit-name]
  local page=$1; shift
  walk_start "$@"
  walk_end "$page"
}
# "role|name" of each object of the last walk, shown or hidden.
objects() { # shown|hidden
  local depth role state loc name hidden
  while IFS=' ' read -r depth role state loc name; do
    case $state in state=*) ;; *) continue ;; esac
    hidden=$(((0x${state#state=} & 0x8000) != 0))
    { [ "$1" = hidden ] && [ "$hidden" = 1 ]; } || { [ "$1" = shown ] && [ "$hidden" = 0 ]; } || continue
    printf '%s|%s\n' "${role#role=}" "${name#name=}"
  done < "$REPORT"
}
expect_objects() { # page shown|hidden role name [role name...]
  local page=$1 how=$2
  shift 2
  while [ $# -ge 2 ]; do
    if objects "$how" | grep -qxF "$1|$2"; then pass "$page: $how $2 ($1)"
    else fail "$page: $how $2 ($1)" "$(cat "$REPORT")"; fi
    shift 2
  done
}
# "left top width height" of the shown object.
location() { # role name
  local depth role state loc name
  while IFS=' ' read -r depth role state loc name; do
    [ "$role|$name" = "role=$1|name=$2" ] || continue
    (((0x${state#state=} & 0x8000) == 0)) || continue
    loc=${loc#loc=}
    echo "${loc//,/ }"
    return
  done < "$REPORT"
}
root_location() { sed -n 's/^0 role=[0-9]* state=[0-9a-f]* loc=\([-0-9,]*\) .*/\1/p' "$REPORT" | tr , ' '; }

open_program() { # title windows-or-unix-path
  "$WINE64" "$2" >/dev/null 2>&1 &
  PID=$!
  wait_for 600 find_main "$1" || { fail "$1 window shown"; return 1; }
}

# -- the installer at 100 per cent
echo "-- installer"
if open_program "$INSTALLER" "$OUTDIR/TarrowSetup.exe"; then
  walk options "$INSTALLER" main 立即安装 立即安装
  expect_objects options shown $CHECK 同意Norwick软件许可协议 $BUTTON 立即安装 $BUTTON 关闭 $BUTTON 最小化 \
    $LINK 自定义安装 $LINK Norwick软件许可协议
  expect_objects options hidden $TEXT 正在安装，请耐心等待... $BUTTON 立即使用 $TEXT 安装失败 $LINK 默认安装
  if grep -qx "hit 立即安装" "$REPORT"; then pass "options: hit test at the install button"; else fail "options: hit test at the install button"; fi
  button100=$(location $BUTTON 立即安装) root100=$(root_location)
  find_main "$INSTALLER"

  # Tab: the focus event names an object the client object resolves, the
  # one the walk then finds focused.
  : > "$WINEPREFIX/focus.txt"
  "$WINE64" "$WALKER" focus "$(hex "$INSTALLER")" > "$WINEPREFIX/focus.txt" 2>/dev/null &
  focus_pid=$!
  wait_for 600 grep -qx ready "$WINEPREFIX/focus.txt"
  point "$WID" $((X + 180)) $((Y + 119)) && xdotool key Tab
  if wait "$focus_pid"; then pass "Tab: focus event resolved"; else fail "Tab: focus event resolved" "$(cat "$WINEPREFIX/focus.txt")"; fi
  focused=$(sed -n 's/^focus role=\([0-9]*\) name=/\1|/p' "$WINEPREFIX/focus.txt")
  walk focused "$INSTALLER" main 立即安装
  if [ -n "$focused" ] && grep -E "^[0-9]+ role=${focused%%|*} state=[0-9a-f]*[4-7cdefCDEF] " "$REPORT" |
    grep -qF " name=${focused#*|}"; then
    pass "Tab: the event's object ($focused) is the focused one"
  else fail "Tab: the event's object ($focused) is the focused one" "$(cat "$REPORT")"; fi

  # Install without the license: the message box.
  click 299 303
  if wait_for 300 find_box "$INSTALLER"; then
    walk "no-license box" "$INSTALLER" box 确定
    expect_objects "no-license box" shown $BUTTON 确定 $BUTTON 关闭 $TEXT 您需要先同意Norwick软件许可协议
    expect_objects "no-license box" hidden $BUTTON 是 $BUTTON 否
    boxclick 345 141
    wait_for 300 box_gone "$INSTALLER" || fail "no-license box closed"
  else fail "no-license box shown"; fi

  # With the license: progress, then finish. The progress page lasts a few
  # seconds: the walk is waiting for it already, and leaves the hidden pages
  # (the finish page's walk reads them).
  walk_start "$INSTALLER" main 正在安装，请耐心等待... - shown
  click 58 360 && click 299 303
  walk_end progress
  expect_objects progress shown $TEXT 正在安装，请耐心等待... $BUTTON 最小化
  if objects hidden | grep -qxF "$GROUP|"; then pass "progress: the other pages hidden"; else fail "progress: the other pages hidden"; fi
  if objects shown | grep -q "^$PROGRESS|"; then pass "progress: the bar"; else fail "progress: the bar"; fi
  walk finish "$INSTALLER" main 立即使用
  expect_objects finish shown $BUTTON 立即使用 $BUTTON 关闭 $TEXT 安装完成 $TEXT 扫一扫下载手机Quillon
  expect_objects finish hidden $TEXT 正在安装，请耐心等待... $BUTTON 立即安装
  # The license box lies on the hidden options page: a reader cannot tick it.
  if grep -qx "inert 同意Norwick软件许可协议" "$REPORT"; then pass "finish: the hidden license box ignores its default action"
  else fail "finish: the hidden license box ignores its default action" "$(cat "$REPORT")"; fi
  # Start the application: the uninstaller then asks about it.
  click 299 319
  wait_for 300 ended "$PID" || fail "installer ended"
fi

# -- the uninstaller it deployed
echo "-- uninstaller"
if open_program "$UNINSTALLER" 'C:\Program Files (x86)\Tarrow\Uninstall.exe'; then
  walk confirm "$UNINSTALLER" main 立即卸载 立即卸载
  expect_objects confirm shown $BUTTON 立即卸载 $BUTTON 暂不卸载 $TEXT 您是否要卸载Tarrow？ \
    $TEXT 卸载前请确认工作台并未运行 $BUTTON 关闭 $BUTTON 最小化
  expect_objects confirm hidden $TEXT 卸载完成 $TEXT 卸载失败，请重试
  if grep -qx "hit 立即卸载" "$REPORT"; then pass "confirm: hit test at the uninstall button"; else fail "confirm: hit test at the uninstall button"; fi
  click 228 316
  if wait_for 300 find_box "$UNINSTALLER"; then
    walk "running box" "$UNINSTALLER" box 是
    expect_objects "running box" shown $BUTTON 是 $BUTTON 否 $BUTTON 关闭 \
      $TEXT 您有Tarrow正在运行，请问是否关闭Tarrow立即进行卸载？
    expect_objects "running box" hidden $BUTTON 确定
    # The progress page lasts two seconds: the walk waits for it already.
    walk_start "$UNINSTALLER" main 正在卸载中，请耐心等待... - shown
    boxclick 291 141
    walk_end "uninstall progress"
    expect_objects "uninstall progress" shown $TEXT 正在卸载中，请耐心等待... $BUTTON 最小化
    if objects hidden | grep -qxF "$GROUP|"; then pass "uninstall progress: the other pages hidden"
    else fail "uninstall progress: the other pages hidden"; fi
  else fail "running box shown"; fi
  walk "uninstall finish" "$UNINSTALLER" main 卸载完成
  expect_objects "uninstall finish" shown $TEXT 卸载完成 $BUTTON 关闭
  expect_objects "uninstall finish" hidden $BUTTON 立即卸载 $TEXT 正在卸载中，请耐心等待...
  find_main "$UNINSTALLER" && click 300 319
  wait_for 300 ended "$PID" || fail "uninstaller ended"
fi

# -- a damaged package: the failure page
echo "-- failure page"
mkdir -p "$C/e2e"
damaged_copy "$OUTDIR/TarrowSetup.exe" "$C/e2e/Damaged.exe"
if open_program "$INSTALLER" 'C:\e2e\Damaged.exe'; then
  walk_start "$INSTALLER" main 安装失败
  click 58 360 && click 299 303
  walk_end failure
  expect_objects failure shown $TEXT 安装失败 $BUTTON 退出重试 $BUTTON 关闭
  expect_objects failure hidden $BUTTON 立即安装 $TEXT 正在安装，请耐心等待...
  find_main "$INSTALLER" && click 549 38
  wait_for 300 ended "$PID" || fail "damaged installer closed"
fi

# -- the installer at 200 per cent: every place relative to the root and
# every size twice the 100 per cent one
echo "-- installer at 200 per cent"
"$WINE64" reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d 192 /f >/dev/null 2>&1
if open_program "$INSTALLER" "$OUTDIR/TarrowSetup.exe"; then
  walk "options 200%" "$INSTALLER" main 立即安装 立即安装
  if grep -qx "hit 立即安装" "$REPORT"; then pass "options 200%: hit test at the install button"; else fail "options 200%: hit test at the install button"; fi
  button200=$(location $BUTTON 立即安装) root200=$(root_location)
  set -- ${button100:-0 0 0 0} ${root100:-0 0 0 0}
  want="$((($1 - $5) * 2)) $((($2 - $6) * 2)) $(($3 * 2)) $(($4 * 2))"
  set -- ${button200:-0 0 0 0} ${root200:-0 0 0 0}
  got="$(($1 - $5)) $(($2 - $6)) $3 $4"
  if [ -n "${button100:-}" ] && [ "$got" = "$want" ]; then pass "200%: install button at twice its place and size"
  else fail "200%: install button at twice its place and size" "100%: $button100 (root $root100); 200%: $button200 (root $root200)"; fi
  find_main "$INSTALLER" && click $((549 * 2)) $((38 * 2))
  wait_for 300 ended "$PID" || fail "installer at 200% closed"
fi

summary
