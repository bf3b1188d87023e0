# Shared by the benchmarks (sourced, not run): the ~300 MB, ~700-file payload
# of compressible and incompressible files (or the many-small-files one),
# timing helpers and the mingw command line that links a bench program
# against our libraries.
# Expects ROOT (the tree) and BUILD (TARROW_BUILD_DIR or build/).

export LC_ALL=C.UTF-8 WINEDEBUG=-all WINEDLLOVERRIDES=winemenubuilder.exe=d

now() { date +%s.%N; }
ms() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.0f", (b - a) * 1000 }'; }
winpath() { printf 'Z:%s' "$1" | tr / '\\'; }
median() { printf '%s\n' "$@" | sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

# make_payload DIR: DIR/files (the package's files) and DIR/root (its "../" items),
# of the shape SHAPE names: "large" (default), "small" (make_small_payload)
# or "few" (make_few_payload).
make_payload() {
  case "${SHAPE:-large}" in
    small) make_small_payload "$1"; return ;;
    few) make_few_payload "$1"; return ;;
  esac
  local dir=$1 i
  rm -rf "$dir/files" "$dir/root"
  mkdir -p "$dir/files/text" "$dir/files/logs" "$dir/files/bin" "$dir/root"
  set +o pipefail  # head ends the generators early on purpose
  # 500 small text files (~50 KB), 150 log-like files (~1 MB), 50 random files (2.5 MB).
  seq 1 2000 | sed 's/$/ some text of a small configuration or script file/' > "$dir/line.txt"
  for i in $(seq 1 500); do head -c 51200 "$dir/line.txt" > "$dir/files/text/t$i.txt"; done
  for i in $(seq 1 150); do
    seq $((i * 1000)) $((i * 1000 + 60000)) | sed 's/^/INFO worker request id=/' | head -c 1048576 \
      > "$dir/files/logs/l$i.log"
  done
  for i in $(seq 1 50); do head -c 2621440 /dev/urandom > "$dir/files/bin/r$i.bin"; done
  set -o pipefail
  echo "[Common]" > "$dir/root/Corvo.ini"
  head -c 100000 /dev/urandom > "$dir/root/Uninstall.exe"
  rm -f "$dir/line.txt"
}

# make_small_payload DIR: ~100 MB in ~2,300 files, the shape of an application
# that ships headers and many shared libraries: this host's C++ and Boost.Spirit
# headers and its shared libraries below 2 MB.
make_small_payload() {
  local dir=$1
  rm -rf "$dir/files" "$dir/root"
  mkdir -p "$dir/files/include" "$dir/files/lib" "$dir/root"
  cp -rL /usr/include/c++/12 "$dir/files/include/c++"
  cp -rL /usr/include/boost/spirit "$dir/files/include/spirit"
  find /usr/lib/x86_64-linux-gnu -maxdepth 1 -name '*.so*' -type f -size -2M \
    -exec cp -L -t "$dir/files/lib" {} +
  echo "[Common]" > "$dir/root/Corvo.ini"
  head -c 100000 /dev/urandom > "$dir/root/Uninstall.exe"
}

# make_few_payload DIR: ~270 MB in 12 files of 20 to 35 MB, half of them
# incompressible (media, packed data), half text-like logs.
make_few_payload() {
  local dir=$1 i
  rm -rf "$dir/files" "$dir/root"
  mkdir -p "$dir/files/media" "$dir/files/data" "$dir/root"
  set +o pipefail  # head ends the generators early on purpose
  for i in 1 2 3 4 5 6; do
    head -c $(((19 + i * 2) * 1048576)) /dev/urandom > "$dir/files/media/m$i.pak"
    seq $((i * 7000000)) $((i * 7000000 + 2500000)) | sed 's/^/INFO worker request id=/' |
      head -c $(((18 + i * 2) * 1048576)) > "$dir/files/data/d$i.log"
  done
  set -o pipefail
  echo "[Common]" > "$dir/root/Corvo.ini"
  head -c 100000 /dev/urandom > "$dir/root/Uninstall.exe"
}

# payload_stats DIR: the figures of a payload made by make_payload.
payload_stats() {
  echo "items=$(find "$1/files" "$1/root" -type f | wc -l) unpacked_bytes=$(du -sb "$1/files" "$1/root" | awk '{s+=$1} END {print s}')"
}

# archive_of SETUP OUT7Z: the 7z archive behind a packaged installer.
archive_of() {
  local e p
  e=$(od -An -tu4 -j60 -N4 "$1" | tr -d ' ')  # e_lfanew; P sits at e_lfanew + 8
  p=$(od -An -tu4 -j$((e + 8)) -N4 "$1" | tr -d ' ')
  tail -c +$((p + 10)) "$1" > "$2"
}

# build_bench_program SRC EXE: a bench program linked with our libraries.
build_bench_program() {
  local lib=$BUILD/win64/lib
  x86_64-w64-mingw32-g++-posix -O2 -std=c++17 -DUNICODE -D_UNICODE -DWIN32_LEAN_AND_MEAN -DNOMINMAX \
    -D_WIN32_WINNT=0x0601 -DZ7_EXTRACT_ONLY -DZ7_NO_CRYPTO -DELPP_THREAD_SAFE -DELPP_NO_DEFAULT_LOG_FILE \
    '-DELPP_DEFAULT_LOGGER="trivial"' -DELPP_NO_CHECK_MACROS -DELPP_DISABLE_DEFAULT_CRASH_HANDLING \
    -DELPP_WINSOCK2 -municode -I"$ROOT/src" -I"$BUILD/win64/elpp" -isystem "$ROOT/build/deps/7zip/CPP" \
    -isystem "$ROOT/build/deps/7zip" -fexec-charset=GBK \
    "$1" -o "$2" \
    "$lib/libtarrow_libinstall.a" "$lib/libtarrow_common.a" "$lib/libsevenzip.a" "$lib/libeasylogging.a" \
    -lws2_32 -loleaut32 -luuid -lole32 -lshlwapi -lshell32 -lpsapi -ladvapi32 -luserenv \
    -static -static-libgcc -static-libstdc++
}

# A throwaway prefix below the bench folder unless TARROW_WINEPREFIX names one.
init_prefix() {
  export WINEPREFIX=${TARROW_WINEPREFIX:-$1/wineprefix}
  /usr/lib/wine/wine64 wineboot --init >/dev/null 2>&1 || true
}
