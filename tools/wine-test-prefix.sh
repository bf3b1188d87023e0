#!/bin/sh
# A new Wine prefix at $WINEPREFIX for the tests, its server started. They run
# under Xvfb with no window manager: Wine must not treat its windows as
# managed, or every hide of one waits two seconds for a window manager's
# answer that never comes. A copy of $TARROW_PREFIX_TEMPLATE (made once by
# the test run, stopped) is the same prefix for a fraction of a wineboot.
if [ -n "${TARROW_PREFIX_TEMPLATE:-}" ] && [ -f "$TARROW_PREFIX_TEMPLATE/system.reg" ] &&
  [ -z "$(ls -A "$WINEPREFIX")" ]; then
  # Before the server starts: it reads the registry files as it starts.
  cp -a "$TARROW_PREFIX_TEMPLATE/." "$WINEPREFIX/"
  wineserver -p
  exit 0
fi
wineserver -p
/usr/lib/wine/wine64 wineboot --init >/dev/null 2>&1
/usr/lib/wine/wine64 reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f >/dev/null 2>&1
