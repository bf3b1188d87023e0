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
  wineserver -p
  "$WINE64" wineboot --init >/dev/null 2>&1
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
# would re-quote arguments with blanks); prints the exit code.
run_line() {
  printf '@%s\r\n@exit %%ERRORLEVEL%%\r\n' "$1" > "$C/e2e-run.bat"
  "$WINE64" cmd /c 'C:\e2e-run.bat' >/dev/null 2>&1
  echo $?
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
