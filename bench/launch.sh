#!/usr/bin/env bash
# Launch benchmark (on demand, not part of the tests): the real installer with
# the demo package (out/win64/TarrowSetup.exe) against bench/plainwindow.exe,
# a plain layered window of the same size, both started the same way
# (`wine64 PROGRAM` into one Wine prefix whose server and desktop stay up) and
# timed from outside the process: from the start to the X server's map of the
# program's first window (bench/mapwatch.c, watching the root window). At 100
# and 200 per cent (the prefix's LogPixels, 96 then 192), RUNS runs of each,
# alternating, after one untimed pair; medians and best runs, the difference
# and the installer's own phases (TARROW_PHASE_LOG), load average printed.
#   bench/launch.sh     (after ./build.sh; TARROW_BUILD_DIR as for build.sh; RUNS=7)
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$PWD
if [ -z "${DISPLAY:-}" ] || ! xdpyinfo >/dev/null 2>&1; then
  # Wine's desktop comes up with the prefix: the display must exist first.
  exec xvfb-run -a -s '-screen 0 1280x1024x24' "$0" "$@"
fi
BUILD=${TARROW_BUILD_DIR:-$ROOT/build}
OUT=${TARROW_BUILD_DIR:+$BUILD/out}
OUT=${OUT:-$ROOT/out}
SETUP=$OUT/win64/TarrowSetup.exe
PLAIN=$OUT/win64/tests/plainwindow.exe
WORK=${BENCH_DIR:-/tmp/tarrow-launch-bench}
RUNS=${RUNS:-7}
WINE64=/usr/lib/wine/wine64
[ -f "$SETUP" ] && [ -f "$PLAIN" ] || { echo "run ./build.sh first ($SETUP, $PLAIN)" >&2; exit 1; }
. bench/payload.sh

mkdir -p "$WORK"
gcc -O2 -Wall "$ROOT/bench/mapwatch.c" -lX11 -o "$WORK/mapwatch"
export WINEPREFIX=${TARROW_WINEPREFIX:-$WORK/wineprefix}
mkdir -p "$WINEPREFIX"
wineserver -p
trap 'wineserver -k 2>/dev/null || true' EXIT
if [ ! -f "$WINEPREFIX/system.reg" ]; then
  echo "== making the prefix $WINEPREFIX"
  "$WINE64" wineboot --init >/dev/null 2>&1 || true
  "$ROOT/tools/wine-prefix-setup.sh" >/dev/null 2>&1 || true
fi
"$WINE64" wineboot --init >/dev/null 2>&1 || true
# A session's desktop lives as long as the session: a program kept open
# holds it, or every start would bring it up again (and wait for it).
"$WINE64" notepad >/dev/null 2>&1 </dev/null &
xdotool search --sync --onlyvisible --class notepad >/dev/null 2>&1 || true
cp "$SETUP" "$WORK/setup.exe"
cp "$PLAIN" "$WORK/plainwindow.exe"
PHASES=$WORK/phases.txt

# one EXE: ms from its start to its first window mapped (the first image the
# user sees: the installer's opening animation starts there) appended to
# `times`, and to the full-sized window (after that animation) to `fulls`.
one() {
  local res
  sleep 0.3  # the last program's end settles in the server
  res=$("$WORK/mapwatch" 300 20000 "$WINE64" "$1" 2>/dev/null) || { echo "no window from $1" >&2; exit 1; }
  # First and last lines without a pipe: under pipefail a reader that stops
  # early can end the whole benchmark (SIGPIPE, exit 141).
  local first=${res%%$'\n'*} last=${res##*$'\n'}
  first=${first#map_ms=} last=${last#map_ms=}
  times+=("${first%%[!0-9]*}")
  fulls+=("${last%%[!0-9]*}")
  sizes+=("${res%%$'\n'*}")
  sizes[-1]=${sizes[-1]##*size=}
}

echo "load average before: $(cut -d' ' -f1-3 /proc/loadavg) (processors: $(nproc))"
for logpixels in 96 192; do
  # A new process reads the factor from here; the server keeps it in memory.
  "$WINE64" reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$logpixels" /f >/dev/null 2>&1
  export TARROW_PHASE_LOG=
  # Untimed: the new factor's fonts and images meet a cold cache once.
  times=() fulls=()
  one "$WORK/plainwindow.exe"
  one "$WORK/setup.exe"
  plain=() real=() realfull=() phases=()
  for r in $(seq 1 "$RUNS"); do
    # Alternate which goes first.
    times=() fulls=() sizes=()
    rm -f "$PHASES"
    if ((r % 2)); then
      one "$WORK/plainwindow.exe"
      plain+=("${times[0]}")
      TARROW_PHASE_LOG=$(winpath "$PHASES") one "$WORK/setup.exe"
      real+=("${times[1]}")
      realfull+=("${fulls[1]}")
      size=${sizes[1]}
    else
      TARROW_PHASE_LOG=$(winpath "$PHASES") one "$WORK/setup.exe"
      real+=("${times[0]}")
      realfull+=("${fulls[0]}")
      size=${sizes[0]}
      one "$WORK/plainwindow.exe"
      plain+=("${times[1]}")
    fi
    line=$(tr -d '\r' <"$PHASES" 2>/dev/null | tr '\n' ' ')
    echo "LogPixels $logpixels run $r: plain_ms=${plain[-1]} installer_ms=${real[-1]} (first window ${size}," \
      "full window after the opening animation ${realfull[-1]})" \
      "| installer's own phases, ms since its creation: ${line:-none}"
    phases+=("$line")
  done
  pm=$(median "${plain[@]}") rm_=$(median "${real[@]}")
  pb=$(printf '%s\n' "${plain[@]}" | sort -n | sed -n 1p) rb=$(printf '%s\n' "${real[@]}" | sort -n | sed -n 1p)
  echo "== LogPixels $logpixels, medians of $RUNS: plain window $pm ms (best $pb), installer $rm_ ms (best $rb)," \
    "beyond the plain window $((rm_ - pm)) ms (best runs $((rb - pb)) ms); full window after the opening" \
    "animation $(median "${realfull[@]}") ms; load average $(cut -d' ' -f1-3 /proc/loadavg)"
  # The phases' medians, name by name.
  printf '%s\n' "${phases[@]}" | awk '{ for (i = 1; i < NF; i += 2) { v[$i] = v[$i] " " $(i + 1); if (!($i in o)) { o[$i] = ++n; k[n] = $i } } }
    END { printf "   installer phases (medians, ms since its creation):"
      for (j = 1; j <= n; ++j) {
        c = split(substr(v[k[j]], 2), a, " ")
        for (x = 2; x <= c; ++x) for (y = x; y > 1 && a[y - 1] + 0 > a[y] + 0; --y) { t = a[y]; a[y] = a[y - 1]; a[y - 1] = t }
        printf " %s %s", k[j], a[int((c + 1) / 2)]
      }
      printf "\n" }'
done
"$WINE64" reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d 96 /f >/dev/null 2>&1
echo "load average after: $(cut -d' ' -f1-3 /proc/loadavg)"
