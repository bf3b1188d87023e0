#!/usr/bin/env bash
# Silent-install benchmark (on demand, not part of the tests): the ~300 MB
# payload of bench/extract.sh (SHAPE=small: the many-small-files one) packed
# behind the real installer, then `setup.exe /S /D=C:\bench\Tarrow` under
# wine64 against native `7z x` of the same archive, alternating, RUNS times
# each after one untimed round: a fresh install into an empty folder and an
# overwrite install of the same version over the intact one, each with one
# decoder and with one per processor (TARROW_DECODERS); medians and best runs
# of the installer's own time (peakrun's, from its creation to its exit)
# side by side, their ratios, the installer's peak working set and the load
# average before and after. Runs on a virtual
# display when there is none, so that Wine's desktop stays up as in a session.
#   bench/install.sh            (after ./build.sh; TARROW_BUILD_DIR as for build.sh; RUNS=3, SHAPE)
set -euo pipefail
# A user's session has a desktop: without a display every Wine GUI process
# would start (and lose) the desktop process inside the measured region.
if [ -z "${DISPLAY:-}" ] && command -v xvfb-run >/dev/null; then
  exec xvfb-run -a -s '-screen 0 1024x768x24' "$0" "$@"
fi
cd "$(dirname "$0")/.."
ROOT=$PWD
BUILD=${TARROW_BUILD_DIR:-$ROOT/build}
OUT=${TARROW_BUILD_DIR:+$BUILD/out}
OUT=${OUT:-$ROOT/out}
INSTALLER=$OUT/win64/installer.exe
MK=$ROOT/out/host/mkpackage
WORK=${BENCH_DIR:-/tmp/tarrow-install-bench}
RUNS=${RUNS:-3}
. bench/payload.sh
[ -x "$MK" ] && [ -f "$INSTALLER" ] || { echo "run ./build.sh first ($INSTALLER)" >&2; exit 1; }

rm -rf "$WORK" && mkdir -p "$WORK"
echo "== generating payload in $WORK"
make_payload "$WORK"
mkdir -p "$WORK/files/configurations"
printf '<staticconfigs><item id="ZKVersionString">10.01.07C</item></staticconfigs>\n' \
  > "$WORK/files/configurations/staticconfig.xml"
echo "== packing"
"$MK" --stub "$INSTALLER" --files "$WORK/files" --root-files "$WORK/root" --out "$WORK/setup.exe"
echo "setup_bytes=$(stat -c %s "$WORK/setup.exe") $(payload_stats "$WORK")"
archive_of "$WORK/setup.exe" "$WORK/package.7z"

x86_64-w64-mingw32-g++-posix -O2 -std=c++17 -municode bench/peakrun.cpp -o "$WORK/peakrun.exe" \
  -static -lpsapi
# The wineserver stays up for the whole run, as a user's session has it.
export WINEPREFIX=${TARROW_WINEPREFIX:-$WORK/wineprefix}
mkdir -p "$WINEPREFIX"
wineserver -p
init_prefix "$WORK"
TARGET=$WINEPREFIX/drive_c/bench/Tarrow

# install NAME DECODERS: one silent install with DECODERS decoders ("" for one
# per processor), timed into the arrays ours_NAME and peaks_NAME.
install() {
  local t0 t1 res
  sync
  t0=$(now)
  # Into a file, not a pipe: a process the installer starts (Wine's desktop
  # process) inherits the output and would hold a pipe open after it ends.
  TARROW_DECODERS=$2 /usr/lib/wine/wine64 "$WORK/peakrun.exe" "$(winpath "$WORK/setup.exe")" /S \
    '/D=C:\bench\Tarrow' >"$WORK/peakrun.out" 2>&1 </dev/null
  t1=$(now)
  res=$(tr -d '\r' <"$WORK/peakrun.out" | grep '^wall_ms=')
  # The installer's own time, from its creation to its exit: the wrapper's
  # start (a second Wine process) is no part of an install.
  eval "ours_$1+=(\"$(echo "$res" | sed 's/^wall_ms=\([0-9]*\).*/\1/')\")"
  eval "wrapped_$1+=(\"$(ms "$t0" "$t1")\")"
  eval "peaks_$1+=(\"$(echo "$res" | sed 's/.*peak_working_set_mb=\([0-9.]*\).*/\1/')\")"
  # The install must be the payload: files in the version folder, root items in the root.
  diff -r "$WORK/files" "$TARGET/10.01.07C" >/dev/null &&
    cmp -s "$WORK/root/Uninstall.exe" "$TARGET/Uninstall.exe" ||
    { echo "run $r ($1): installed tree differs from the payload ($res)" >&2; exit 1; }
}

