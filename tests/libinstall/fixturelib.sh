# Shared by the libinstall fixture scripts; sourced, not run.

# A minimal PE stub: MZ header whose e_lfanew points at "PE\0\0" and a COFF header.
make_stub() { # FILE
  { printf 'MZ'; head -c 58 /dev/zero; printf '\100\000\000\000PE\000\000'; head -c 20 /dev/zero; } > "$1"
}

# Empties OUTDIR and works in it, starting with the stub (stub.exe).
start_fixtures() { # OUTDIR
  export LC_ALL=C.UTF-8
  rm -rf "$1"
  mkdir -p "$1"
  cd "$1"
  make_stub stub.exe
}

# The 7z archive behind a package made on make_stub's stub (its time stamp
# field, at 0x40 + 8, holds the header's offset; the archive follows 9 bytes on),
# without the digest mkpackage writes behind an archive it packs.
archive_part() { # PACKAGE OUT.7z
  p=$(od -An -tu4 -j72 -N4 "$1" | tr -d ' ')
  tail -c +$((p + 10)) "$1" | head -c -36 > "$2"
}

# Inverts the byte at OFFSET of FILE in place.
flip_byte() { # FILE OFFSET
  b=$(od -An -tu1 -j"$2" -N1 "$1" | tr -d ' ')
  printf "\\$(printf %03o $((b ^ 255)))" | dd of="$1" bs=1 seek="$2" conv=notrunc 2>/dev/null
}

# Copies ARCHIVE to OUT with a byte flipped in the middle of ITEM's packed
# block (blocks lie in item order after the 32-byte signature header).
flip_byte_in_item() { # ARCHIVE ITEM OUT
  off=$(7z l -slt "$1" | awk -v want="$2" '
    /^Path = / { path = substr($0, 8) }
    /^Packed Size = / { ps = substr($0, 15) + 0; if (path == want) { print 32 + off + int(ps / 2); exit } off += ps }')
  [ -n "$off" ] || { echo "no item $2 in $1" >&2; exit 1; }
  cp "$1" "$3"
  flip_byte "$3" "$off"
}
