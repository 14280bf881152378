#!/usr/bin/env bash
# Runs a Windows program under Wine: wine-run.sh PREFIX PROGRAM [ARGUMENT...]
#
# The 64-bit loader of Debian's wine64 is called straight: the "wine" wrapper would pick a 32-bit
# loader where 32-bit Wine is installed too. The Wine prefix PREFIX is made at the first run.
#
# A wine server is kept running for the prefix, and its session is booted here, both with their
# standard streams on /dev/null: the first program of a new server's session starts Wine's
# service processes (services.exe, winedevice.exe, ...), which inherit its standard error and
# would hold the caller's pipe open for as long as the server lives, so that a caller waiting for
# the end of the program's output waits until its timeout. A server started by a program itself
# ends three seconds after its last program, and the next program would boot a new session:
# hence the persistent server, started before anything else runs.
set -euo pipefail
prefix=$1
shift
export WINEPREFIX=$prefix WINEDEBUG=-all
export WINELOADER=${WINELOADER:-/usr/lib/wine/wine64}
export WINESERVER=${WINESERVER:-/usr/lib/wine/wineserver64}
# No dialogs, no desktop integration: a prefix for console programs.
export WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-mscoree,mshtml,winemenubuilder.exe=}

server_running() {
  "$WINESERVER" -k0 </dev/null >/dev/null 2>&1
}

if ! server_running; then
  mkdir -p "$prefix"
  (
    flock 9
    # Nor does the lock go to them: they would hold it for as long as the server lives.
    if ! server_running; then
      "$WINESERVER" --persistent </dev/null >/dev/null 2>&1 9>&-
      "$WINELOADER" wineboot --init </dev/null >/dev/null 2>&1 9>&-
    fi
  ) 9>"$prefix.lock"
fi
exec "$WINELOADER" "$@"
