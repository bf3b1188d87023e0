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
export LC_ALL=C.UTF-8 WINEDEBUG=-all WINEDLLOVERRIDES=winemenubuilder.exe=d
[ -x "$MK" ] && [ -f "$LIB/libtarrow_libinstall.a" ] || { echo "run ./build.sh first" >&2; exit 1; }

rm -rf "$WORK" && mkdir -p "$WORK/files/text" "$WORK/files/logs" "$WORK/files/bin" "$WORK/root"
now() { date +%s.%N; }
ms() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.0f", (b - a) * 1000 }'; }

echo "== generating payload in $WORK"
set +o pipefail  # head ends the generators early on purpose
# 500 small text files (~50 KB), 150 log-like files (~1 MB), 50 random files (2.5 MB).
seq 1 2000 | sed 's/$/ some text of a small configuration or script file/' > "$WORK/line.txt"
for i in $(seq 1 500); do head -c 51200 "$WORK/line.txt" > "$WORK/files/text/t$i.txt"; done
for i in $(seq 1 150); do
  seq $((i * 1000)) $((i * 1000 + 60000)) | sed 's/^/INFO worker request id=/' | head -c 1048576 \
    > "$WORK/files/logs/l$i.log"
done
for i in $(seq 1 50); do head -c 2621440 /dev/urandom > "$WORK/files/bin/r$i.bin"; done
echo "[Common]" > "$WORK/root/Corvo.ini"
head -c 100000 /dev/urandom > "$WORK/root/Uninstall.exe"
rm -f "$WORK/line.txt"
{ printf 'MZ'; head -c 58 /dev/zero; printf '\100\000\000\000PE\000\000'; head -c 20 /dev/zero; } > "$WORK/stub.exe"

set -o pipefail
echo "== packing"
t0=$(now)
"$MK" --stub "$WORK/stub.exe" --files "$WORK/files" --root-files "$WORK/root" --out "$WORK/setup.exe"
t1=$(now)
echo "pack_ms=$(ms "$t0" "$t1") setup_bytes=$(stat -c %s "$WORK/setup.exe") items=$(find "$WORK/files" "$WORK/root" -type f | wc -l) unpacked_bytes=$(du -sb "$WORK/files" "$WORK/root" | awk '{s+=$1} END {print s}')"
P=$(od -An -tu4 -j72 -N4 "$WORK/setup.exe" | tr -d ' ')
tail -c +$((P + 10)) "$WORK/setup.exe" > "$WORK/package.7z"

echo "== building the bench program"
x86_64-w64-mingw32-g++-posix -O2 -std=c++17 -DUNICODE -D_UNICODE -DWIN32_LEAN_AND_MEAN -DNOMINMAX \
  -D_WIN32_WINNT=0x0601 -DZ7_EXTRACT_ONLY -DZ7_NO_CRYPTO -DELPP_THREAD_SAFE -DELPP_NO_DEFAULT_LOG_FILE \
  '-DELPP_DEFAULT_LOGGER="trivial"' -DELPP_NO_CHECK_MACROS -DELPP_DISABLE_DEFAULT_CRASH_HANDLING \
  -DELPP_WINSOCK2 -municode -I"$ROOT/src" -I"$BUILD/win64/elpp" -isystem "$ROOT/build/deps/7zip/CPP" \
  -isystem "$ROOT/build/deps/7zip" -fexec-charset=GBK \
  bench/extractbench.cpp -o "$WORK/extractbench.exe" \
  "$LIB/libtarrow_libinstall.a" "$LIB/libtarrow_common.a" "$LIB/libsevenzip.a" "$LIB/libeasylogging.a" \
  -lws2_32 -loleaut32 -luuid -lole32 -lshlwapi -lshell32 -lpsapi -ladvapi32 -luserenv \
  -static -static-libgcc -static-libstdc++

export WINEPREFIX=${TARROW_WINEPREFIX:-$WORK/wineprefix}
/usr/lib/wine/wine64 wineboot --init >/dev/null 2>&1 || true

echo "== native 7z x"
t0=$(now)
7z x -y -bso0 -bsp0 "$WORK/package.7z" -o"$WORK/native/stage" >/dev/null
t1=$(now)
native=$(ms "$t0" "$t1")
echo "native_ms=$native"

winpath() { printf 'Z:%s' "$1" | tr / '\\'; }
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
