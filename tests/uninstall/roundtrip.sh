#!/usr/bin/env bash
# Install the demo package silently, uninstall it silently, and compare the
# prefix with a snapshot taken before: only what is listed below may differ.
#   roundtrip.sh OUTDIR     (OUTDIR holds TarrowSetup.exe)
set -u
OUTDIR=$1
. "$(dirname "$0")/../installer/e2elib.sh"
e2e_prefix
SNAP=$WINEPREFIX/snap
mkdir -p "$SNAP"

# What may differ after the round trip, one extended regex per line, matched
# against whole diff lines ("+ " added, "- " removed).
ALLOWED=(
  # The install root: the batch runs inside it, so nothing can remove it (it
  # must be empty, checked below).
  '^\+ d Program Files \(x86\)/Tarrow$'
  # The log, kept on purpose: both programs append to it.
  '^\+ d users/Public/Documents/TarrowData$'
  '^\+ f [0-9]+ users/Public/Documents/TarrowData/installlog\.log$'
  # A fresh Wine prefix has no Uninstall key in the 32-bit view (Windows
  # always has one); creating Tarrow below it creates it, and only Tarrow is
  # ours to remove.
  '^\+ R \[Software\\\\Wow6432Node\\\\Microsoft\\\\Windows\\\\CurrentVersion\\\\Uninstall\]$'
  # Wine's console host stores its default settings when the first console
  # opens (the batch runs in one), with a display only.
  '^\+ U \[Console\]( |$)'
  # Wine's list of network adapters, rebuilt as the server starts.
  '^[-+] R \[Software\\\\Microsoft\\\\Windows NT\\\\CurrentVersion\\\\NetworkCards(\\\\|\])'
)

# Files with their sizes (folders without), and the registry as the server
# saves it: one line per key and per value, prefixed with its key, without the
# modification times. Of the machine hive only Software, plus the pending
# renames of Session Manager: Wine rewrites its device keys under System on
# every server start. The server is stopped so that it writes its hives.
snapshot() { # name
  wineserver -k 2>/dev/null
  wineserver -w
  (cd "$C" && find . -mindepth 1 \( -type d -printf 'd %P\n' \) -o -printf 'f %s %P\n') |
    LC_ALL=C sort > "$SNAP/$1.files"
  {
    awk '/^\[/ { key = $0; sub(/\] [0-9]+$/, "]", key)
                 keep = key ~ /^\[Software\\\\/ || key ~ /^\[System\\\\CurrentControlSet\\\\Control\\\\Session Manager/
                 if (keep) print "R " key; next }
         keep && !/^#time=/ && !/^$/ { print "R " key " " $0 }' "$WINEPREFIX/system.reg"
    awk '/^\[/ { key = $0; sub(/\] [0-9]+$/, "]", key); print "U " key; next }
         !/^#time=/ && !/^#arch=/ && !/^;;/ && !/^WINE REGISTRY/ && !/^$/ { print "U " key " " $0 }' \
      "$WINEPREFIX/user.reg"
  } | LC_ALL=C sort > "$SNAP/$1.reg"
  wineserver -p
}

snapshot before

INST=$C/Program\ Files\ \(x86\)/Tarrow
echo "-- silent install into the default root"
"$WINE64" "$OUTDIR/TarrowSetup.exe" /S >/dev/null 2>&1
check "install exit code 0" same "$?" 0
check "installed" eval 'is_file "$INST/Uninstall.exe" && is_file "$INST/10.01.07C/setup.xml"'
check "registry values" same "$(reg_value 'HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Tarrow' DisplayName)" Tarrow
check "helper ran" same "$(reg_value 'HKLM\Software\Norwick\Tarrow' TaskRoot)" 'C:\Program Files (x86)\Tarrow'
check "desktop link" is_file "$C/users/Public/Desktop/Tarrow.lnk"

echo "-- silent uninstall from the install root"
log=$(log_size)
"$WINE64" "$INST/Uninstall.exe" /S >/dev/null 2>&1
check "uninstall exit code 0" same "$?" 0
check "log: done, no ERROR" eval 'log_since $log | grep -qF "INFO  [trivial] 卸载完成" && ! log_since $log | grep -q ERROR'
# The batch deletes the uninstaller once its process has ended, then itself.
for _ in $(seq 60); do
  [ -e "$INST/Uninstall.exe" ] || [ -e "$INST/deleteSelf.bat" ] || break
  sleep 1
done
check "uninstaller deleted itself" absent "$INST/Uninstall.exe"
check "batch deleted itself" absent "$INST/deleteSelf.bat"
check "install root left empty" eval '[ -d "$INST" ] && [ -z "$(ls -A "$INST")" ]'

snapshot after

echo "-- the prefix against the snapshot"
compare() { # kind
  local left=() line ok pattern
  while IFS= read -r line; do
    ok=
    for pattern in "${ALLOWED[@]}"; do
      [[ $line =~ $pattern ]] && { ok=1; break; }
    done
    [ -z "$ok" ] && left+=("$line")
  done < <(diff "$SNAP/before.$1" "$SNAP/after.$1" | sed -n 's/^< /- /p; s/^> /+ /p')
  if ((${#left[@]})); then fail "$1: only the listed differences" "$(printf '%s\n' "${left[@]}")"
  else pass "$1: only the listed differences"; fi
}
compare files
compare reg

summary
