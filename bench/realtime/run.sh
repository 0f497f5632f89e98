#!/usr/bin/env bash
# run.sh [ARGS...]: builds the windows preset's converter module and realtime_playback,
# starts a private Wine prefix (the module registered) and a 1920x1080 Xvfb display for the
# renderer's window, runs realtime_playback and stops both. Without ARGS: the 1080p motion
# run into each of Wine's renderers, then the runs that tell what blocks, then two cores;
# exit status 0 when the target holds with one renderer. With ARGS: realtime_playback ARGS
# on all cores (its status) and on cores 0 and 1. About three minutes.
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
play() { echo "== $*"; "$@" </dev/null; }
status=0
if [ $# -gt 0 ]; then
  play wine "$exe" "$@" || status=1
  play taskset -c 0,1 wine "$exe" "$@"
else
  # Each of Wine's renderers with a subtype it takes directly: the Video Renderer takes RGB
  # only, the two mixing renderers take YUY2 as well. The target holds when it holds with one.
  status=1
  for renderer in "video --subtype rgb32" "vmr7 --subtype yuy2" "vmr9 --subtype yuy2"; do
    play wine "$exe" --renderer $renderer --interpolation motion && status=0
  done
  # What blocks, measured alone: the renderers drawing whole frames (no interpolation), the
  # converter into a renderer that draws nothing (same clock), and the graph's pace without a
  # clock.
  for renderer in "video --subtype rgb32" "vmr9 --subtype yuy2"; do
    play wine "$exe" --renderer $renderer --interpolation none
  done
  for subtype in yuy2 rgb32; do
    play wine "$exe" --renderer null --subtype $subtype --interpolation motion
    play wine "$exe" --renderer null --subtype $subtype --interpolation motion --no-clock
  done
  play wine "$exe" --renderer vmr9 --subtype yuy2 --interpolation motion --no-clock
  echo "== cores 0 and 1 (information)"
  play taskset -c 0,1 wine "$exe" --renderer video --subtype rgb32 --interpolation motion
  play taskset -c 0,1 wine "$exe" --renderer vmr9 --subtype yuy2 --interpolation motion
  play taskset -c 0,1 wine "$exe" --renderer null --subtype yuy2 --interpolation motion --no-clock
fi
./scripts/wine-prefix.sh stop "$prefix"
kill "$xvfb_pid" 2>/dev/null
exit $status
