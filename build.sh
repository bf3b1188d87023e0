#!/usr/bin/env bash
# Builds the setup pair on Debian with mingw-w64 and runs it under Wine.
#   ./build.sh          install what is missing, build out/win32 (deliverables), out/win64 and out/host
#   ./build.sh test     the same, then run every test under wine64
#   ./build.sh demo     the same, then pack the demo payload, install and uninstall it silently, then show
#                       the interactive installer (on $DISPLAY, or driven under Xvfb with screenshots)
#   ./build.sh screenshots   the same, then screenshots of the windows into out/screenshots
#   ./build.sh bench NAME    the same, then the benchmark bench/NAME.sh (extract, install, patch, ui,
#                            launch, interactive)
#   ./build.sh check32       the same, then the i686 programs' silent install and uninstall under 32-bit
#                            Wine through qemu-user (tools/check32.sh; installs wine32 and qemu for it)
set -euo pipefail
cd "$(dirname "$0")"
ROOT=$PWD
MODE=${1:-build}
# A separate build folder (TARROW_BUILD_DIR) lets several builds run side by
# side; fetched sources are shared under build/deps.
BUILD=${TARROW_BUILD_DIR:-$ROOT/build}
OUT=${TARROW_BUILD_DIR:+$BUILD/out}
OUT=${OUT:-$ROOT/out}
DEPS=$ROOT/build/deps
JOBS=${JOBS:-$(nproc)}
# Paths below the work tree hash alike in every checkout.
export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$ROOT} CCACHE_NOHASHDIR=1

PACKAGES=(g++-mingw-w64-i686-posix g++-mingw-w64-x86-64-posix mingw-w64-tools wine wine64
  xvfb xauth libboost1.81-dev libeasyloggingpp-dev p7zip-full cmake ninja-build googletest
  dpkg-dev clang-format-14 fonts-wine fonts-wqy-microhei imagemagick g++ ccache
  librsvg2-bin qrencode gifsicle optipng xdotool x11-utils xcompmgr hsetroot osslsigncode openssl libx11-dev)

log() { printf '== %s\n' "$*"; }

