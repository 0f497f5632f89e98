#!/usr/bin/env bash
# Builds the zmfrc command alone (no tests) and runs the demo conversion into build/demo.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/install-deps.sh host
cmake --preset command >/dev/null
# Half the machine's cores (JOBS to choose), so that the build leaves room for the rest.
jobs="${JOBS:-$(( $(nproc) > 1 ? $(nproc) / 2 : 1 ))}"
cmake --build --preset command -j "$jobs" --target zmfrc >/dev/null
echo "built the command: build/command/tools/zmfrc/zmfrc"
build/command/tools/zmfrc/zmfrc demo build/demo
