#!/bin/sh
# Incompressible data, stored with LZMA's fast mode so that packing costs no
# more than unpacking: seconds to decode.
#   makeslow.sh OUT.7z
set -e
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
head -c 96M /dev/urandom > "$work/slow.bin"
7z a -bd -m0=LZMA:a=0:d=64k:fb=5:mf=hc4:mc=1 -mmt=1 "$work/slow.7z" "$work/slow.bin" >/dev/null
mkdir -p "$(dirname "$1")"
mv "$work/slow.7z" "$1"
