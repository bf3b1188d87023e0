#!/usr/bin/env bash
# Patch benchmark (on demand, not part of the tests): the ~300 MB payload of
# bench/payload.sh as version A, and version B differing from it in about 2 %
# of its bytes (a few files changed, one added, one removed); packed as full
# A, full B and the patch A->B (mkpackage --base). Prints the patch's size
# against the full B installer (goal: at most 5 %), then, under wine64,
# alternating, RUNS times after one untimed round: the silent full upgrade
# A->B and the silent patch A->B, each over a fresh install of A, with native
# `7z x` of B's archive and of the patch's archive as references. Times are
# the programs' own (peakrun's, from creation to exit); after every run the
# folder must hold exactly B, byte for byte. Medians, the patch's ratio to the
# full upgrade (goal: at most 0.5) and the load average before and after.
#   bench/patch.sh            (after ./build.sh; TARROW_BUILD_DIR as for build.sh; RUNS=3, SHAPE)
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
UNINSTALLER=$OUT/win64/Uninstall.exe
MK=$ROOT/out/host/mkpackage
WORK=${BENCH_DIR:-/tmp/tarrow-patch-bench}
RUNS=${RUNS:-3}
. bench/payload.sh
[ -x "$MK" ] && [ -f "$INSTALLER" ] && [ -f "$UNINSTALLER" ] || { echo "run ./build.sh first ($INSTALLER)" >&2; exit 1; }
OLD=10.01.06N NEW=10.01.07N

rm -rf "$WORK" && mkdir -p "$WORK"
echo "== generating payload in $WORK"
make_payload "$WORK"
cp "$UNINSTALLER" "$WORK/root/Uninstall.exe"
mkdir -p "$WORK/files/configurations"
version() {
  printf '<staticconfigs><item id="ZKVersionString">%s</item></staticconfigs>\n' "$1" \
    > "$WORK/files/configurations/staticconfig.xml"
  printf '[Common]\r\nVersion=%s\r\n' "$1" > "$WORK/root/Corvo.ini"
}
echo "== packing A"
version "$OLD"
"$MK" --stub "$INSTALLER" --files "$WORK/files" --root-files "$WORK/root" --out "$WORK/setup-a.exe"
# What ships is the i686 build: its stub and its uninstaller give the sizes a
# vendor sees (the runs below need the x86_64 ones).
SHIP_STUB=$ROOT/out/win32/installer.exe SHIP_UN=$ROOT/out/win32/Uninstall.exe
if [ -f "$SHIP_STUB" ] && [ -f "$SHIP_UN" ]; then
  cp "$SHIP_UN" "$WORK/root/Uninstall.exe"
  "$MK" --stub "$SHIP_STUB" --files "$WORK/files" --root-files "$WORK/root" --out "$WORK/ship-a.exe" 2>/dev/null
  cp "$UNINSTALLER" "$WORK/root/Uninstall.exe"
fi

# B: the payload's files changed in place (A's installer already holds A).
# Random data where a real update has new binaries, edited lines in logs and
# texts; the changed and added bytes are counted.
echo "== making B"
total=$(du -sb "$WORK/files" "$WORK/root" | awk '{ s += $1 } END { print s }')
changed=0
count() { changed=$((changed + $(stat -c %s "$1"))); }
set +o pipefail  # head ends the generators early on purpose
for f in bin/r1.bin; do
  head -c "$(stat -c %s "$WORK/files/$f")" /dev/urandom > "$WORK/files/$f"
  count "$WORK/files/$f"
done
for f in logs/l1.log logs/l2.log logs/l3.log text/t1.txt text/t2.txt text/t3.txt; do
  sed -i '1s/^/v2 /' "$WORK/files/$f"
  count "$WORK/files/$f"
