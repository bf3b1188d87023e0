#!/usr/bin/env bash
# Interactive-install benchmark (on demand, not part of the tests): under Xvfb
# in a throwaway Wine prefix, for the demo package and for the ~300 MB payload
# of bench/extract.sh (SHAPE as there), RUNS times each, alternating:
#   open     start of the process to the options page shown (the installer's
#            log line written when its opening animation has ended)
#   install  the click on install to the finish page (its log line), with
#            the part after the engine's own "done" line shown apart (wait)
#   silent   `setup.exe /S` of the same package, start to exit
# Medians, the ratio install/silent and the difference less the bar's
# minimum run (100 ticks of 50 ms).
#   bench/interactive.sh     (after ./build.sh; TARROW_BUILD_DIR as for build.sh; RUNS=5, SHAPE,
#                             PAYLOADS="demo large")
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$PWD
if [ -z "${TARROW_BENCH_XVFB:-}" ]; then
  # Wine's desktop comes up with the prefix: the display must exist first.
  TARROW_BENCH_XVFB=1 exec xvfb-run -a -s '-screen 0 1280x1024x24' "$0" "$@"
fi
BUILD=${TARROW_BUILD_DIR:-$ROOT/build}
OUT=${TARROW_BUILD_DIR:+$BUILD/out}
OUT=${OUT:-$ROOT/out}
INSTALLER=$OUT/win64/installer.exe
DEMO=$OUT/win64/TarrowSetup.exe
MK=$ROOT/out/host/mkpackage
WORK=${BENCH_DIR:-/tmp/tarrow-interactive-bench}
RUNS=${RUNS:-5}
PAYLOADS=${PAYLOADS:-demo large}
BAR_MIN_MS=5000
WINE64=/usr/lib/wine/wine64
. bench/payload.sh
[ -x "$MK" ] && [ -f "$INSTALLER" ] && [ -f "$DEMO" ] || { echo "run ./build.sh first ($DEMO)" >&2; exit 1; }

rm -rf "$WORK" && mkdir -p "$WORK"
echo "== load: $(uptime)"
if [[ " $PAYLOADS " == *" large "* ]]; then
  echo "== generating the large payload in $WORK"
  make_payload "$WORK"
  mkdir -p "$WORK/files/configurations"
  printf '<staticconfigs><item id="ZKVersionString">10.01.07C</item></staticconfigs>\n' \
    > "$WORK/files/configurations/staticconfig.xml"
  "$MK" --stub "$INSTALLER" --files "$WORK/files" --root-files "$WORK/root" --out "$WORK/large.exe" >/dev/null
  echo "large: setup_bytes=$(stat -c %s "$WORK/large.exe") $(payload_stats "$WORK")"
fi
cp "$DEMO" "$WORK/demo.exe"
echo "demo: setup_bytes=$(stat -c %s "$WORK/demo.exe")"

export WINEPREFIX=$WORK/wineprefix
mkdir -p "$WINEPREFIX"
wineserver -p
trap 'wineserver -k 2>/dev/null || true' EXIT
"$WINE64" wineboot --init >/dev/null 2>&1 || true
"$ROOT/tools/wine-prefix-setup.sh" >/dev/null 2>&1 || true
C=$WINEPREFIX/drive_c
LOG=$C/users/Public/Documents/TarrowData/installlog.log
TARGET="$C/Program Files (x86)/Tarrow"

gbk() { printf '%s' "$1" | iconv -f UTF-8 -t GBK; }
SHOWN=$(gbk '安装窗口已显示')
FINISHED=$(gbk '安装成功,显示完成页')
ENGINE_START=$(gbk '开始安装...')
ENGINE_DONE=$(gbk '安装完成，通知界面')

# log_time TEXT: the time stamp (epoch seconds) of TEXT's first line in the
# log; status 1 while there is none.
log_time() {
  local line
  line=$(LC_ALL=C grep -a -F -m1 -- "$1" "$LOG" 2>/dev/null) || return 1
  # "dd/MM/yyyy HH:mm:ss.mmm": the installer's local time, this host's zone.
  echo "$line" | awk '{ split($1, d, "/"); printf "%s-%s-%s %s\n", d[3], d[2], d[1], $2 }' |
    xargs -I{} date -d {} +%s.%N
}
# wait_log TEXT SECONDS: log_time once TEXT is there; fails after SECONDS or
# when the installer has ended. The time comes from the log, so the polling
# can be slow, and must be: on two cores it would slow the installer down.
wait_log() {
  local i
  for i in $(seq 1 $(($2 * 4))); do
    if LC_ALL=C grep -q -a -F -- "$1" "$LOG" 2>/dev/null; then
      log_time "$1"
      return
    fi
    kill -0 "$pid" 2>/dev/null || return 1
    sleep 0.25
  done
  return 1
}
fresh() { rm -rf "$TARGET" "$LOG"; sync; }

