#!/usr/bin/env bash
# The real installer, silent, with its exit codes, in a Wine prefix of its own.
#   e2e.sh OUTDIR     (OUTDIR holds TarrowSetup.exe and installer.exe)
set -u
OUTDIR=$1
. "$(dirname "$0")/e2elib.sh"
e2e_prefix

# Windows paths only, so every command line below is what the program sees.
mkdir -p "$C/e2e/Setup Dir-x"
cp "$OUTDIR/TarrowSetup.exe" "$OUTDIR/installer.exe" "$C/e2e/"
cp "$OUTDIR/TarrowSetup.exe" "$C/e2e/Setup Dir-x/Tarrow-Setup.exe"
SETUP='"C:\e2e\TarrowSetup.exe"'
VER=10.01.07C
UNINST_KEY='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Tarrow'
TASK_KEY='HKLM\Software\Norwick\Tarrow'
DESKTOP_LNK=$C/users/Public/Desktop/Tarrow.lnk
MENU=$C/ProgramData/Microsoft/Windows/Start\ Menu/Programs/Tarrow

deployed() { # unix root
  is_file "$1/Corvo.exe" && is_file "$1/Corvo.ini" && is_file "$1/Uninstall.exe" &&
    is_file "$1/$VER/setup.xml" && is_file "$1/$VER/CorvoTask.exe" && is_file "$1/$VER/CorvoX.zq" &&
    is_file "$1/$VER/configurations/staticconfig.xml" && absent "$1/{VersionNameFolder}"
}
# A shell link names its target in ANSI or UTF-16 text.
links_to() { # lnk windows-path
  [ -f "$1" ] && { grep -aqF "$2" "$1" || strings -a -el "$1" | grep -qF "$2"; }
}

echo "-- /G deploys the files and runs nothing of setup.xml"
rc=$(run_line "$SETUP /S /G /D=C:\\Apps\\G")
check "exit code 0" same "$rc" 0
check "files deployed" deployed "$C/Apps/G"
check "no registry values" eval '! reg_exists "$UNINST_KEY" && ! reg_exists "HKCR\\tarrow"'
check "helper not run" eval '! reg_exists "$TASK_KEY"'
check "no links" eval 'absent "$DESKTOP_LNK" && absent "$MENU"'

echo "-- /S /D=C:\\Apps\\Tarrow installs everything"
log=$(log_size)
rc=$(run_line "$SETUP /S /D=C:\\Apps\\Tarrow")
check "exit code 0" same "$rc" 0
check "version folder and root files" deployed "$C/Apps/Tarrow"
check "App Paths default" same "$(reg_value 'HKLM\Software\Microsoft\Windows\CurrentVersion\App Paths\Corvo.exe' '')" 'C:\Apps\Tarrow\Corvo.exe'
check "App Paths Path" same "$(reg_value 'HKLM\Software\Microsoft\Windows\CurrentVersion\App Paths\Corvo.exe' Path)" 'C:\Apps\Tarrow'
check "DisplayVersion" same "$(reg_value "$UNINST_KEY" DisplayVersion)" "$VER"
check "UninstallString quoted" same "$(reg_value "$UNINST_KEY" UninstallString)" '"C:\Apps\Tarrow\Uninstall.exe"'
# The payload's size in KB and today's date, whatever the payload holds.
check "EstimatedSize dword, nonzero" eval '[[ "$(reg_value "$UNINST_KEY" EstimatedSize)" =~ ^0x[0-9a-f]*[1-9a-f][0-9a-f]*$ ]]'
check "InstallDate today" same "$(reg_value "$UNINST_KEY" InstallDate)" "$(date +%Y%m%d)"
check "QuietUninstallString" same "$(reg_value "$UNINST_KEY" QuietUninstallString)" '"C:\Apps\Tarrow\Uninstall.exe" /S'
check "NoModify, NoRepair" same "$(reg_value "$UNINST_KEY" NoModify) $(reg_value "$UNINST_KEY" NoRepair)" '0x1 0x1'
check "protocol handler" same "$(reg_value 'HKCR\tarrow\shell\open\command' '')" '"C:\Apps\Tarrow\Corvo.exe" "%1"'
check "helper ran (TaskRoot)" same "$(reg_value "$TASK_KEY" TaskRoot)" 'C:\Apps\Tarrow'
check "desktop link to Corvo.exe" links_to "$DESKTOP_LNK" 'C:\Apps\Tarrow\Corvo.exe'
check "start menu link" links_to "$MENU/Tarrow.lnk" 'C:\Apps\Tarrow\Corvo.exe'
check "start menu uninstall link" links_to "$MENU/Uninstall Tarrow.lnk" 'C:\Apps\Tarrow\Uninstall.exe'
check "log says done" eval 'log_since $log | grep -qF "INFO  [trivial] 安装完成，通知界面"'

