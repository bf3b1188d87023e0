#!/usr/bin/env bash
# What deployment tools rely on, through the real programs in a Wine prefix of
# their own: a silent upgrade lands in the folder of the installation it
# replaces, /LOG copies a run's log as UTF-8 ending with its result, the
# uninstall entry tells the truth after an install, an upgrade and an
# uninstall, and each run ends with the exit code of its situation.
#   deploy.sh OUTDIR MKPACKAGE   (OUTDIR holds installer.exe, Uninstall.exe, tests/)
set -u
OUTDIR=$1
MKPACKAGE=$2
. "$(dirname "$0")/e2elib.sh"
e2e_prefix

ENTRY='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\TarrowDeploy'
APP_PATHS='HKLM\Software\Microsoft\Windows\CurrentVersion\App Paths\Corvo.exe'
PAYLOAD_BYTES=300000
mkdir -p "$C/e2e"
cp "$OUTDIR/installer.exe" "$C/e2e/"
wait_for_file() { for _ in $(seq 600); do [ -f "$1" ] && return 0; sleep 0.1; done; return 1; }

make_setup() { # version out.exe
  local pkg=$WINEPREFIX/pkg-$1
  mkdir -p "$pkg/files/configurations" "$pkg/root"
  printf '<staticconfigs><item id="ZKVersionString">%s</item></staticconfigs>\n' "$1" \
    > "$pkg/files/configurations/staticconfig.xml"
  sed "s/@VERSION@/$1/" > "$pkg/files/setup.xml" <<'XML'
<setup>
  <install>
    <reg>
      <item key="HKEY_LOCAL_MACHINE" subkey="SOFTWARE\Microsoft\Windows\CurrentVersion\App Paths\Corvo.exe" name="Path" type="REG_SZ" value="$INSTDIR"/>
      <item key="HKEY_LOCAL_MACHINE" subkey="SOFTWARE\Microsoft\Windows\CurrentVersion\Uninstall\TarrowDeploy" name="DisplayVersion" type="REG_SZ" value="$VERSION"/>
      <item key="HKEY_LOCAL_MACHINE" subkey="SOFTWARE\Microsoft\Windows\CurrentVersion\Uninstall\TarrowDeploy" name="InstallLocation" type="REG_SZ" value="$INSTDIR"/>
      <item key="HKEY_LOCAL_MACHINE" subkey="SOFTWARE\Microsoft\Windows\CurrentVersion\Uninstall\TarrowDeploy" name="QuietUninstallString" type="REG_SZ" value="'$INSTDIR\Uninstall.exe' /S"/>
      <item key="HKEY_LOCAL_MACHINE" subkey="SOFTWARE\Microsoft\Windows\CurrentVersion\Uninstall\TarrowDeploy" name="EstimatedSize" type="REG_DWORD" value="$INSTALLSIZEKB"/>
      <item key="HKEY_LOCAL_MACHINE" subkey="SOFTWARE\Microsoft\Windows\CurrentVersion\Uninstall\TarrowDeploy" name="InstallDate" type="REG_SZ" value="$INSTALLDATE"/>
    </reg>
  </install>
  <uninstall>
    <reg>
      <item key="HKEY_LOCAL_MACHINE" subkey="SOFTWARE\Microsoft\Windows\CurrentVersion\App Paths" subkeyname="Corvo.exe"/>
      <item key="HKEY_LOCAL_MACHINE" subkey="SOFTWARE\Microsoft\Windows\CurrentVersion\Uninstall" subkeyname="TarrowDeploy"/>
    </reg>
    <file>
      <item path="$INSTDIR\$VERSION"/>
      <item path="$INSTDIR\Corvo.ini"/>
    </file>
  </uninstall>
</setup>
XML
  head -c $PAYLOAD_BYTES /dev/urandom > "$pkg/files/payload.bin"
  cp "$OUTDIR/tests/tarrow_testhelper.exe" "$pkg/files/tool.exe"
  printf '[Common]\r\nVersion=%s\r\n' "$1" > "$pkg/root/Corvo.ini"
  cp "$OUTDIR/Uninstall.exe" "$pkg/root/Uninstall.exe"
  "$MKPACKAGE" --stub "$OUTDIR/installer.exe" --files "$pkg/files" --root-files "$pkg/root" --out "$2" 2>/dev/null
}
A=10.01.07N
B=10.01.08N
make_setup $A "$C/e2e/SetupA.exe"
make_setup $B "$C/e2e/SetupB.exe"
check "mkpackage packs both versions" eval 'is_file "$C/e2e/SetupA.exe" && is_file "$C/e2e/SetupB.exe"'

utf8_ending() { # unix-path result code: valid UTF-8, its last line the result and the code
  iconv -f UTF-8 -t UTF-8 "$1" >/dev/null 2>&1 &&
    tail -n1 "$1" | tr -d '\r' | grep -qF "运行结束,结果:$2,退出码:$3"
}
logged() { log_since "$1" | grep -qF "$2"; }

