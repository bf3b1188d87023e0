# Shared by the end-to-end scripts: a fresh Wine prefix of their own, checks
# with a pass/fail tally, and small readers for the registry and the log.
# Sourced, not run.
WINE64=/usr/lib/wine/wine64
PASSED=0
FAILED=0

# A fresh prefix, so nothing another test left behind counts, and nothing we
# leave reaches the others.
e2e_prefix() {
  export WINEDEBUG=-all WINEDLLOVERRIDES=winemenubuilder.exe=d
  export WINEPREFIX
  WINEPREFIX=$(mktemp -d /tmp/tarrow-e2e.XXXXXX)
  trap 'wineserver -k 2>/dev/null; [ -n "${E2E_KEEP:-}" ] || rm -rf "$WINEPREFIX"' EXIT
  "$(dirname "${BASH_SOURCE[0]}")/../../tools/wine-test-prefix.sh"
  C=$WINEPREFIX/drive_c
  LOG=$C/users/Public/Documents/TarrowData/installlog.log
}

pass() { PASSED=$((PASSED + 1)); printf 'ok    %s\n' "$1"; }
fail() { FAILED=$((FAILED + 1)); printf 'FAIL  %s\n' "$1"; [ -n "${2:-}" ] && printf '%s\n' "$2" | sed 's/^/      /'; return 0; }
check() { # description command...
  local what=$1; shift
  if "$@"; then pass "$what"; else fail "$what"; fi
}
summary() {
  printf '%d passed, %d failed\n' "$PASSED" "$FAILED"
  [ "$FAILED" -eq 0 ]
}

is_file() { [ -f "$1" ]; }
is_dir() { [ -d "$1" ]; }
absent() { [ ! -e "$1" ]; }
same() { [ "$1" = "$2" ] || { printf '      got "%s", want "%s"\n' "$1" "$2"; false; }; }

# Runs one command line exactly as written, through a batch file (wine64
# would re-quote arguments with blanks); prints the exit code, whole: the
# codes of setup programs (1602, 1618, 3010) do not fit a Unix exit status.
run_line() {
  line_bat run "$1"
  "$WINE64" cmd /c 'C:\e2e-run.bat' >/dev/null 2>&1
  line_code run
}
# The batch file C:\e2e-NAME.bat that runs LINE and keeps its exit code; for
# a program started in the background: "$WINE64" cmd /c 'C:\e2e-NAME.bat' &
line_bat() { # name line
  rm -f "$C/e2e-$1.rc"
  # The redirection first: "echo 1>file" would redirect handle 1.
  printf '@%s\r\n@>C:\\e2e-%s.rc echo %%ERRORLEVEL%%\r\n' "$2" "$1" > "$C/e2e-$1.bat"
}
line_code() { # name: the exit code the batch kept, or "none"
  if [ -f "$C/e2e-$1.rc" ]; then tr -d '\r\n ' < "$C/e2e-$1.rc"; else echo none; fi
}

# The data of one value in the 32-bit view ("" for the default value);
# nothing and status 1 when it is missing.
reg_value() { # key name
  local out
  if [ -z "$2" ]; then out=$("$WINE64" reg query "$1" /ve /reg:32 2>/dev/null)
  else out=$("$WINE64" reg query "$1" /v "$2" /reg:32 2>/dev/null); fi || return 1
  printf '%s\n' "$out" | tr -d '\r' | sed -n 's/^    .*    REG_[A-Z_]*    \{0,1\}//p' | head -n1
}
reg_exists() { "$WINE64" reg query "$1" /reg:32 >/dev/null 2>&1; }

log_size() { stat -c %s "$LOG" 2>/dev/null || echo 0; }
# The log from byte $1 on, as UTF-8.
log_since() { tail -c +"$(($1 + 1))" "$LOG" 2>/dev/null | iconv -f GBK -t UTF-8; }

