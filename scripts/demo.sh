#!/usr/bin/env bash
# Builds the host tree and runs the demo conversion into build/demo.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/install-deps.sh
cmake --preset host >/dev/null
cmake --build --preset host -j "$(nproc)" >/dev/null
echo "built build/host"
