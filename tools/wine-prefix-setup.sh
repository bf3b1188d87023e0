#!/bin/sh
# Fonts for a fresh prefix: Wine's Tahoma in the prefix's Fonts folder, and the
# skins' Chinese face mapped to WenQuanYi Micro Hei.
set -e
fonts="$WINEPREFIX/drive_c/windows/Fonts"
mkdir -p "$fonts"
for f in /usr/share/wine/fonts/tahoma*.ttf; do [ -f "$f" ] && cp "$f" "$fonts/"; done
[ -f /usr/share/fonts/truetype/wqy/wqy-microhei.ttc ] && cp /usr/share/fonts/truetype/wqy/wqy-microhei.ttc "$fonts/"
reg=$(mktemp --suffix=.reg)
printf 'REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\Wine\\Fonts\\Replacements]\n"\xe5\xbe\xae\xe8\xbd\xaf\xe9\x9b\x85\xe9\xbb\x91"="WenQuanYi Micro Hei"\n' > "$reg"
/usr/lib/wine/wine64 regedit "$reg"
rm -f "$reg"
