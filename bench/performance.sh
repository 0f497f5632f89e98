#!/usr/bin/env bash
# Prints the figures of docs/performance.md, one line per target with its ratio and whether it
# holds, and the tables of seconds: picture copies against memcpy, the graph's samples per
# second, zmfrc against FFmpeg, GStreamer and the I/O floor (on tmpfs, on all cores and on two,
# and on the disk into a new and an existing file), zmfrc on compressed files against FFmpeg's
# fps filter with the same encoder, and zmfrc's peak memory on every path. About ten minutes;
# extra arguments go to bench/compare_peers.py (--runs N, --frames N).
set -euo pipefail
cd "$(dirname "$0")/.."
build=build/bench
./bench/build.sh picture_copy_bench graph_bench zmfrc

repeat=(--benchmark_repetitions=5 --benchmark_enable_random_interleaving=true
        --benchmark_report_aggregates_only=true --benchmark_out_format=json)
"$build/bench/picture_copy_bench" "${repeat[@]}" --benchmark_out="$build/picture_copy.json" >/dev/null
"$build/bench/graph_bench" "${repeat[@]}" --benchmark_out="$build/graph.json" >/dev/null
status=0
python3 bench/report.py "$build/picture_copy.json" "$build/graph.json" || status=1
python3 bench/compare_peers.py "$build/tools/zmfrc/zmfrc" "$build/e2e" --runs 5 --markdown "$@" || status=1
python3 bench/compare_compressed.py "$build/tools/zmfrc/zmfrc" "$build/compressed" || status=1
python3 bench/memory_check.py "$build/tools/zmfrc/zmfrc" "$build/e2e" || status=1
echo "machine: $(nproc) CPUs, $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ //'), load $(cut -d' ' -f1-3 /proc/loadavg), $(date -u +%F)"
exit $status