done
head -c 1048576 /dev/urandom > "$WORK/files/bin/added.bin"
count "$WORK/files/bin/added.bin"
set -o pipefail
rm "$WORK/files/text/t500.txt"
version "$NEW"
echo "changed_or_added_bytes=$changed of $total ($(awk -v c="$changed" -v t="$total" 'BEGIN { printf "%.1f", 100 * c / t }') %)"

echo "== packing B and the patch A->B"
"$MK" --stub "$INSTALLER" --files "$WORK/files" --root-files "$WORK/root" --out "$WORK/setup-b.exe"
t0=$(now)
"$MK" --stub "$INSTALLER" --files "$WORK/files" --root-files "$WORK/root" --base "$WORK/setup-a.exe" \
  --out "$WORK/patch.exe"
t1=$(now)
full_bytes=$(stat -c %s "$WORK/setup-b.exe")
patch_bytes=$(stat -c %s "$WORK/patch.exe")
ship=
if [ -f "$WORK/ship-a.exe" ]; then
  cp "$SHIP_UN" "$WORK/root/Uninstall.exe"
  "$MK" --stub "$SHIP_STUB" --files "$WORK/files" --root-files "$WORK/root" --out "$WORK/ship-b.exe" 2>/dev/null
  "$MK" --stub "$SHIP_STUB" --files "$WORK/files" --root-files "$WORK/root" --base "$WORK/ship-a.exe" \
    --out "$WORK/ship-patch.exe" 2>/dev/null
  ship="$(stat -c %s "$WORK/ship-b.exe") $(stat -c %s "$WORK/ship-patch.exe")"
  rm -f "$WORK/ship-a.exe" "$WORK/ship-b.exe" "$WORK/ship-patch.exe"
  cp "$UNINSTALLER" "$WORK/root/Uninstall.exe"
fi
echo "mkpackage --base: $(ms "$t0" "$t1") ms"
archive_of "$WORK/setup-b.exe" "$WORK/full.7z"
# The patch's archive starts behind its base list.
e=$(od -An -tu4 -j60 -N4 "$WORK/patch.exe" | tr -d ' ')
p=$(od -An -tu4 -j$((e + 8)) -N4 "$WORK/patch.exe" | tr -d ' ')
l=$(od -An -tu4 -j$((p + 9)) -N4 "$WORK/patch.exe" | tr -d ' ')
tail -c +$((p + 14 + l)) "$WORK/patch.exe" > "$WORK/patch.7z"

x86_64-w64-mingw32-g++-posix -O2 -std=c++17 -municode bench/peakrun.cpp -o "$WORK/peakrun.exe" \
  -static -lpsapi
export WINEPREFIX=${TARROW_WINEPREFIX:-$WORK/wineprefix}
mkdir -p "$WINEPREFIX"
wineserver -p
init_prefix "$WORK"
TARGET=$WINEPREFIX/drive_c/bench/Tarrow

# run NAME SETUP: one silent install under peakrun, its own time appended to
# the array ms_NAME; a failed run stops the benchmark.
run() {
  local res
  sync
  /usr/lib/wine/wine64 "$WORK/peakrun.exe" "$(winpath "$2")" /S '/D=C:\bench\Tarrow' \
    >"$WORK/peakrun.out" 2>&1 </dev/null
  res=$(tr -d '\r' <"$WORK/peakrun.out" | grep '^wall_ms=')
  case "$res" in
    *" exit=0 "*) ;;
    *) echo "run ${r:-0} ($1): $res" >&2; exit 1 ;;
  esac
  eval "ms_$1+=(\"$(echo "$res" | sed 's/^wall_ms=\([0-9]*\).*/\1/')\")"
}
# fresh_a: an intact A, untimed, in an emptied folder.
fresh_a() {
  rm -rf "$TARGET"
  /usr/lib/wine/wine64 "$WORK/setup-a.exe" /S '/D=C:\bench\Tarrow' >/dev/null 2>&1 </dev/null
  [ -f "$TARGET/$OLD/bin/r1.bin" ] || { echo "run $r: A did not install" >&2; exit 1; }
}
# is_b NAME: the folder holds exactly B (byte for byte), nothing of A.
is_b() {
  local ok=1 f
  [ "$(ls "$TARGET" | tr '\n' ' ')" = "$NEW Corvo.ini Uninstall.exe " ] || ok=
  diff -r "$WORK/files" "$TARGET/$NEW" >/dev/null 2>&1 || ok=
  for f in Corvo.ini Uninstall.exe; do cmp -s "$WORK/root/$f" "$TARGET/$f" || ok=; done
  [ -n "$ok" ] || { echo "run $r ($1): installed tree differs from version B: $(ls "$TARGET" | tr '\n' ' ')" >&2; exit 1; }
}
native() { # NAME ARCHIVE
  rm -rf "$WORK/native"
  sync
  local t0 t1
  t0=$(now)
  7z x -y -bso0 -bsp0 "$2" -o"$WORK/native" >/dev/null
  t1=$(now)
  eval "ms_$1+=(\"$(ms "$t0" "$t1")\")"
}

