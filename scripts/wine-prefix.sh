#!/usr/bin/env bash
# wine-prefix.sh start|stop PREFIX: a private Wine prefix whose server stays up
# between test processes; "stop" ends only that prefix's wineserver.
set -euo pipefail
action=$1
export WINEPREFIX=$(realpath -m "$2")
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
case "$action" in
  start)
    mkdir -p "$WINEPREFIX"
    if [ ! -f "$WINEPREFIX/system.reg" ]; then
      timeout 300 wineboot -i >/dev/null 2>&1 || true
    fi
    wineserver -p >/dev/null 2>&1 || true
    # Start the prefix's services now, detached from any caller's pipes: a service that a
    # test process started would keep that test's output pipe open after the test ended.
    timeout 120 wineboot >/dev/null 2>&1 </dev/null || true
    timeout 60 wine cmd /c exit >/dev/null 2>&1 </dev/null || true
    # No debugger for a crash: the test process ends at once with the exception's code (the
    # debugger would wait on its dialog until the test's time-out, and without the dialog
    # it ends the process with status 0, which would read as a pass).
    timeout 60 wine reg add 'HKLM\Software\Microsoft\Windows NT\CurrentVersion\AeDebug' /v Debugger \
      /t REG_SZ /d '' /f >/dev/null 2>&1 </dev/null || true
    ;;
  stop)
    wineserver -k >/dev/null 2>&1 || true
    ;;
esac