# Installs whichever of the given packages (default: PACKAGES) are missing.
ensure_packages() {
  (($#)) || set -- "${PACKAGES[@]}"
  local missing=()
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
  done
  if ((${#missing[@]})); then
    log "installing ${missing[*]}"
    apt-get update -qq
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
  fi
}

# Only for check32: 32-bit Wine, and qemu-user to run its i386 code here.
ensure_check32_packages() {
  if ! dpkg --print-foreign-architectures | grep -qx i386; then
    log "enabling the i386 architecture"
    dpkg --add-architecture i386
    apt-get update -qq
  fi
  ensure_packages wine32:i386 qemu-user-static
}

# 7-Zip's sources come from Debian's source package, unpacked under build/.
ensure_7zip_source() {
  local dest=$DEPS/7zip
  [ -f "$dest/CPP/7zip/Archive/7z/7zHandler.cpp" ] && return
  if ! grep -rqs '^Types:.*deb-src\|^deb-src' /etc/apt/sources.list /etc/apt/sources.list.d/; then
    log "adding a deb-src twin of the Debian sources"
    sed -e 's/^Types: deb$/Types: deb-src/' /etc/apt/sources.list.d/debian.sources \
      > /etc/apt/sources.list.d/tarrow-deb-src.sources
  fi
  apt-get update -qq
  rm -rf "$DEPS/7zip-get" && mkdir -p "$DEPS/7zip-get"
  (cd "$DEPS/7zip-get" && apt-get source -qq 7zip >/dev/null 2>&1)
  rm -rf "$dest"
  mv "$DEPS/7zip-get"/7zip-*/ "$dest"
  rm -rf "$DEPS/7zip-get"
}

configure_build() { # name toolchain outdir tests
  local dir=$BUILD/$1
  if [ ! -f "$dir/build.ninja" ]; then
    cmake -S "$ROOT" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release \
      -DCMAKE_TOOLCHAIN_FILE="$ROOT/cmake/toolchain-$2.cmake" \
      -DTARROW_OUT_DIR="$OUT/$3" -DTARROW_MKPACKAGE="$ROOT/out/host/mkpackage" -DTARROW_TESTS="$4" \
      -DTARROW_DEPS_DIR="$DEPS" >/dev/null
  fi
  if ! ninja -C "$dir" -j "$JOBS" >"$dir/ninja.log" 2>&1; then
    grep -v '^\[' "$dir/ninja.log" | tail -150
    echo "build of $1 failed" >&2
    return 1
  fi
}

build_all() {
  ensure_packages
  ensure_7zip_source
  log "host tools"
  if [ ! -f "$BUILD/host/build.ninja" ]; then
    cmake -S "$ROOT/tools" -B "$BUILD/host" -G Ninja -DCMAKE_BUILD_TYPE=Release \
      -DTARROW_OUT_DIR="$ROOT/out/host" >/dev/null
  fi
  ninja -C "$BUILD/host" -j "$JOBS" >/dev/null
  if [ -z "${TARROW_ONLY64:-}" ]; then
    log "win32 (i686)"
    configure_build win32 i686 win32 OFF
  fi
  log "win64 (x86_64, with tests)"
  configure_build win64 x86_64 win64 ON
}

# A throwaway Wine prefix with the fonts the skins ask for, and a wineserver
# kept up for the whole run; "test" makes it as the tests' own prefixes are.
WINE64=/usr/lib/wine/wine64
start_wine() { # [test]
  export WINEDEBUG=-all WINEDLLOVERRIDES=winemenubuilder.exe=d
  export WINEPREFIX=${TARROW_WINEPREFIX:-$(mktemp -d /tmp/tarrow-wine.XXXXXX)}
  log "wine prefix $WINEPREFIX"
  if [ "${1:-}" = test ]; then "$ROOT/tools/wine-test-prefix.sh" || true
  else wineserver -p; "$WINE64" wineboot --init >/dev/null 2>&1 || true; fi
  "$ROOT/tools/wine-prefix-setup.sh" >/dev/null 2>&1 || true
  trap 'wineserver -k 2>/dev/null || true; [ -z "${TARROW_WINEPREFIX:-}" ] && rm -rf "$WINEPREFIX"' EXIT
}

# The prefix every test of the run copies for a prefix of its own
# (tools/wine-test-prefix.sh), made once under the run's display and stopped
# so that its registry lies written in its files.
make_prefix_template() {
  export TARROW_PREFIX_TEMPLATE
  TARROW_PREFIX_TEMPLATE=$(mktemp -d /tmp/tarrow-template.XXXXXX)
  (
    export WINEDEBUG=-all WINEDLLOVERRIDES=winemenubuilder.exe=d WINEPREFIX=$TARROW_PREFIX_TEMPLATE
    TARROW_PREFIX_TEMPLATE= "$ROOT/tools/wine-test-prefix.sh" || true
    wineserver -k 2>/dev/null || true
    wineserver -w
  )
}

# Wine's desktop process comes up with the prefix, so the display must exist
# before the prefix does: the whole test stage runs inside one Xvfb.
run_tests() {
  log "tests"
  xvfb-run -a -s '-screen 0 1280x1024x24' "$ROOT/build.sh" _ctest "${CTEST_ARGS[@]}"
}

case "$MODE" in
  build) build_all ;;
  test)  shift || true; CTEST_ARGS=("$@"); build_all; run_tests ;;
  _ctest) shift; make_prefix_template; start_wine test
         trap 'wineserver -k 2>/dev/null || true; [ -z "${TARROW_WINEPREFIX:-}" ] && rm -rf "$WINEPREFIX"; rm -rf "$TARROW_PREFIX_TEMPLATE"' EXIT
         cd "$BUILD/win64" && ctest --output-on-failure --timeout 900 "$@" ;;
  demo)  build_all; start_wine; OUT=$OUT "$ROOT/tools/demo.sh"
         # Then the windows: on a display for a person to click through, else
         # driven page by page under Xvfb, with a screenshot of each page.
         if [ -n "${DISPLAY:-}" ] && xdpyinfo >/dev/null 2>&1; then
           log "the interactive installer on $DISPLAY: click through it"
           "$WINE64" "$OUT/win64/TarrowSetup.exe" || true
         else
           log "no display: the interactive installer and uninstaller driven under Xvfb"
           xvfb-run -a -s '-screen 0 1280x1024x24' "$ROOT/build.sh" _screenshots
         fi ;;
  screenshots) build_all; xvfb-run -a -s '-screen 0 1280x1024x24' "$ROOT/build.sh" _screenshots ;;
  _screenshots) start_wine; OUT=$OUT "$ROOT/tools/screenshots.sh" ;;
  bench) [ -f "$ROOT/bench/${2:-}.sh" ] || { echo "usage: $0 bench extract|install|patch|ui|launch|interactive" >&2; exit 2; }
         build_all; "$ROOT/bench/$2.sh" ;;
  check32) [ -z "${TARROW_ONLY64:-}" ] || { echo "check32 needs the i686 build: unset TARROW_ONLY64" >&2; exit 2; }
         build_all; ensure_check32_packages
         # The uninstaller opens a window even when silent: a display for it.
         OUT=$OUT xvfb-run -a -s '-screen 0 1280x1024x24' "$ROOT/tools/check32.sh" ;;
  *) echo "usage: $0 [build|test|demo|screenshots|bench NAME|check32]" >&2; exit 2 ;;
esac