# Files of drive C: with their sizes (folders without), and the registry as
# the server saves it: one line per key and per value, prefixed with its key,
# without the modification times. Of the machine hive only Software, plus the
# pending renames of Session Manager: Wine rewrites its device keys under
# System on every server start. The server is stopped so that it writes its
# hives.
snapshot() { # name
  SNAP=$WINEPREFIX/snap
  mkdir -p "$SNAP"
  wineserver -k 2>/dev/null
  wineserver -w
  (cd "$C" && find . -mindepth 1 \( -type d -printf 'd %P\n' \) -o -printf 'f %s %P\n') |
    LC_ALL=C sort > "$SNAP/$1.files"
  {
    awk '/^\[/ { key = $0; sub(/\] [0-9]+$/, "]", key)
                 keep = key ~ /^\[Software\\\\/ || key ~ /^\[System\\\\CurrentControlSet\\\\Control\\\\Session Manager/
                 if (keep) print "R " key; next }
         keep && !/^#time=/ && !/^$/ { print "R " key " " $0 }' "$WINEPREFIX/system.reg"
    awk '/^\[/ { key = $0; sub(/\] [0-9]+$/, "]", key); print "U " key; next }
         !/^#time=/ && !/^#arch=/ && !/^;;/ && !/^WINE REGISTRY/ && !/^$/ { print "U " key " " $0 }' \
      "$WINEPREFIX/user.reg"
  } | LC_ALL=C sort > "$SNAP/$1.reg"
  wineserver -p
}

# Checks that two snapshots differ only in the lines the caller's ALLOWED
# array matches (extended regexes against whole diff lines, "+ " added,
# "- " removed).
compare() { # kind(files|reg) [before] [after]
  local left=() line ok pattern before=${2:-before} after=${3:-after}
  while IFS= read -r line; do
    ok=
    for pattern in "${ALLOWED[@]}"; do
      [[ $line =~ $pattern ]] && { ok=1; break; }
    done
    [ -z "$ok" ] && left+=("$line")
  done < <(diff "$SNAP/$before.$1" "$SNAP/$after.$1" | sed -n 's/^< /- /p; s/^> /+ /p')
  if ((${#left[@]})); then fail "$1: only the listed differences ($after)" "$(printf '%s\n' "${left[@]}")"
  else pass "$1: only the listed differences ($after)"; fi
}

# A copy of a packaged installer with one byte flipped in the middle of the
# 7z archive behind the package's nine-byte header.
damaged_copy() { # setup.exe copy
  local pe pkg size at byte
  u32() { od -An -tu4 -j "$2" -N4 "$1" | tr -d ' '; }
  pe=$(u32 "$1" 60)
  pkg=$(u32 "$1" $((pe + 8)))
  size=$(stat -c %s "$1")
  at=$((pkg + 9 + (size - pkg - 9) / 2))
  cp "$1" "$2"
  byte=$(od -An -tu1 -j "$at" -N1 "$1" | tr -d ' ')
  printf "$(printf '\\%03o' $((byte ^ 0xFF)))" | dd of="$2" bs=1 seek="$at" conv=notrunc status=none
}

# A patch made of a packaged installer: its whole archive behind a list that
# takes nothing from the base BASE, a version the tests never install.
patch_copy() { # setup.exe copy base
  local pe pkg list
  u32() { od -An -tu4 -j "$2" -N4 "$1" | tr -d ' '; }
  le32() { printf "$(printf '\\%03o\\%03o\\%03o\\%03o' $(($1 & 255)) $(($1 >> 8 & 255)) $(($1 >> 16 & 255)) $(($1 >> 24 & 255)))"; }
  pe=$(u32 "$1" 60)
  pkg=$(u32 "$1" $((pe + 8)))
  list="base $3
"
  {
    head -c "$pkg" "$1"
    printf 'Pch.'
    dd if="$1" bs=1 skip=$((pkg + 4)) count=5 status=none
    le32 ${#list}
    printf '%s' "$list"
    tail -c +$((pkg + 10)) "$1"
  } > "$2"
}

# The first visible window with the title (other than $2) becomes WID, at
# X,Y on the screen.
find_window() { # title-regex [not-this-wid]
  local w geometry
  for w in $(xdotool search --onlyvisible --name "$1" 2>/dev/null); do
    [ "$w" = "${2:-}" ] && continue
    # A window going away between the search and this question is none.
    geometry=$(xdotool getwindowgeometry --shell "$w" 2>/dev/null) || continue
    case $geometry in *X=*Y=*) ;; *) continue ;; esac
    WID=$w
    eval "$geometry"
    return 0
  done
  return 1
}

# Polls a condition up to $1 tenths of a second (generous: the machine may
# be busy; a condition met returns at once).
wait_for() { # tenths command...
  local n=$1; shift
  for _ in $(seq "$n"); do "$@" && return 0; sleep 0.1; done
  return 1
}
# A program started here has ended (a zombie until reaped counts as ended).
ended() { case "$(ps -o stat= -p "$1" 2>/dev/null)" in "" | Z*) true ;; *) false ;; esac; }
# Without a window manager clicks and keys go to the window under the
# pointer, and a window Wine hides (the opening animation's, a closed box)
# stays on the screen for a while: every action first waits until the window
# it is meant for is the one under the pointer.
under() { [ "$(xdotool getmouselocation --shell 2>/dev/null | sed -n 's/^WINDOW=//p')" = "$1" ]; }
# xdotool's --sync waits until the pointer has moved, which it never does
# when it is there already: fifteen seconds, then it gives up.
move_to() { # screen-x screen-y
  local X Y SCREEN WINDOW
  eval "$(xdotool getmouselocation --shell 2>/dev/null)"
  [ "${X:-}" = "$1" ] && [ "${Y:-}" = "$2" ] && return 0
  xdotool mousemove --sync "$1" "$2"
}
point() { # wid screen-x screen-y
  move_to "$2" "$3"
  wait_for 300 under "$1"
}
