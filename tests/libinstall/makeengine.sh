#!/bin/sh
# Builds the install-engine fixtures: small payloads packed by mkpackage
# behind a minimal stub, one per case the engine tests need.
#   makeengine.sh MKPACKAGE OUTDIR
set -eu
. "$(dirname "$0")/fixturelib.sh"
MK=$1
OUT=$2
start_fixtures "$OUT"

# payload NAME VERSION-ITEM-XML: a version folder with setup.xml, CorvoX.dll,
# a subfolder and empty folders, and root items (an empty folder among them).
payload() {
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
  "$MK" --stub stub.exe --files $d/files --root-files $d/root --out $1.exe 2>/dev/null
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
rm -rf src *.7z
