#!/usr/bin/env bash
# Silent-install benchmark (on demand, not part of the tests): the ~300 MB
# payload of bench/extract.sh (SHAPE=small: the many-small-files one, SHAPE=few:
# a few large files) packed behind the real installer twice, as version A and
# version B, with the real uninstaller as its root item; then, under wine64
# against native `7z x` of B's archive, alternating, RUNS times each after one
# untimed round: a fresh install of B into an empty folder, a repair (B over
# an intact B), an upgrade (B over an intact A) and B's silent uninstall, with
# one decoder and with one per processor (TARROW_DECODERS). Prints medians
# and best runs of the programs' own time (peakrun's, from creation to exit)
# side by side with their ratios to `7z x`, the installer's peak working set
# and the load average before and after. After every run the folder must hold
# exactly B (byte for byte), nothing of A. Runs on a virtual display when
# there is none, so that Wine's desktop stays up as in a session.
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
UNINSTALLER=$OUT/win64/Uninstall.exe
[ -x "$MK" ] && [ -f "$INSTALLER" ] && [ -f "$UNINSTALLER" ] || { echo "run ./build.sh first ($INSTALLER)" >&2; exit 1; }
OLD=10.01.06N NEW=10.01.07N

rm -rf "$WORK" && mkdir -p "$WORK"
echo "== generating payload in $WORK"
make_payload "$WORK"
cp "$UNINSTALLER" "$WORK/root/Uninstall.exe"
mkdir -p "$WORK/files/configurations"
# pack VERSION SETUP: the payload as VERSION behind the installer, its
# Corvo.ini naming it as the application's does.
pack() {
  printf '<staticconfigs><item id="ZKVersionString">%s</item></staticconfigs>\n' "$1" \
    > "$WORK/files/configurations/staticconfig.xml"
  printf '[Common]\r\nVersion=%s\r\n' "$1" > "$WORK/root/Corvo.ini"
  "$MK" --stub "$INSTALLER" --files "$WORK/files" --root-files "$WORK/root" --out "$2"
}
echo "== packing"
pack "$OLD" "$WORK/setup-old.exe"
pack "$NEW" "$WORK/setup.exe"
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

# peak NAME EXE ARGS...: one run of EXE under peakrun, its own time and peak
# working set appended to the arrays ours_NAME and peaks_NAME.
peak() {
  local name=$1 res
  shift
  sync
  # Into a file, not a pipe: a process the program starts (Wine's desktop
  # process) inherits the output and would hold a pipe open after it ends.
  /usr/lib/wine/wine64 "$WORK/peakrun.exe" "$@" >"$WORK/peakrun.out" 2>&1 </dev/null
  res=$(tr -d '\r' <"$WORK/peakrun.out" | grep '^wall_ms=')
  # A failed run would pass for a fast one.
  case "$res" in
    *" exit=0 "*) ;;
    *) echo "run ${r:-0} ($name): $res" >&2; exit 1 ;;
  esac
  # The program's own time, from its creation to its exit: the wrapper's
  # start (a second Wine process) is no part of an install.
  eval "ours_$name+=(\"$(echo "$res" | sed 's/^wall_ms=\([0-9]*\).*/\1/')\")"
  eval "peaks_$name+=(\"$(echo "$res" | sed 's/.*peak_working_set_mb=\([0-9.]*\).*/\1/')\")"
}

# install NAME DECODERS SETUP: one silent install with DECODERS decoders (""
# for one per processor); the folder must then hold exactly version B.
install() {
  TARROW_DECODERS=$2 peak "$1" "$(winpath "$3")" /S '/D=C:\bench\Tarrow'
  [ "$3" = "$WORK/setup.exe" ] || return 0
  [ "$(ls "$TARGET" | tr '\n' ' ')" = "$NEW Corvo.ini Uninstall.exe " ] &&
    diff -r "$WORK/files" "$TARGET/$NEW" >/dev/null && cmp -s "$WORK/root/Uninstall.exe" "$TARGET/Uninstall.exe" ||
    { echo "run $r ($1): installed tree differs from version B: $(ls "$TARGET" | tr '\n' ' ')" >&2; exit 1; }
}