echo "-- install into a custom folder, with /LOG to a new folder"
log=$(log_size)
rc=$(run_line '"C:\e2e\SetupA.exe" /S /D=C:\Apps\Custom /LOG="C:\my logs\setup a.log" /RESTARTEXITCODE=abc')
check "exit code 0" same "$rc" 0
check "installed" is_file "$C/Apps/Custom/$A/payload.bin"
check "/LOG: UTF-8, ending with the result and the code" utf8_ending "$C/my logs/setup a.log" 成功 0
check "/LOG: holds the run's lines" grep -qF '开始释放文件' "$C/my logs/setup a.log"
check "a bad /RESTARTEXITCODE is one line" logged "$log" 'ERROR [trivial] 忽略无效的RESTARTEXITCODE:abc'
check "entry: DisplayVersion" same "$(reg_value "$ENTRY" DisplayVersion)" $A
check "entry: InstallLocation" same "$(reg_value "$ENTRY" InstallLocation)" 'C:\Apps\Custom'
check "entry: QuietUninstallString" same "$(reg_value "$ENTRY" QuietUninstallString)" '"C:\Apps\Custom\Uninstall.exe" /S'
check "entry: InstallDate today" same "$(reg_value "$ENTRY" InstallDate)" "$(date +%Y%m%d)"
size=$(reg_value "$ENTRY" EstimatedSize)
check "entry: EstimatedSize in KB covers the payload" eval '[ -n "$size" ] && [ $((size)) -ge $((PAYLOAD_BYTES / 1024)) ] && [ $((size)) -lt 65536 ]'

echo "-- a silent upgrade without /D lands where the installation is"
log=$(log_size)
rc=$(run_line '"C:\e2e\SetupB.exe" /S /LOG /Q')
check "exit code 0" same "$rc" 0
check "the new version in the custom folder" eval 'is_file "$C/Apps/Custom/$B/payload.bin" && absent "$C/Apps/Custom/$A"'
check "nothing in Program Files" eval 'absent "$C/Program Files (x86)/Tarrow" && absent "$C/Program Files/Tarrow"'
check "entry: the new version" same "$(reg_value "$ENTRY" DisplayVersion)" $B
check "entry: the same place" same "$(reg_value "$ENTRY" InstallLocation)" 'C:\Apps\Custom'
check "an unknown switch is one line" logged "$log" '忽略未知的命令行参数:Q'
copy=$(find "$C/users" -name 'Tarrow-Setup-*.log' 2>/dev/null | head -n1)
check "/LOG alone: a dated file in the temp folder" eval '[ -n "$copy" ] && utf8_ending "$copy" 成功 0'

echo "-- an App Paths entry without an installation behind it is not followed"
mkdir -p "$C/Apps/Empty"
"$WINE64" reg add "$APP_PATHS" /v Path /d 'C:\Apps\Empty' /f /reg:32 >/dev/null 2>&1
rc=$(run_line '"C:\e2e\SetupA.exe" /S /G /LOG=C:\e2e\SetupB.exe\x.log')
check "exit code 0, though /LOG cannot be written" same "$rc" 0
check "into the default folder" is_file "$C/Program Files (x86)/Tarrow/$A/payload.bin"
check "nothing in the folder without Corvo.ini" eval '[ -z "$(ls -A "$C/Apps/Empty")" ]'
check "the unwritable /LOG is one line" logged "$log" '无法写入日志文件:C:\e2e\SetupB.exe\x.log'
"$WINE64" reg add "$APP_PATHS" /v Path /d 'C:\Apps\Custom' /f /reg:32 >/dev/null 2>&1

echo "-- exit codes, a row per situation"
# The silent rows that no other test runs; the full-disk, held-file and
# busy rows run where their situations are made (failures, one at a time).
printf 'x' > "$C/e2e/afile"
while IFS='|' read -r want line; do
  [ -z "$want" ] && continue
  rc=$(run_line "$line")
  check "$line: exit code $want" same "$rc" "$want"
done <<'ROWS'
87|"C:\e2e\SetupB.exe" /S /D=relative\Tarrow
87|"C:\e2e\SetupB.exe" /S /D=C:\
87|"C:\e2e\SetupB.exe" /S /D=\\server\share\Tarrow
87|"C:\e2e\SetupB.exe" /S /D=C:\e2e\afile
1|"C:\e2e\installer.exe" /S /D=C:\Apps\NoPackage
0|"C:\e2e\SetupB.exe" /S /D=C:\Apps\Custom /RESTARTEXITCODE=3010
ROWS

echo "-- uninstall with a file still in use: a success that wants a restart"
"$WINE64" "C:\\Apps\\Custom\\$B\\tool.exe" '--waitfor=C:\e2e\release' >/dev/null 2>&1 &
holder=$!
check "the program runs" wait_for_file "$C/Apps/Custom/$B/tool.exe.txt"
rc=$(run_line '"C:\Apps\Custom\Uninstall.exe" /S /RESTARTEXITCODE=3010 /LOG="C:\my logs\uninstall.log"')
check "exit code 3010" same "$rc" 3010
check "/LOG: ends with the result and the code" utf8_ending "$C/my logs/uninstall.log" 成功,部分文件重启后处理 3010
check "entry removed" eval '! reg_exists "$ENTRY"'
touch "$C/e2e/release"
wait "$holder" 2>/dev/null

summary
