#!/usr/bin/env bash
# UI benchmark (on demand, not part of the tests): bench/skinuibench.cpp's
# repaint costs, the progress page's CPU load and its time to the first
# image, at 100 and 200 per cent (the prefix's LogPixels, 96 then 192),
# inside Xvfb in a Wine prefix made once under BENCH_DIR; then bench/launch.sh,
# the real installer's start to its window on the screen, timed from outside.
#   bench/ui.sh      (after ./build.sh; TARROW_BUILD_DIR as for build.sh; SECS=5 RUNS=7)
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$PWD
if [ -z "${TARROW_UI_BENCH_XVFB:-}" ]; then
  # Wine's desktop comes up with the prefix: the display must exist first.
  TARROW_UI_BENCH_XVFB=1 exec xvfb-run -a -s '-screen 0 1280x1024x24' "$0" "$@"
fi
BUILD=${TARROW_BUILD_DIR:-$ROOT/build}
OUT=${TARROW_BUILD_DIR:+$BUILD/out}
OUT=${OUT:-$ROOT/out}
EXE=$OUT/win64/tests/skinuibench.exe
WORK=${BENCH_DIR:-/tmp/tarrow-ui-bench}
SECS=${SECS:-5}
RUNS=${RUNS:-7}
[ -f "$EXE" ] || { echo "run ./build.sh first ($EXE)" >&2; exit 1; }

export WINEDEBUG=-all WINEDLLOVERRIDES=winemenubuilder.exe=d
export WINEPREFIX=${TARROW_WINEPREFIX:-$WORK/wineprefix}
WINE64=/usr/lib/wine/wine64
mkdir -p "$WORK"
if [ ! -f "$WINEPREFIX/system.reg" ]; then
  echo "== making the prefix $WINEPREFIX"
  "$WINE64" wineboot --init >/dev/null 2>&1 || true
  "$ROOT/tools/wine-prefix-setup.sh" >/dev/null 2>&1 || true
fi
trap 'wineserver -k 2>/dev/null || true' EXIT
run() { "$ROOT/tools/wine-run.sh" "$EXE" "$@" | tr -d '\r'; }

echo "load average before: $(cut -d' ' -f1-3 /proc/loadavg) (processors: $(nproc))"
echo "== repaint cost (DPI override 100 and 200)"
run repaint
for logpixels in 96 192; do
  # A new process reads the factor from here; the server keeps it in memory.
  "$WINE64" reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$logpixels" /f >/dev/null 2>&1
  echo "== LogPixels $logpixels"
  run page "secs=$SECS"
  run startup "runs=$RUNS"
  run phases
done
"$WINE64" reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d 96 /f >/dev/null 2>&1
echo "load average after: $(cut -d' ' -f1-3 /proc/loadavg)"
echo "== the real installer's start to its window on the screen (bench/launch.sh)"
env -u WINEPREFIX BENCH_DIR="$WORK/launch" "$ROOT/bench/launch.sh"
