#!/usr/bin/env bash
# Builds the host tree's zmfrc command and runs the demo conversion into build/demo.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/install-deps.sh
cmake --preset host >/dev/null
cmake --build --preset host -j "$(nproc)" --target zmfrc >/dev/null
echo "built build/host"
build/host/tools/zmfrc/zmfrc demo build/demo
