#!/usr/bin/env bash
# Runs the real-time playback test (its binary is the first argument) on a private Xvfb
# display; without one the test is skipped (exit 77).
set -uo pipefail
source "$(dirname "$0")/../../scripts/xvfb.sh"
xvfb_pid=
start_xvfb 150 179 1024x768x24 || { echo "no X display could be started"; exit 77; }
trap 'kill "$xvfb_pid" 2>/dev/null' EXIT
"$@"
