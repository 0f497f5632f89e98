#!/usr/bin/env bash
# Builds the benchmarks in build/bench and prints one line per target with its ratio.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build/bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DZM_BUILD_TESTS=OFF -DZM_BUILD_BENCH=ON >/dev/null
cmake --build build/bench --target picture_copy_bench >/dev/null
build/bench/bench/picture_copy_bench --benchmark_format=json --benchmark_out=build/bench/picture_copy.json \
  --benchmark_out_format=json >/dev/null
python3 bench/report.py build/bench/picture_copy.json
