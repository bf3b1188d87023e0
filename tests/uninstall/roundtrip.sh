#!/usr/bin/env bash
# Install the demo package silently, uninstall it silently, and compare the
# prefix with a snapshot taken before: only what is listed below may differ.
#   roundtrip.sh OUTDIR     (OUTDIR holds TarrowSetup.exe)
set -u
OUTDIR=$1
. "$(dirname "$0")/../installer/e2elib.sh"
e2e_prefix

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
compare files
compare reg

summary