# A session's desktop lives as long as the session: a program kept open
# holds it, or every install would start it again (and wait for it).
/usr/lib/wine/wine64 notepad >/dev/null 2>&1 </dev/null &
# One untimed round first: the desktop process, the page cache and the
# prefix are warm for both sides from the first timed run on.
rm -rf "$WORK/native" "$TARGET"
7z x -y -bso0 -bsp0 "$WORK/package.7z" -o"$WORK/native/stage" >/dev/null
/usr/lib/wine/wine64 "$WORK/setup.exe" /S '/D=C:\bench\Tarrow' >/dev/null 2>&1 </dev/null || true

load_before=$(cut -d' ' -f1-3 /proc/loadavg)
echo "load average before: $load_before (processors: $(nproc))"
# One decoder ("1") and one per processor (""), each fresh then overwrite.
natives=() wrapped_freshN=() ours_fresh1=() ours_over1=() ours_freshN=() ours_overN=()
peaks_fresh1=() peaks_over1=() peaks_freshN=() peaks_overN=()
for r in $(seq 1 "$RUNS"); do
  rm -rf "$WORK/native"
  sync
  t0=$(now)
  7z x -y -bso0 -bsp0 "$WORK/package.7z" -o"$WORK/native/stage" >/dev/null
  t1=$(now)
  natives+=("$(ms "$t0" "$t1")")

  rm -rf "$TARGET"
  install fresh1 1
  install over1 1
  rm -rf "$TARGET"
  install freshN ""
  install overN ""
  echo "run $r: native_ms=${natives[-1]}" \
    "one decoder: fresh_ms=${ours_fresh1[-1]} overwrite_ms=${ours_over1[-1]}" \
    "all decoders: fresh_ms=${ours_freshN[-1]} overwrite_ms=${ours_overN[-1]}"
done
load_after=$(cut -d' ' -f1-3 /proc/loadavg)
best() { printf '%s\n' "$@" | sort -n | head -1; }
maxof() { printf '%s\n' "$@" | sort -n | tail -1; }
n=$(median "${natives[@]}") nb=$(best "${natives[@]}")
# row LABEL FRESH... : median and best with their ratios against 7z x.
row() {
  local label=$1 f o p fb ob
  eval "f=\$(median \"\${ours_fresh$2[@]}\") o=\$(median \"\${ours_over$2[@]}\")"
  eval "fb=\$(best \"\${ours_fresh$2[@]}\") ob=\$(best \"\${ours_over$2[@]}\")"
  eval "p=\$(maxof \"\${peaks_fresh$2[@]}\" \"\${peaks_over$2[@]}\")"
  awk -v l="$label" -v n="$n" -v nb="$nb" -v f="$f" -v o="$o" -v fb="$fb" -v ob="$ob" -v p="$p" 'BEGIN {
    printf "%-13s | %8d %8d | %5.2f %5.2f | %8d %8d | %5.2f %5.2f | %8s\n", l, f, o, f/n, o/n, fb, ob, fb/nb, ob/nb, p }'
}
printf '\n7z x: median_ms=%d best_ms=%d\n' "$n" "$nb"
printf '%-13s | %8s %8s | %5s %5s | %8s %8s | %5s %5s | %8s\n' "" "median" "" "ratio" "" "best" "" "ratio" "" "peak"
printf '%-13s | %8s %8s | %5s %5s | %8s %8s | %5s %5s | %8s\n' "decoders" "fresh" "over" "fresh" "over" \
  "fresh" "over" "fresh" "over" "ws_mb"
row "one" 1
row "all ($(nproc))" N
echo "fresh, all decoders, timed around the wrapper too: median_ms=$(median "${wrapped_freshN[@]}")"
echo "load average before: $load_before after: $load_after"
wineserver -k 2>/dev/null || true