# uninstall: B's silent uninstall; it leaves at most its own self-deletion.
uninstall() {
  peak uninst "$(winpath "$TARGET/Uninstall.exe")" /S
  [ ! -e "$TARGET/$NEW" ] || { echo "run $r: the uninstall left $TARGET/$NEW" >&2; exit 1; }
  rm -rf "$TARGET"
}

# A session's desktop lives as long as the session: a program kept open
# holds it, or every install would start it again (and wait for it).
/usr/lib/wine/wine64 notepad >/dev/null 2>&1 </dev/null &
# One untimed round first: the desktop process, the page cache and the
# prefix are warm for both sides from the first timed run on.
rm -rf "$WORK/native" "$TARGET"
7z x -y -bso0 -bsp0 "$WORK/package.7z" -o"$WORK/native/stage" >/dev/null
/usr/lib/wine/wine64 "$WORK/setup-old.exe" /S '/D=C:\bench\Tarrow' >/dev/null 2>&1 </dev/null || true
/usr/lib/wine/wine64 "$WORK/setup.exe" /S '/D=C:\bench\Tarrow' >/dev/null 2>&1 </dev/null || true

load_before=$(cut -d' ' -f1-3 /proc/loadavg)
echo "load average before: $load_before (processors: $(nproc))"
natives=()
for d in 1 N; do
  for k in fresh repair upgrade; do eval "ours_$k$d=() peaks_$k$d=()"; done
done
ours_uninst=() peaks_uninst=()
for r in $(seq 1 "$RUNS"); do
  rm -rf "$WORK/native"
  sync
  t0=$(now)
  7z x -y -bso0 -bsp0 "$WORK/package.7z" -o"$WORK/native/stage" >/dev/null
  t1=$(now)
  natives+=("$(ms "$t0" "$t1")")

  # One decoder ("1") and one per processor ("").
  for d in 1 N; do
    dec=$d
    [ "$d" = N ] && dec=""
    rm -rf "$TARGET"
    install "fresh$d" "$dec" "$WORK/setup.exe"
    install "repair$d" "$dec" "$WORK/setup.exe"
    rm -rf "$TARGET"
    install "old$d" "$dec" "$WORK/setup-old.exe"
    install "upgrade$d" "$dec" "$WORK/setup.exe"
  done
  uninstall
  echo "run $r: native_ms=${natives[-1]}" \
    "one decoder: fresh=${ours_fresh1[-1]} repair=${ours_repair1[-1]} upgrade=${ours_upgrade1[-1]}" \
    "all: fresh=${ours_freshN[-1]} repair=${ours_repairN[-1]} upgrade=${ours_upgradeN[-1]}" \
    "uninstall=${ours_uninst[-1]}"
done
load_after=$(cut -d' ' -f1-3 /proc/loadavg)
best() { printf '%s\n' "$@" | sort -n | head -1; }
maxof() { printf '%s\n' "$@" | sort -n | tail -1; }
n=$(median "${natives[@]}") nb=$(best "${natives[@]}")
# cell NAME: "median ratio" of a column against 7z x.
cell() {
  local m
  eval "m=\$(median \"\${ours_$1[@]}\")"
  awk -v m="$m" -v n="$n" 'BEGIN { printf " | %7d %5.2f", m, m / n }'
}
printf '\n7z x of B: median_ms=%d best_ms=%d\n' "$n" "$nb"
printf '%-13s | %13s | %13s | %13s | %8s\n' "decoders" "fresh" "repair" "upgrade" "peak_mb"
for d in 1 N; do
  label="one"
  [ "$d" = N ] && label="all ($(nproc))"
  eval "p=\$(maxof \"\${peaks_fresh$d[@]}\" \"\${peaks_repair$d[@]}\" \"\${peaks_upgrade$d[@]}\")"
  printf '%-13s%s%s%s | %8s\n' "$label" "$(cell "fresh$d")" "$(cell "repair$d")" "$(cell "upgrade$d")" "$p"
done
printf 'uninstall%s  (median ms, ratio to 7z x)\n' "$(cell uninst)"
printf 'best runs: 7z x %d, all decoders fresh %d repair %d upgrade %d\n' "$nb" \
  "$(best "${ours_freshN[@]}")" "$(best "${ours_repairN[@]}")" "$(best "${ours_upgradeN[@]}")"
echo "load average before: $load_before after: $load_after"
wineserver -k 2>/dev/null || true
