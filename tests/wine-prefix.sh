#!/bin/sh
# Makes the Wine prefix of the tests (WINEPREFIX) and leaves one persistent server for it while
# they run. The server Debian starts exits as its last client goes, and the next client can meet
# it on its way out ("recvmsg: Connection reset by peer"); one server for the whole run cannot.
# Usage: wine-prefix.sh WINE WINESERVER
wine=$1 wineserver=$2
"$wineserver" -k 2>/dev/null  # a server left from an earlier run
"$wineserver" -w || exit 1
"$wine" wineboot --init || exit 1
# The registry reaches its files when that server goes: the regsvr32 test copies them.
"$wineserver" -w || exit 1
"$wineserver" -p </dev/null >/dev/null 2>&1 || exit 1
# The services start with the first program and live as long as the server: started here, they
# do not hold the output of a test open.
exec "$wine" cmd /c exit </dev/null >/dev/null 2>&1
