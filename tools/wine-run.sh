#!/bin/sh
# Runs one Windows program of the x86_64 build under wine64 (never the wine
# wrapper: it starts the 32-bit loader, which cannot run here).
export WINEDEBUG=${WINEDEBUG:--all}
export WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-winemenubuilder.exe=d}
exec /usr/lib/wine/wine64 "$@"
