#!/usr/bin/env bash
# One setup program at a time, and empty folders, with the real programs in a
# Wine prefix of their own. A package made here runs a gate program in its
# setup.xml (install and uninstall), which holds the running program in the
# middle of its work until the test opens the gate.
#   oneatatime.sh OUTDIR MKPACKAGE   (OUTDIR holds installer.exe, Uninstall.exe, tests/)
set -u
OUTDIR=$1
MKPACKAGE=$2
. "$(dirname "$0")/e2elib.sh"
e2e_prefix

VER=10.01.07C
PKG=$WINEPREFIX/pkg
mkdir -p "$C/e2e" "$PKG/files/configurations" "$PKG/files/data" "$PKG/root"
cp "$OUTDIR/tests/tarrow_testhelper.exe" "$C/e2e/gate.exe"
printf '<staticconfigs><item id="ZKVersionString">%s</item></staticconfigs>\n' $VER \
  > "$PKG/files/configurations/staticconfig.xml"
cat > "$PKG/files/setup.xml" <<'XML'
<setup>
  <install>
    <process><item path="C:\e2e\gate.exe" param="--waitfor=C:\e2e\open-install" wait="120000"/></process>
  </install>
  <uninstall>
    <process><item path="C:\e2e\gate.exe" param="--waitfor=C:\e2e\open-uninstall" wait="120000"/></process>
    <file>
      <item path="$INSTDIR\$VERSION"/>
      <item path="$INSTDIR\Corvo.ini"/>
      <item path="$INSTDIR\cache"/>
    </file>
  </uninstall>
</setup>
XML
head -c 3000000 /dev/urandom > "$PKG/files/data/payload.bin"
# Folders an application expects to exist, with nothing in them.
mkdir -p "$PKG/files/plugins" "$PKG/files/logs/archive" "$PKG/root/cache"
printf '[Common]\r\nVersion=%s\r\n' $VER > "$PKG/root/Corvo.ini"
cp "$OUTDIR/Uninstall.exe" "$PKG/root/Uninstall.exe"
"$MKPACKAGE" --stub "$OUTDIR/installer.exe" --files "$PKG/files" --root-files "$PKG/root" \
  --out "$C/e2e/Setup.exe" 2>/dev/null
check "mkpackage packs the payload" is_file "$C/e2e/Setup.exe"

echo "-- empty folders are folder items of the package"
u32() { od -An -tu4 -j "$2" -N4 "$1" | tr -d ' '; }
pe=$(u32 "$C/e2e/Setup.exe" 60)
pkg=$(u32 "$C/e2e/Setup.exe" $((pe + 8)))
tail -c +$((pkg + 10)) "$C/e2e/Setup.exe" > "$PKG/archive.7z"
listing=$(7z l "$PKG/archive.7z")
for folder in plugins logs/archive ../cache; do
  check "7z l lists $folder as a folder" eval 'printf "%s\n" "$listing" | grep -qE " D\.\.\.\. .* $folder\$"'
done

ROOT='C:\Program Files\Tarrow Test'
R=$C/Program\ Files/Tarrow\ Test
# Files with their checksums and folders where a setup program could leave
# something, to tell "nothing changed".
tree_state() {
  (cd "$C" && find 'Program Files' 'Program Files (x86)' ProgramData users/Public/Desktop e2e \
    \( -type d -printf 'd %p\n' \) -o \( -type f -printf 'f %p ' -exec md5sum {} \; \) 2>/dev/null |
    LC_ALL=C sort)
}
# Waits (two minutes at most) until the gate program has started.
gate_reached() { for _ in $(seq 1200); do [ -f "$C/e2e/gate.exe.txt" ] && return 0; sleep 0.1; done; return 1; }
BUSY='ERROR [trivial] Tarrow安装程序已有一个实例在运行！'

echo "-- a second installer while one installs: refused at once, nothing changed"
# wine64 passes an argument with blanks quoted whole: "/D=C:\Program Files\Tarrow Test".
"$WINE64" "$C/e2e/Setup.exe" /S "/D=$ROOT" >/dev/null 2>&1 &
first=$!
check "the first installer reaches its setup step" gate_reached
before=$(tree_state)
log=$(log_size)
rc=$(run_line "\"C:\\e2e\\Setup.exe\" /S \"/D=$ROOT\"")
check "second installer: exit code 1618" same "$rc" 1618
check "second installer: ERROR line in the log" eval 'log_since $log | grep -qF "$BUSY"'
log=$(log_size)
rc=$(run_line "\"$ROOT\\Uninstall.exe\" /S")
check "uninstaller meanwhile: exit code 1618" same "$rc" 1618
check "uninstaller meanwhile: ERROR line in the log" eval 'log_since $log | grep -q "^.* ERROR \[trivial\] Tarrow安装或卸载程序正在运行"'
check "nothing changed by either" same "$(tree_state)" "$before"

touch "$C/e2e/open-install"
wait $first
check "first installer: exit code 0" same "$?" 0
check "version folder byte for byte, empty folders included" eval 'diff -r "$PKG/files" "$R/$VER" >/dev/null'
check "root items byte for byte" eval 'cmp -s "$PKG/root/Uninstall.exe" "$R/Uninstall.exe" && cmp -s "$PKG/root/Corvo.ini" "$R/Corvo.ini"'
check "empty root folder" is_dir "$R/cache"
check "no staging folder left" absent "$R/{VersionNameFolder}"

echo "-- an installer while an uninstall runs: refused, nothing changed"
rm -f "$C/e2e/gate.exe.txt"
"$WINE64" "$R/Uninstall.exe" /S >/dev/null 2>&1 &
uninstaller=$!
check "the uninstaller reaches its setup step" gate_reached
before=$(tree_state)
log=$(log_size)
rc=$(run_line "\"C:\\e2e\\Setup.exe\" /S \"/D=$ROOT\"")
check "installer meanwhile: exit code 1618" same "$rc" 1618
check "installer meanwhile: ERROR line in the log" eval 'log_since $log | grep -qF "$BUSY"'
check "nothing changed" same "$(tree_state)" "$before"
touch "$C/e2e/open-uninstall"
wait $uninstaller
check "uninstaller: exit code 0" same "$?" 0
check "version folder with its empty folders removed" absent "$R/$VER"
check "listed empty root folder removed" absent "$R/cache"

summary
