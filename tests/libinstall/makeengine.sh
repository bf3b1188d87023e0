#!/bin/sh
# Builds the install-engine fixtures: small payloads packed by mkpackage
# behind a minimal stub, one per case the engine tests need.
#   makeengine.sh MKPACKAGE OUTDIR
set -eu
. "$(dirname "$0")/fixturelib.sh"
MK=$1
OUT=$2
start_fixtures "$OUT"

# tree NAME VERSION-ITEM-XML: a version folder with setup.xml, CorvoX.dll,
# a subfolder and empty folders, and root items (an empty folder among them).
tree() {
  d=src/$1
  mkdir -p $d/files/configurations $d/files/bin $d/files/plugins $d/files/logs/archive $d/root/cache
  if [ -n "$2" ]; then printf '%s\n' "$2" > $d/files/configurations/staticconfig.xml; fi
  cat > $d/files/setup.xml <<'XML'
<setup>
  <install>
    <reg>
      <item key="HKEY_CURRENT_USER" subkey="Software\TarrowTest\Engine" name="Root" type="REG_SZ" value="$INSTDIR"/>
      <item key="HKEY_CURRENT_USER" subkey="Software\TarrowTest\Engine" name="Version" type="REG_SZ" value="$VERSION"/>
    </reg>
  </install>
</setup>
XML
  printf 'extension %s\n' "$1" > $d/files/CorvoX.dll
  printf 'library %s\n' "$1" > $d/files/bin/tool.dll
  printf 'readme %s\n' "$1" > $d/files/readme.txt
  printf 'main program %s\n' "$1" > $d/root/Corvo.exe
}

pack() { # NAME: src/NAME packed into NAME.exe
  "$MK" --stub stub.exe --files src/$1/files --root-files src/$1/root --out $1.exe 2>/dev/null
}

payload() {
  tree "$1" "$2"
  pack "$1"
}

V='<staticconfigs><item id="VersionString">x</item><item id="ZKVersionString">10.01.07C</item></staticconfigs>'
payload good "$V"
payload newer '<staticconfigs><item id="ZKVersionString">10.01.08C</item></staticconfigs>'
payload noconfig ""
payload malformed '<staticconfigs><item id="ZKVersionString">10.01.07C</item>'
payload noid '<staticconfigs><item>first</item><item id="ZKVersionString">10.01.07C</item></staticconfigs>'
payload noitem '<staticconfigs><item id="VersionString">10.01.07C</item></staticconfigs>'
payload hostile '<staticconfigs><item id="ZKVersionString">..\..</item></staticconfigs>'
payload dots '<staticconfigs><item id="ZKVersionString">..</item></staticconfigs>'
payload drive '<staticconfigs><item id="ZKVersionString">C:</item></staticconfigs>'
payload empty '<staticconfigs><item id="ZKVersionString"></item></staticconfigs>'
# A version that itself matches the old-version pattern must survive its own install.
payload patterned '<staticconfigs><item id="ZKVersionString">10.01.09N</item></staticconfigs>'

# The good package with one byte of packed data flipped.
archive_part good.exe good.7z
SIZE=$(wc -c < good.7z)
cp good.7z corrupt.7z
OFF=40
flip_byte corrupt.7z $OFF
"$MK" --stub stub.exe --archive corrupt.7z --out corrupt.exe 2>/dev/null
# A patch from pbase (10.01.07N) to pnext (10.01.08N), assembled here by hand:
# the stub, "Pch.", the unpacked size, the list's length, the list, and the
# archive of what pnext does not share with pbase.
le32() { # N: four little-endian bytes
  printf "$(printf '\\%03o\\%03o\\%03o\\%03o' $(($1 & 255)) $(($1 >> 8 & 255)) $(($1 >> 16 & 255)) $(($1 >> 24 & 255)))"
}
patch_image() { # OUT LIST ARCHIVE
  cp stub.exe "$1"
  le32 $(wc -c < stub.exe) | dd of="$1" bs=1 seek=72 conv=notrunc 2>/dev/null
  { printf 'Pch.\000'; le32 4000000; le32 $(wc -c < "$2"); cat "$2" "$3"; } >> "$1"
}
version_xml() { printf '<staticconfigs><item id="ZKVersionString">%s</item></staticconfigs>\n' "$1"; }
tree pbase "$(version_xml 10.01.07N)"
printf '[Common]\r\nVersion=10.01.07N\r\n' > src/pbase/root/Corvo.ini
printf 'going away\n' > src/pbase/files/old.txt
# More than one read of the hash's buffer.
seq 1 400000 > src/pbase/files/bin/big.dat
pack pbase
cp -r src/pbase src/pnext
version_xml 10.01.08N > src/pnext/files/configurations/staticconfig.xml
printf '[Common]\r\nVersion=10.01.08N\r\n' > src/pnext/root/Corvo.ini
printf 'readme next\n' > src/pnext/files/readme.txt
rm src/pnext/files/old.txt
mkdir -p "src/pnext/files/new folder" && printf 'added\n' > "src/pnext/files/new folder/added file.txt"
pack pnext
# What pnext shares with pbase goes into the list (root items as "../x"),
# the rest and every empty folder into the archive.
mkdir -p src/pchg/files
printf 'base 10.01.07N\n' > list
(cd src/pnext/files && find . -type f | sed 's|^\./||' | sort) | while IFS= read -r f; do
  if cmp -s "src/pnext/files/$f" "src/pbase/files/$f"; then
    printf '%s %s %s\n' "$(wc -c < "src/pnext/files/$f")" "$(sha256sum < "src/pnext/files/$f" | cut -c1-64)" "$f" >> list
  else
    mkdir -p "src/pchg/files/$(dirname "$f")" && cp "src/pnext/files/$f" "src/pchg/files/$f"
  fi
done
mkdir -p src/pchg/files/plugins src/pchg/files/logs/archive src/pchg/root/cache
(cd src/pnext/root && find . -type f | sed 's|^\./||' | sort) | while IFS= read -r f; do
  if cmp -s "src/pnext/root/$f" "src/pbase/root/$f"; then
    printf '%s %s ../%s\n' "$(wc -c < "src/pnext/root/$f")" "$(sha256sum < "src/pnext/root/$f" | cut -c1-64)" "$f" >> list
  else
    cp "src/pnext/root/$f" "src/pchg/root/$f"
  fi
done
pack pchg
archive_part pchg.exe pchg.7z
patch_image patch.exe list pchg.7z
# Lists a file the archive carries as well.
{ cat list; printf '%s %s readme.txt\n' "$(wc -c < src/pbase/files/readme.txt)" \
    "$(sha256sum < src/pbase/files/readme.txt | cut -c1-64)"; } > dup.list
patch_image patchdup.exe dup.list pchg.7z
# The list's last line cut off.
head -c -1 list > cut.list
patch_image patchcut.exe cut.list pchg.7z
rm -f pchg.exe list dup.list cut.list
rm -rf src *.7z
