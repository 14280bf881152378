#!/usr/bin/env bash
# Runs a Windows program under Wine: wine-run.sh PREFIX PROGRAM [ARGUMENT...]
#
# The 64-bit loader of Debian's wine64 is called straight: the "wine" wrapper would pick a 32-bit
# loader where 32-bit Wine is installed too. The Wine prefix PREFIX is made at the first run,
# and a wine server is kept running for it; both are started with their standard streams on
# /dev/null, since Wine's service processes inherit the descriptors of the process that starts
# them and would otherwise hold a caller's pipes open until the server ends.
set -euo pipefail
prefix=$1
shift
export WINEPREFIX=$prefix WINEDEBUG=-all
export WINELOADER=${WINELOADER:-/usr/lib/wine/wine64}
export WINESERVER=${WINESERVER:-/usr/lib/wine/wineserver64}
# No dialogs, no desktop integration: a prefix for console programs.
export WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-mscoree,mshtml,winemenubuilder.exe=}

if [ ! -f "$prefix/.made" ] || ! "$WINESERVER" -k0 </dev/null >/dev/null 2>&1; then
  mkdir -p "$(dirname "$prefix")"
  (
    flock 9
    if [ ! -f "$prefix/.made" ]; then
      "$WINELOADER" wineboot --init </dev/null >/dev/null 2>&1
      touch "$prefix/.made"
    fi
    "$WINESERVER" --persistent </dev/null >/dev/null 2>&1 || true
  ) 9>"$prefix.lock"
fi
exec "$WINELOADER" "$@"
