#!/usr/bin/env bash
# build.sh TARGET...: configures the benchmark build in build/bench (Release, with the tests'
# support library, which graph_bench drives the filter with) and builds the targets named.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build/bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DZM_BUILD_TESTS=ON -DZM_BUILD_BENCH=ON >/dev/null
cmake --build build/bench --target "$@" >/dev/null
