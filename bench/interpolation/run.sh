#!/usr/bin/env bash
# Prints the tables of docs/interpolation.md: the frame interpolation's quality on twelve clips
# with known truth against FFmpeg's fps, framerate and minterpolate, its 1080p speed on all cores
# and on two, one line per target with whether it holds (evaluate.py; interpolation_eval is
# built in build/bench, the work files go to build/bench/interpolation), zmfrc's 1080p 4:2:2
# motion and blend beside minterpolate on all cores and on two (zmfrc_speed.py), then 1080p motion
# playback through Wine's graph and renderers (bench/realtime/run.sh, the windows preset).
# Extra arguments go to evaluate.py (--frames N, --speed-frames N, --clips A,B, --no-speed).
# About ten minutes.
set -uo pipefail
cd "$(dirname "$0")/../.."
./bench/build.sh interpolation_eval zmfrc || exit 2
status=0
python3 bench/interpolation/evaluate.py build/bench/bench/interpolation_eval build/bench/interpolation "$@" || status=1
python3 bench/interpolation/zmfrc_speed.py build/bench/tools/zmfrc/zmfrc build/bench/interpolation || status=1
./bench/realtime/run.sh || status=1
echo "machine: $(nproc) CPUs, $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ //'), load $(cut -d' ' -f1-3 /proc/loadavg), $(date -u +%F)"
exit $status