echo "-- bad install roots fail with exit code 87 and touch nothing"
mkdir -p "$WINEPREFIX/cwd"
printf 'x' > "$C/e2e/afile"
for root in 'relative' 'C:\' '\\server\share\Tarrow' 'C:\e2e\afile'; do
  log=$(log_size)
  rc=$(cd "$WINEPREFIX/cwd" && run_line "$SETUP /S /D=$root")
  check "/D=$root: exit code 87" same "$rc" 87
  check "/D=$root: ERROR line in the log" eval 'log_since $log | grep -qF "ERROR [trivial] 安装目录无效:$root"'
done
check "nothing unpacked on C:\\" eval 'absent "$C/{VersionNameFolder}" && absent "$C/$VER" && absent "$C/Corvo.exe"'
check "nothing created in the working folder" eval '[ -z "$(ls -A "$WINEPREFIX/cwd")" ]'

echo "-- a quoted /D with a blank, before /S"
rc=$(run_line "$SETUP /D=\"C:\\Apps\\My Tarrow\" /S")
check "exit code 0" same "$rc" 0
check "installed into the folder with the blank" deployed "$C/Apps/My Tarrow"
check "not cut at the blank" absent "$C/Apps/My"
check "InstallLocation with the blank" same "$(reg_value "$UNINST_KEY" InstallLocation)" 'C:\Apps\My Tarrow'

echo "-- /D with blanks, unquoted last or first, or the whole switch quoted"
for line in '/S /G /D=C:\Apps\Blank Last' '/D=C:\Apps\Blank First /G /S' '"/D=C:\Apps\Blank Quoted" /S /G'; do
  folder=$(printf '%s\n' "$line" | sed 's/.*Apps\\\(Blank [A-Za-z]*\).*/\1/')
  rc=$(run_line "$SETUP $line")
  check "$line: exit code 0" same "$rc" 0
  check "$line: installed into the folder with the blank" deployed "$C/Apps/$folder"
done
check "no folder cut at the blank" absent "$C/Apps/Blank"
# wine64 quotes an argument with blanks whole when it builds the command line.
"$WINE64" "$C/e2e/TarrowSetup.exe" /S /G '/D=C:\Program Files\Blank Arg' >/dev/null 2>&1
check "wine64 setup.exe /S /G \"/D=C:\Program Files\Blank Arg\": exit code 0" same "$?" 0
check "installed into C:\Program Files\Blank Arg" deployed "$C/Program Files/Blank Arg"

echo "-- a quoted program path with \"-\" in it still sees /S"
rc=$(run_line "\"C:\\e2e\\Setup Dir-x\\Tarrow-Setup.exe\" /S /G /D=C:\\Apps\\Dash")
check "exit code 0" same "$rc" 0
check "installed" deployed "$C/Apps/Dash"

echo "-- the installer without a package"
log=$(log_size)
rc=$(run_line '"C:\e2e\installer.exe" /S /D=C:\Apps\NoPkg')
check "exit code 1" same "$rc" 1
check "ERROR line in the log" eval 'log_since $log | grep -q "ERROR \[trivial\] 安装程序中没有有效的安装包"'
check "no version folder" absent "$C/Apps/NoPkg/$VER"
check "no empty install root left behind" absent "$C/Apps/NoPkg"

echo "-- a damaged package over an existing install"
damaged_copy "$C/e2e/TarrowSetup.exe" "$C/e2e/Damaged.exe"
# Marked root files tell "left alone" from "overwritten with the same bytes".
printf '; kept\r\n' >> "$C/Apps/Tarrow/Corvo.ini"
printf 'kept' >> "$C/Apps/Tarrow/Corvo.exe"
tree_sums() { (cd "$1" && find . -type f -exec md5sum {} + | sort); }
before_version=$(tree_sums "$C/Apps/Tarrow/$VER")
root_sums() { (cd "$C/Apps/Tarrow" && md5sum Corvo.exe Corvo.ini Uninstall.exe); }
before_root=$(root_sums)
reg_before=$("$WINE64" reg query "$UNINST_KEY" /reg:32 2>&1)
log=$(log_size)
rc=$(run_line '"C:\e2e\Damaged.exe" /S /D=C:\Apps\Tarrow')
check "exit code 1" same "$rc" 1
# The flipped byte may lie in a block the installation holds already, which
# is then not decoded: the archive's digest must still catch it.
check "ERROR line naming the damage in the log" eval 'log_since $log | grep -q "ERROR \[trivial\] 安装失败,原因:安装包损坏"'
check "version folder intact" same "$(tree_sums "$C/Apps/Tarrow/$VER")" "$before_version"
check "registry intact" same "$("$WINE64" reg query "$UNINST_KEY" /reg:32 2>&1)" "$reg_before"
check "root files (Corvo.exe, Corvo.ini, Uninstall.exe) intact" same "$(root_sums)" "$before_root"
check "no staging folder left behind" absent "$C/Apps/Tarrow/{VersionNameFolder}"

summary
