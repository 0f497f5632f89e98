#!/usr/bin/env bash
# Every benchmark, one after the other: bench/performance.sh (copies, graph, zmfrc against its
# peers and the I/O floor, memory) and bench/interpolation/run.sh (the frame interpolation
# against FFmpeg's filters, and 1080p motion playback in real time through Wine's graph and
# renderers, the windows preset), then bench/gst/run.sh (the GStreamer element beside videorate,
# and its motion on 4 cores). About a quarter of an hour in all; extra arguments go to
# bench/compare_peers.py (--runs N). Not part of the test command.
set -uo pipefail
cd "$(dirname "$0")/.."
status=0
./bench/performance.sh "$@" || status=1
./bench/interpolation/run.sh || status=1
./bench/gst/run.sh || status=1
exit $status
