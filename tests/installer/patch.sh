#!/usr/bin/env bash
# Patch installers through the real programs in a Wine prefix of their own:
# mkpackage --base makes a patch from version A to B; over an intact A it
# gives exactly the tree the full installer of B gives; over anything else it
# touches nothing and exits with 1642; damaged, it fails like a damaged
# full package. mkpackage's own refusals first.
#   patch.sh OUTDIR MKPACKAGE   (OUTDIR holds installer.exe)
set -u
OUTDIR=$1
MKPACKAGE=$2
. "$(dirname "$0")/e2elib.sh"
e2e_prefix

A=10.01.07N
B=10.01.08N
OTHER=10.01.06N
SRC=$WINEPREFIX/src
mkdir -p "$C/e2e" "$SRC"
head -c 4096 /dev/urandom > "$SRC/same.bin"
head -c 16384 /dev/urandom > "$SRC/grown.bin"

# The items every version has (its own staticconfig.xml and Corvo.ini among
# them); pkg_a and pkg_b add the items that tell A and B apart.
base_tree() { # dir version
  local d=$1
  mkdir -p "$d/files/configurations" "$d/files/文档" "$d/files/with space" "$d/files/sub" "$d/files/keep/empty" \
    "$d/root/cache"
  printf '<staticconfigs><item id="ZKVersionString">%s</item></staticconfigs>\n' "$2" \
    > "$d/files/configurations/staticconfig.xml"
  cp "$SRC/same.bin" "$d/files/same.bin"
  printf '说明\n' > "$d/files/文档/说明.txt"
  printf 'blank names\n' > "$d/files/with space/a b.txt"
  : > "$d/files/empty.dat"
  printf '[Common]\r\nVersion=%s\r\n' "$2" > "$d/root/Corvo.ini"
  printf 'uninstaller stand-in\n' > "$d/root/Uninstall.exe"
}
pkg_a() { # dir version: A's own items (also those of the other version)
  base_tree "$1" "$2"
  printf 'old text\n' > "$1/files/sub/changed.txt"
  head -c 8192 "$SRC/grown.bin" > "$1/files/grown.bin"
  printf 'only in A\n' > "$1/files/gone.txt"
  mkdir -p "$1/files/onlyA"
}
pkg_b() { # dir version
  base_tree "$1" "$2"
  printf 'new text\n' > "$1/files/sub/changed.txt"  # same size, other bytes
  cp "$SRC/grown.bin" "$1/files/grown.bin"
  printf 'only in B\n' > "$1/files/added.txt"
  mkdir -p "$1/files/onlyB"
}
pack() { # dir out.exe [mkpackage options...]
  local d=$1 out=$2
  shift 2
  "$MKPACKAGE" --stub "$OUTDIR/installer.exe" --files "$d/files" --root-files "$d/root" --out "$out" "$@" 2>/dev/null
}
pkg_a "$WINEPREFIX/pkgA" $A
pkg_a "$WINEPREFIX/pkgO" $OTHER
pkg_b "$WINEPREFIX/pkgB" $B
pack "$WINEPREFIX/pkgA" "$C/e2e/SetupA.exe"
pack "$WINEPREFIX/pkgO" "$C/e2e/SetupO.exe"
pack "$WINEPREFIX/pkgB" "$C/e2e/SetupB.exe"
pack "$WINEPREFIX/pkgB" "$C/e2e/Patch.exe" --base "$C/e2e/SetupA.exe"
check "mkpackage packs the full installers and the patch" eval \
  'is_file "$C/e2e/SetupA.exe" && is_file "$C/e2e/SetupO.exe" && is_file "$C/e2e/SetupB.exe" && is_file "$C/e2e/Patch.exe"'

u32() { od -An -tu4 -j "$2" -N4 "$1" | tr -d ' '; }
# PKG: the package's offset; LIST_END: where the patch's archive starts.
pe=$(u32 "$C/e2e/Patch.exe" 60)
PKG=$(u32 "$C/e2e/Patch.exe" $((pe + 8)))
LIST_END=$((PKG + 13 + $(u32 "$C/e2e/Patch.exe" $((PKG + 9)))))

