#!/usr/bin/env bash
# Runs the demo installer silently in the current WINEPREFIX, shows what it
# did, then uninstalls silently and shows what is left.
#   OUT=out tools/demo.sh      (build.sh demo sets up the prefix and calls this)
set -uo pipefail
ROOT=$(cd "$(dirname "$0")/.." && pwd)
OUT=${OUT:-$ROOT/out}
WINE64=/usr/lib/wine/wine64
C="$WINEPREFIX/drive_c"
say() { printf '\n== %s\n' "$*"; }
reg32() { "$WINE64" reg query "$1" /s /reg:32 2>/dev/null | tr -d '\r' | sed '/^$/d'; }
logtail() { iconv -f GBK -t UTF-8 "$C/users/Public/Documents/TarrowData/installlog.log" 2>/dev/null | tail -n "$1"; }

SETUP="$OUT/win64/TarrowSetup.exe"
[ -f "$SETUP" ] || { echo "no $SETUP: run ./build.sh first" >&2; exit 1; }

say "installing: TarrowSetup.exe /S"
"$WINE64" "$SETUP" /S
echo "exit code: $?"
INST=$(ls -d "$C"/Program\ Files*/Tarrow 2>/dev/null | head -n1)
say "installed tree ($INST)"
(cd "$INST" && find . -printf '%y %10s  %p\n' | sort -k3)
say "registry (32-bit view)"
reg32 'HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Tarrow'
reg32 'HKLM\Software\Microsoft\Windows\CurrentVersion\App Paths\Corvo.exe'
reg32 'HKCR\tarrow'
reg32 'HKLM\Software\Norwick'
say "shortcuts"
find "$C/users/Public/Desktop" "$C/ProgramData/Microsoft/Windows/Start Menu/Programs/Tarrow" -name '*.lnk' 2>/dev/null
say "end of the log"
logtail 12

say "uninstalling: Uninstall.exe /S"
"$WINE64" "$INST/Uninstall.exe" /S
echo "exit code: $?"
# The batch file deletes the uninstaller once its process has ended.
for _ in $(seq 60); do [ -e "$INST/Uninstall.exe" ] || [ -e "$INST/deleteSelf.bat" ] || break; sleep 1; done
say "what is left"
[ -d "$INST" ] && (cd "$INST" && find . | sort) || echo "(install folder gone)"
reg32 'HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Tarrow' || true
find "$C/users/Public/Desktop" "$C/ProgramData/Microsoft/Windows/Start Menu/Programs" -iname '*tarrow*' 2>/dev/null
say "end of the log"
logtail 8
