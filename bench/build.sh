#!/usr/bin/env bash
# build.sh TARGET...: configures the benchmark build in build/bench (Release, with the tests'
# support library, which graph_bench drives the filter with) and builds the targets named; on a
# failure the end of the log (build/bench.log) is printed.
set -uo pipefail
cd "$(dirname "$0")/.."
mkdir -p build
if ! { cmake -S . -B build/bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DZM_BUILD_TESTS=ON \
         -DZM_BUILD_BENCH=ON && cmake --build build/bench --target "$@"; } >build/bench.log 2>&1; then
  tail -n 40 build/bench.log
  echo "bench: the build failed, see build/bench.log"
  exit 2
fi
