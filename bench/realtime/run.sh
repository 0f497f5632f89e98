#!/usr/bin/env bash
# run.sh [ARGS...]: builds the windows preset's converter module and realtime_playback,
# starts a private Wine prefix (the module registered) and a 1920x1080 Xvfb display for the
# renderer's window, runs realtime_playback ARGS (default: the 1080p motion run) on all
# cores, then on cores 0 and 1, and stops both. The exit status is that of the all-cores run.
set -uo pipefail
cd "$(dirname "$0")/../.."
cmake --preset windows >/dev/null && cmake --build --preset windows --target ZMFramerateConverter realtime_playback >/dev/null || exit 2
build=$PWD/build/windows
prefix=$build/realtime-wineprefix
export WINEPREFIX=$prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="

# The renderer's window needs a display, which the prefix's desktop takes when it starts.
source scripts/xvfb.sh
xvfb_pid=
start_xvfb 120 149 1920x1080x24 || { echo "realtime playback: no X display could be started"; exit 2; }

./scripts/wine-prefix.sh start "$prefix"
module=$(winepath -w "$build/module/ZMFramerateConverter.ax")
wine regsvr32 /s "$module" </dev/null
exe=$build/bench/realtime/realtime_playback.exe
[ $# -gt 0 ] || set -- --renderer video --subtype yuy2 --interpolation motion --seconds 10
echo "== realtime playback, all cores"
wine "$exe" "$@" </dev/null
status=$?
echo "== realtime playback, cores 0 and 1 (information)"
taskset -c 0,1 wine "$exe" "$@" </dev/null
./scripts/wine-prefix.sh stop "$prefix"
kill "$xvfb_pid" 2>/dev/null
exit $status
