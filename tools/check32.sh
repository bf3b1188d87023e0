#!/usr/bin/env bash
# The i686 programs as shipped: a silent install of the demo and a silent
# uninstall under 32-bit Wine, run through qemu-user since these machines run
# no 32-bit Linux code. A binfmt entry hands i386 programs to qemu for this
# run only: while it exists, every new 64-bit Wine prefix (other builders'
# too) would start its 32-bit half through qemu.
#   OUT=out tools/check32.sh       (./build.sh check32 installs what it needs and calls this)
set -uo pipefail
ROOT=$(cd "$(dirname "$0")/.." && pwd)
OUT=${OUT:-$ROOT/out}
SETUP="$OUT/win32/TarrowSetup.exe"
QEMU=${QEMU:-$(command -v qemu-i386-static || command -v qemu-i386 || true)}
BINFMT=/proc/sys/fs/binfmt_misc
ENTRY=tarrow-check32-i386
WINE64=/usr/lib/wine/wine64
say() { printf '\n== %s\n' "$*"; }

[ -f "$SETUP" ] || { echo "no $SETUP: run ./build.sh (without TARROW_ONLY64) first" >&2; exit 1; }
[ -x "$QEMU" ] || { echo "no qemu-i386 (package qemu-user-static)" >&2; exit 1; }
[ -x /usr/lib/wine/wine ] || { echo "no 32-bit Wine (package wine32:i386)" >&2; exit 1; }

mounted=
PREFIX=
cleanup() {
  [ -n "$PREFIX" ] && WINEPREFIX=$PREFIX wineserver -k 2>/dev/null
  [ -e "$BINFMT/$ENTRY" ] && echo -1 > "$BINFMT/$ENTRY"
  [ -n "$mounted" ] && umount "$BINFMT" 2>/dev/null
  [ -n "$PREFIX" ] && rm -rf "$PREFIX"
}
trap cleanup EXIT
if [ ! -e "$BINFMT/register" ]; then
  mount -t binfmt_misc binfmt_misc "$BINFMT" || { echo "cannot mount $BINFMT" >&2; exit 1; }
  mounted=1
fi
[ -e "$BINFMT/$ENTRY" ] && echo -1 > "$BINFMT/$ENTRY"
# ELF 32-bit little-endian, executable or shared object, machine i386; F: the
# interpreter is opened now, so it works in every mount namespace.
printf '%s' ":$ENTRY:M::\\x7fELF\\x01\\x01\\x01\\x00\\x00\\x00\\x00\\x00\\x00\\x00\\x00\\x00\\x02\\x00\\x03\\x00:\\xff\\xff\\xff\\xff\\xff\\xfe\\xfe\\x00\\xff\\xff\\xff\\xff\\xff\\xff\\xff\\xff\\xfe\\xff\\xff\\xff:$QEMU:F" \
  > "$BINFMT/register" || { echo "cannot register the i386 binfmt entry" >&2; exit 1; }

export WINEDEBUG=${WINEDEBUG:--all} WINEDLLOVERRIDES=winemenubuilder.exe=d
PREFIX=$(mktemp -d /tmp/tarrow-wine32.XXXXXX)
export WINEPREFIX=$PREFIX
say "wine prefix $WINEPREFIX (its 32-bit half through $QEMU)"
"$WINE64" wineboot --init >/dev/null 2>&1
C="$WINEPREFIX/drive_c"
LOG="$C/users/Public/Documents/TarrowData/installlog.log"
logtail() { iconv -f GBK -t UTF-8 "$LOG" 2>/dev/null | tail -n "$1"; }
# The exit code of a 32-bit program started this way says nothing when qemu
# ends it on a fault (it reads 0): the log's closing line decides.
logged() { iconv -f GBK -t UTF-8 "$LOG" 2>/dev/null | grep -q "$1"; }

fail=0
say "installing: win32/TarrowSetup.exe /S"
"$WINE64" "$SETUP" /S
code=$?
echo "exit code: $code"
INST=$(ls -d "$C"/Program\ Files*/Tarrow 2>/dev/null | head -n1)
if [ "$code" -ne 0 ] || ! logged '安装完成' || [ -z "$INST" ] || [ ! -f "$INST/Corvo.exe" ] ||
  [ ! -f "$INST/Uninstall.exe" ]; then
  echo "FAIL: the silent install did not complete"
  fail=1
fi
logtail 20

if [ "$fail" -eq 0 ]; then
  say "uninstalling: Uninstall.exe /S"
  "$WINE64" "$INST/Uninstall.exe" /S
  code=$?
  echo "exit code: $code"
  # The batch file deletes the uninstaller once its process has ended.
  for _ in $(seq 120); do [ -e "$INST/Uninstall.exe" ] || break; sleep 1; done
  if [ "$code" -ne 0 ] || ! logged '卸载完成' || [ -e "$INST/Uninstall.exe" ] || [ -e "$INST/Corvo.exe" ]; then
    echo "FAIL: the silent uninstall left the installation"
    fail=1
  fi
  logtail 10
fi
((fail)) && exit 1
say "check32 passed"
