#!/usr/bin/env bash
# One wine prefix and one wine server kept for a whole test run, so that each
# start of a Windows program takes a fraction of a second instead of starting
# a server of its own.
#   usage: wine_server.sh path/to/wine path/to/wineserver MARK start|stop
# start: makes the prefix ($WINEPREFIX, or ~/.wine) if it is new and starts a
# server that stays until it is stopped, leaving the file MARK; when such a
# server is running already, it serves as it is. stop: stops the server that
# start started, if it did, and only that one.
set -u
wine=$1 wineserver=$2 mark=$3 action=$4
prefix=${WINEPREFIX:-$HOME/.wine}
export WINEDEBUG=${WINEDEBUG:--all}
limit=300  # seconds for any one step, which only a hang reaches

# quietly COMMAND...: runs it with a deadline, its output out of the way of
# the servers it may leave (they would hold the test's output open).
quietly() { timeout "$limit" "$@" < /dev/null > /dev/null 2>&1; }

case $action in
start)
    mkdir -p "$prefix"
    # A server that a last start of wine left behind (the listing of the
    # tests, say) ends a few seconds after its last program; it is waited
    # for, and then a server is started that stays. One that the MARK names
    # (a run cut short left it) is kept on; one that has not ended in 20 s is
    # kept by someone else: it serves as it is, and stays.
    started=0
    if quietly "$wineserver" -p; then
        started=1
    elif [[ ! -f $mark ]]; then
        timeout 20 "$wineserver" -w < /dev/null > /dev/null 2>&1
        quietly "$wineserver" -p && started=1
    fi
    if ((started)); then
        : > "$mark"
        echo "started a wine server for $prefix"
    else
        echo "a wine server runs for $prefix already: it serves this run"
    fi
    # The first program of a new server starts wine's own background programs,
    # which live as long as the server and inherit that program's output:
    # here, wineboot's, out of the way, not a test's. It also makes the prefix
    # when it is new (the registry files come later, when the server saves).
    # Mostly the listing of the tests, which ctest runs before any test, has
    # made the prefix already, and ctest shows what wine wrote as it did:
    #   wine: failed to open L"C:\\windows\\syswow64\\rundll32.exe": c0000135
    # is wine's setup of the 32-bit half of a new prefix, which Debian's
    # wine64 alone cannot run (no DLL found: that half is wine32's). No
    # setting of WINEDEBUG, WINEARCH or WINEDLLOVERRIDES silences it; only
    # 32-bit programs need that half, and the programs tested here are 64-bit.
    if ((started)) || [[ ! -d $prefix/drive_c ]]; then
        begin=$SECONDS
        quietly "$wine" wineboot --init
        status=$?
        if ((status == 124)); then
            echo "FAIL: waited $limit s for wineboot to start wine in $prefix"
            exit 1
        elif ((status != 0)) || [[ ! -d $prefix/drive_c ]]; then
            echo "FAIL: wineboot could not start wine in $prefix (status $status)"
            exit 1
        fi
        echo "wine started in $((SECONDS - begin)) s"
    fi
    ;;
stop)
    if [[ -f $mark ]]; then
        quietly "$wineserver" -k
        quietly "$wineserver" -w
        rm -f "$mark"
        echo "stopped the wine server for $prefix"
    fi
    ;;
*)
    echo "usage: wine_server.sh path/to/wine path/to/wineserver MARK start|stop" >&2
    exit 2
    ;;
esac
