#!/usr/bin/env bash
# Silent-install benchmark (on demand, not part of the tests): the ~300 MB
# payload of bench/extract.sh packed behind the real installer, then
# `setup.exe /S /D=C:\bench\Tarrow` under wine64 against native `7z x` of the
# same archive, alternating, RUNS times each: medians, their ratio and the
# installer's peak working set.
#   bench/install.sh            (after ./build.sh; TARROW_BUILD_DIR as for build.sh; RUNS=3)
set -euo pipefail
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
init_prefix "$WORK"
TARGET=$WINEPREFIX/drive_c/bench/Tarrow

natives=() ours=() peaks=()
for r in $(seq 1 "$RUNS"); do
  rm -rf "$WORK/native"
  sync
  t0=$(now)
  7z x -y -bso0 -bsp0 "$WORK/package.7z" -o"$WORK/native/stage" >/dev/null
  t1=$(now)
  natives+=("$(ms "$t0" "$t1")")

  rm -rf "$TARGET"
  sync
  t0=$(now)
  res=$(/usr/lib/wine/wine64 "$WORK/peakrun.exe" "$(winpath "$WORK/setup.exe")" /S \
    '/D=C:\bench\Tarrow' | tr -d '\r' | grep '^wall_ms=')
  t1=$(now)
  ours+=("$(ms "$t0" "$t1")")
  peaks+=("$(echo "$res" | sed 's/.*peak_working_set_mb=\([0-9.]*\).*/\1/')")
  # The install must be the payload: files in the version folder, root items in the root.
  diff -r "$WORK/files" "$TARGET/10.01.07C" >/dev/null &&
    cmp -s "$WORK/root/Uninstall.exe" "$TARGET/Uninstall.exe" ||
    { echo "run $r: installed tree differs from the payload ($res)" >&2; exit 1; }
  echo "run $r: native_ms=${natives[-1]} install_ms=${ours[-1]} ($res)"
done
n=$(median "${natives[@]}")
o=$(median "${ours[@]}")
awk -v n="$n" -v o="$o" -v p="$(median "${peaks[@]}")" 'BEGIN {
  printf "median native_ms=%d install_ms=%d ratio install/native=%.2f peak_working_set_mb=%s\n", n, o, o/n, p }'
wineserver -k 2>/dev/null || true
