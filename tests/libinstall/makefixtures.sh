#!/bin/sh
# Builds the payload fixtures of test_libinstall: a source tree, packages made
# by mkpackage from it, and damaged or unusual archives made with 7z.
#   makefixtures.sh MKPACKAGE OUTDIR
set -eu
. "$(dirname "$0")/fixturelib.sh"
MK=$1
OUT=$2
start_fixtures "$OUT"

F=tree/files
R=tree/root
mkdir -p $F/bin $F/configurations $F/data "$F/文档" $R
# Empty folders are items of their own (one of them below the install root).
mkdir -p $F/plugins $F/logs/archive $R/cache
printf 'Tarrow test payload\r\n' > $F/readme.txt
: > $F/empty.dat
printf '<staticconfigs><item id="ZKVersionString">10.01.07C</item></staticconfigs>\n' \
  > $F/configurations/staticconfig.xml
i=0
while [ $i -lt 4000 ]; do echo "line $i of a well compressible library stand-in"; i=$((i+1)); done > $F/bin/tool.dll
head -c 65536 /dev/urandom > $F/bin/random.bin
for n in 01 02 03 04 05 06 07 08; do echo "part $n" > $F/data/part$n.txt; done
printf '说明\n' > "$F/文档/说明.txt"
printf 'Ωmega\n' > "$F/Ωmega.txt"
printf 'uninstaller stand-in\n' > $R/Uninstall.exe
printf '[Common]\r\nVersion=10.01.07C\r\n' > $R/Corvo.ini

# The regular package: BCJ2 + LZMA, one block per file, root items as "../".
"$MK" --stub stub.exe --files $F --root-files $R --out good.exe 2>/dev/null
# A stub that already carries a package is refused.
if "$MK" --stub good.exe --files $F --out twice.exe 2>/dev/null; then
  echo "mkpackage accepted a stub that carries a package" >&2
  exit 1
fi
# Its archive part alone, for the decompressor's file entry.
archive_part good.exe good.7z

# No items at all.
(cd $F && 7z a -bso0 -bsp0 ../../empty.7z readme.txt && 7z d -bso0 -bsp0 ../../empty.7z readme.txt)
"$MK" --stub stub.exe --archive empty.7z --out empty.exe 2>/dev/null

# Cut in half: the archive's headers are gone.
SIZE=$(wc -c < good.7z)
head -c $((SIZE / 2)) good.7z > truncated.7z
"$MK" --stub stub.exe --archive truncated.7z --out truncated.exe 2>/dev/null

# One flipped byte in the middle of the packed data (inside random.bin's block).
cp good.7z flipped.7z
OFF=$((SIZE / 2))
flip_byte flipped.7z $OFF
"$MK" --stub stub.exe --archive flipped.7z --out flipped.exe 2>/dev/null

# A method the reader does not carry.
(cd $F && 7z a -bso0 -bsp0 -t7z -m0=LZMA2 -ms=off ../../lzma2.7z readme.txt bin/tool.dll empty.dat)
"$MK" --stub stub.exe --archive lzma2.7z --out lzma2.exe 2>/dev/null

# Names that try to leave the install root: a good item plus one bad name.
(cd $F && 7z a -bso0 -bsp0 -t7z -m0=BCJ2 -m1=LZMA -m2=LZMA -m3=LZMA -mb0:1 -mb0s1:2 -mb0s2:3 \
  ../../twoitems.7z readme.txt data/part01.txt)
n=0
for bad in '../../evil.txt' 'sub/../../evil.txt' '../a/../evil.txt' '/abs.txt' 'C:/evil.txt' \
           'C:evil.txt' '//server/share/evil.txt' '..\..\evil.txt' 'a//b.txt' './evil.txt' \
           'evil.txt:stream' '...'; do
  n=$((n + 1))
  cp twoitems.7z escape$n.7z
  7z rn -bso0 -bsp0 escape$n.7z data/part01.txt "$bad"
  "$MK" --stub stub.exe --archive escape$n.7z --out escape$n.exe 2>/dev/null
  printf '%s\n' "$bad" >> escape-names.txt
done
echo $n > escape-count.txt

# Many blocks for several decoders: sixteen incompressible ones and one large,
# well compressible block (the one a small memory budget makes decode alone).
M=many/files
mkdir -p $M many/root
for n in 01 02 03 04 05 06 07 08 09 10 11 12 13 14 15 16; do head -c 24576 /dev/urandom > $M/p$n.bin; done
i=0
while [ $i -lt 12000 ]; do echo "record $i of a large and well compressible data file"; i=$((i+1)); done > $M/p17big.txt
printf 'root item\r\n' > many/root/Corvo.ini
"$MK" --stub stub.exe --files $M --root-files many/root --out many.exe 2>/dev/null
archive_part many.exe many.7z
# One damaged block in each half of the archive.
flip_byte_in_item many.7z p03.bin damaged-first.7z
flip_byte_in_item many.7z p14.bin damaged-second.7z
"$MK" --stub stub.exe --archive damaged-first.7z --out damaged-first.exe 2>/dev/null
"$MK" --stub stub.exe --archive damaged-second.7z --out damaged-second.exe 2>/dev/null
rm -f ./*.7z.tmp
