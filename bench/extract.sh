#!/usr/bin/env bash
# Extraction benchmark (on demand, not part of the tests): a ~300 MB, ~700-file
# payload of compressible and incompressible files, packed with mkpackage, then
# native `7z x` of the same archive against our preload + write-out and our
# direct extraction under wine64.
#   bench/extract.sh            (after ./build.sh; TARROW_BUILD_DIR as for build.sh)
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$PWD
BUILD=${TARROW_BUILD_DIR:-$ROOT/build}
LIB=$BUILD/win64/lib
MK=$ROOT/out/host/mkpackage
WORK=${BENCH_DIR:-/tmp/tarrow-bench}
. bench/payload.sh
[ -x "$MK" ] && [ -f "$LIB/libtarrow_libinstall.a" ] || { echo "run ./build.sh first" >&2; exit 1; }

rm -rf "$WORK" && mkdir -p "$WORK"
echo "== generating payload in $WORK"
make_payload "$WORK"
{ printf 'MZ'; head -c 58 /dev/zero; printf '\100\000\000\000PE\000\000'; head -c 20 /dev/zero; } > "$WORK/stub.exe"

echo "== packing"
t0=$(now)
"$MK" --stub "$WORK/stub.exe" --files "$WORK/files" --root-files "$WORK/root" --out "$WORK/setup.exe"
t1=$(now)
echo "pack_ms=$(ms "$t0" "$t1") setup_bytes=$(stat -c %s "$WORK/setup.exe") $(payload_stats "$WORK")"
archive_of "$WORK/setup.exe" "$WORK/package.7z"

echo "== building the bench program"
build_bench_program bench/extractbench.cpp "$WORK/extractbench.exe"
init_prefix "$WORK"

echo "== native 7z x"
t0=$(now)
7z x -y -bso0 -bsp0 "$WORK/package.7z" -o"$WORK/native/stage" >/dev/null
t1=$(now)
native=$(ms "$t0" "$t1")
echo "native_ms=$native"

run() {
  rm -rf "$WORK/$1"
  local out
  out=$(/usr/lib/wine/wine64 "$WORK/extractbench.exe" "$(winpath "$WORK/setup.exe")" \
    "$(winpath "$WORK/$1/stage")" "$1" | tr -d '\r')
  echo "$out" >&2
  # The result must be the payload: files below the stage, root items beside it.
  diff -r "$WORK/files" "$WORK/$1/stage" >/dev/null &&
    cmp -s "$WORK/root/Uninstall.exe" "$WORK/$1/Uninstall.exe" ||
    { echo "$1: extracted tree differs from the payload" >&2; exit 1; }
  echo "$out" | sed 's/.*total_ms=\([0-9]*\).*/\1/'
}
echo "== ours, preload + write-out"
preload=$(run preload)
echo "== ours, direct"
direct=$(run direct)
awk -v n="$native" -v p="$preload" -v d="$direct" \
  'BEGIN { printf "ratio preload/native=%.2f direct/native=%.2f preload/direct=%.2f\n", p/n, d/n, p/d }'
wineserver -k 2>/dev/null || true