# A session's desktop lives as long as the session: a program kept open
# holds it, or every install would start it again (and wait for it).
/usr/lib/wine/wine64 notepad >/dev/null 2>&1 </dev/null &
# One untimed round: the desktop process, the page cache and the prefix are
# warm for both sides from the first timed run on.
r=0
fresh_a
/usr/lib/wine/wine64 "$WORK/patch.exe" /S '/D=C:\bench\Tarrow' >/dev/null 2>&1 </dev/null || true
native warm "$WORK/full.7z"

load_before=$(cut -d' ' -f1-3 /proc/loadavg)
echo "load average before: $load_before (processors: $(nproc))"
ms_xfull=() ms_xpatch=() ms_full=() ms_patch=()
for r in $(seq 1 "$RUNS"); do
  native xfull "$WORK/full.7z"
  native xpatch "$WORK/patch.7z"
  # Alternating which goes first, so that neither always follows the other.
  for side in $( ((r % 2)) && echo "full patch" || echo "patch full"); do
    fresh_a
    if [ "$side" = full ]; then run full "$WORK/setup-b.exe"; else run patch "$WORK/patch.exe"; fi
    is_b "$side"
  done
  echo "run $r: 7z x full=${ms_xfull[-1]} patch=${ms_xpatch[-1]}  full upgrade=${ms_full[-1]} patch=${ms_patch[-1]}"
done
load_after=$(cut -d' ' -f1-3 /proc/loadavg)
rm -rf "$WORK/native"

xf=$(median "${ms_xfull[@]}") xp=$(median "${ms_xpatch[@]}")
f=$(median "${ms_full[@]}") pt=$(median "${ms_patch[@]}")
printf '\nsizes: full B installer %d bytes, patch %d bytes: %s of the full (goal: at most 0.05)\n' \
  "$full_bytes" "$patch_bytes" "$(awk -v p="$patch_bytes" -v f="$full_bytes" 'BEGIN { printf "%.4f", p / f }')"
if [ -n "$ship" ]; then
  set -- $ship
  printf 'shipped (i686) sizes: full B installer %d bytes, patch %d bytes: %s of the full\n' "$1" "$2" \
    "$(awk -v p="$2" -v f="$1" 'BEGIN { printf "%.4f", p / f }')"
fi
printf 'medians of %d runs (ms): 7z x of B %d, of the patch %d; full upgrade %d (%.2f x 7z x of B), patch %d (%.2f)\n' \
  "$RUNS" "$xf" "$xp" "$f" "$(awk -v a="$f" -v b="$xf" 'BEGIN { print a / b }')" "$pt" \
  "$(awk -v a="$pt" -v b="$xf" 'BEGIN { print a / b }')"
printf 'patch / full upgrade: %s (goal: at most 0.5)\n' "$(awk -v a="$pt" -v b="$f" 'BEGIN { printf "%.2f", a / b }')"
echo "load average before: $load_before after: $load_after"
wineserver -k 2>/dev/null || true