echo "-- the patch's parts"
check "magic Pch." same "$(tail -c +$((PKG + 1)) "$C/e2e/Patch.exe" | head -c 4)" "Pch."
listing=$(tail -c +$((PKG + 14)) "$C/e2e/Patch.exe" | head -c $((LIST_END - PKG - 13)))
entry() { # path: its list line
  local f=$WINEPREFIX/pkgB/files/$1
  case $1 in ../*) f=$WINEPREFIX/pkgB/root/${1#../} ;; esac
  printf '%s %s %s\n' "$(stat -c %s "$f")" "$(sha256sum < "$f" | cut -c1-64)" "$1"
}
want_list="base $A
$(entry ../Uninstall.exe)
$(entry empty.dat)
$(entry same.bin)
$(entry 'with space/a b.txt')
$(entry 文档/说明.txt)"
check "the list: the base and its unchanged files, root items too, sorted" same "$listing" "$want_list"
tail -c +$((LIST_END + 1)) "$C/e2e/Patch.exe" > "$WINEPREFIX/patch.7z"
names=$(7z l -slt -ba "$WINEPREFIX/patch.7z" | sed -n 's/^Path = //p' | LC_ALL=C sort | tr '\n' ' ')
check "the archive: new and changed files, empty folders" same "$names" \
  "../Corvo.ini ../cache added.txt configurations/staticconfig.xml grown.bin keep/empty onlyB sub/changed.txt "

echo "-- mkpackage refuses"
while IFS='|' read -r what args; do
  rm -f "$C/e2e/Refused.exe"
  eval "pack \"\$WINEPREFIX/pkgB\" \"\$C/e2e/Refused.exe\" $args"
  rc=$?
  check "$what" eval '[ $rc -ne 0 ] && absent "$C/e2e/Refused.exe"'
done <<'ROWS'
a patch as the base|--base "$C/e2e/Patch.exe"
a base without a package|--base "$OUTDIR/installer.exe"
the new version's own installer as the base|--base "$C/e2e/SetupB.exe"
ROWS
"$MKPACKAGE" --stub "$OUTDIR/installer.exe" --archive "$WINEPREFIX/patch.7z" --base "$C/e2e/SetupA.exe" \
  --out "$C/e2e/Refused.exe" 2>/dev/null
rc=$?
check "--base with --archive" eval '[ $rc -ne 0 ] && absent "$C/e2e/Refused.exe"'

logged() { log_since "$1" | grep -qF "$2"; }
# Every folder and file below a folder, with the files' sums; nothing when
# the folder does not exist.
tree_sums() { (cd "$1" 2>/dev/null && { find . -type d; find . -type f -exec md5sum {} +; } | LC_ALL=C sort); }
full() { # version-letter folder-name: a silent install of the full installer
  check "full $1 into $2: exit code 0" same "$(run_line "\"C:\\e2e\\Setup$1.exe\" /S /D=C:\\Apps\\$2")" 0
}

echo "-- the patch over its base gives the full installer's tree"
full A Full
full B Full
full A Patched
rc=$(run_line '"C:\e2e\Patch.exe" /S /D=C:\Apps\Patched')
check "exit code 0" same "$rc" 0
check "the same tree as the full upgrade, byte for byte" diff -r "$C/Apps/Patched" "$C/Apps/Full"
check "the version folder is B's, empty folders included" diff -r "$C/Apps/Patched/$B" "$WINEPREFIX/pkgB/files"
check "A's folder removed" absent "$C/Apps/Patched/$A"

echo "-- without its base: nothing touched, 1642"
damaged=$C/e2e/Damaged.exe
cp "$C/e2e/Patch.exe" "$damaged"
at=$((LIST_END + ($(stat -c %s "$damaged") - LIST_END) / 2))
byte=$(od -An -tu1 -j "$at" -N1 "$damaged" | tr -d ' ')
printf "$(printf '\\%03o' $((byte ^ 0xFF)))" | dd of="$damaged" bs=1 seek="$at" conv=notrunc status=none
n=0
while IFS='|' read -r what prep want line; do
  n=$((n + 1))
  dir=$C/Apps/Row$n
  eval "$prep"
  before=$(tree_sums "$dir")
  log=$(log_size)
  rc=$(run_line "\"C:\\e2e\\$exe\" /S /D=C:\\Apps\\Row$n")
  check "$what: exit code $want" same "$rc" "$want"
  check "$what: the log line" logged "$log" "$line"
  check "$what: nothing touched" same "$(tree_sums "$dir")" "$before"
done <<ROWS
nothing installed|exe=Patch.exe|1642|ERROR [trivial] 缺少更新所需的版本:$A
another version installed|full O Row\$n; exe=Patch.exe|1642|ERROR [trivial] 缺少更新所需的版本:$A
the new version installed|full B Row\$n; exe=Patch.exe|1642|ERROR [trivial] 缺少更新所需的版本:$A
a listed file changed|full A Row\$n; sed -i "s/^blank/Blank/" "\$dir/$A/with space/a b.txt"; exe=Patch.exe|1642|ERROR [trivial] 缺少更新所需的版本:$A
a listed root item changed|full A Row\$n; printf 'another\\n' > "\$dir/Uninstall.exe"; exe=Patch.exe|1642|ERROR [trivial] 缺少更新所需的版本:$A
a listed file missing|full A Row\$n; rm "\$dir/$A/文档/说明.txt"; exe=Patch.exe|1642|ERROR [trivial] 缺少更新所需的版本:$A
a damaged patch over its base|full A Row\$n; exe=Damaged.exe|1|ERROR [trivial] 安装失败,原因:安装包损坏
ROWS

summary
