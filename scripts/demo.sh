#!/usr/bin/env bash
# Builds the zmfrc command alone (no tests) and runs the demo conversion into build/demo.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/install-deps.sh host
cmake --preset command >/dev/null
cmake --build --preset command -j "$(nproc)" --target zmfrc >/dev/null
echo "built build/command"
build/command/tools/zmfrc/zmfrc demo build/demo
