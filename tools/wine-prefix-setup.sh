#!/bin/sh
# Fonts for a fresh prefix: Wine's Tahoma in the prefix's Fonts folder, and the
# skins' Chinese face mapped to WenQuanYi Micro Hei.
set -e
fonts="$WINEPREFIX/drive_c/windows/Fonts"
mkdir -p "$fonts"
for f in /usr/share/wine/fonts/tahoma*.ttf; do [ -f "$f" ] && cp "$f" "$fonts/"; done
[ -f /usr/share/fonts/truetype/wqy/wqy-microhei.ttc ] && cp /usr/share/fonts/truetype/wqy/wqy-microhei.ttc "$fonts/"
# regedit reads non-ASCII names only from a UTF-16LE file with a byte-order mark.
reg=$(mktemp --suffix=.reg)
{
  printf '\377\376'
  printf 'Windows Registry Editor Version 5.00\r\n\r\n[HKEY_CURRENT_USER\\Software\\Wine\\Fonts\\Replacements]\r\n"\345\276\256\350\275\257\351\233\205\351\273\221"="WenQuanYi Micro Hei"\r\n' |
    iconv -f UTF-8 -t UTF-16LE
} > "$reg"
/usr/lib/wine/wine64 regedit /S "$(/usr/lib/wine/wine64 winepath -w "$reg" 2>/dev/null || echo "$reg")"
rm -f "$reg"