# silent NAME: one `/S` install, start to exit, into silent_NAME.
silent() {
  local t0 t1
  fresh
  t0=$(now)
  "$WINE64" "$WORK/$1.exe" /S >/dev/null 2>&1 || { echo "silent install of $1 failed" >&2; exit 1; }
  t1=$(now)
  [ -f "$TARGET/Uninstall.exe" ] || { echo "silent install of $1 left no Uninstall.exe" >&2; exit 1; }
  eval "silent_$1+=($(ms "$t0" "$t1")) sengine_$1+=($(ms "$(log_time "$ENGINE_START")" "$(log_time "$ENGINE_DONE")"))"
}

# interactive NAME: start, options page, license box and install clicked,
# finish page; into open_NAME, install_NAME and wait_NAME.
interactive() {
  local t0 t1 shown started done finished wid X Y WIDTH HEIGHT SCREEN
  fresh
  t0=$(now)
  "$WINE64" "$WORK/$1.exe" >/dev/null 2>&1 &
  pid=$!
  shown=$(wait_log "$SHOWN" 60) || { echo "$1: the options page did not show" >&2; exit 1; }
  wid=$(xdotool search --onlyvisible --name '^Tarrow' | head -1)
  eval "$(xdotool getwindowgeometry --shell "$wid")"
  # Window coordinates at 100 per cent: the license box, then install.
  xdotool mousemove --sync $((X + 58)) $((Y + 360)) click 1 mousemove --sync $((X + 299)) $((Y + 303))
  t1=$(now)
  xdotool click 1
  finished=$(wait_log "$FINISHED" 900) || { echo "$1: no finish page" >&2; exit 1; }
  done=$(log_time "$ENGINE_DONE")
  started=$(log_time "$ENGINE_START")
  kill "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  [ -f "$TARGET/Uninstall.exe" ] || { echo "interactive install of $1 left no Uninstall.exe" >&2; exit 1; }
  eval "open_$1+=($(ms "$t0" "$shown")) install_$1+=($(ms "$t1" "$finished")) wait_$1+=($(ms "$done" "$finished"))" \
    "engine_$1+=($(ms "$started" "$done"))"
}

for name in $PAYLOADS; do
  eval "silent_$name=() sengine_$name=() open_$name=() install_$name=() wait_$name=() engine_$name=()"
done
# A first start in a new prefix builds Wine's font and desktop state: not timed.
interactive demo
eval "open_demo=() install_demo=() wait_demo=() engine_demo=()"
for r in $(seq 1 "$RUNS"); do
  for name in $PAYLOADS; do
    # Alternate which goes first, so neither always meets a warm cache.
    if ((r % 2)); then silent "$name"; interactive "$name"
    else interactive "$name"; silent "$name"; fi
    eval "echo \"run $r $name: open_ms=\${open_$name[-1]} install_ms=\${install_$name[-1]}\" \
      \"(engine \${engine_$name[-1]}, after its end \${wait_$name[-1]})\" \
      \"silent_ms=\${silent_$name[-1]} (engine \${sengine_$name[-1]})\""
  done
done

echo "== medians of $RUNS runs; load: $(uptime)"
for name in $PAYLOADS; do
  eval "o=\$(median \"\${open_$name[@]}\") i=\$(median \"\${install_$name[@]}\")" \
    "w=\$(median \"\${wait_$name[@]}\") e=\$(median \"\${engine_$name[@]}\")" \
    "s=\$(median \"\${silent_$name[@]}\") se=\$(median \"\${sengine_$name[@]}\")"
  awk -v n="$name" -v o="$o" -v i="$i" -v w="$w" -v e="$e" -v s="$s" -v se="$se" -v b="$BAR_MIN_MS" 'BEGIN {
    printf "%-5s open_ms=%d install_ms=%d (engine %d, after its end %d) silent_ms=%d (engine %d)\n", n, o, i, e, w, s, se
    printf "      ratio install/silent=%.2f engine interactive/silent=%.2f install-silent=%d, less the bar minimum %d: %d\n",
      i/s, e/se, i - s, b, i - s - b }'
done
