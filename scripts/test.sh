#!/usr/bin/env bash
# Installs what is missing, builds every configuration and runs every suite.
# Ends with one line: "N passed, N failed".
set -uo pipefail
cd "$(dirname "$0")/.."
root=$PWD
jobs=$(nproc)

./scripts/install-deps.sh || { echo "0 passed, 1 failed"; exit 1; }

passed=0
failed=0
log=$root/build/test-logs
mkdir -p "$log"

# count LOGFILE: add the ctest summary of LOGFILE to the totals.
count() {
  local line total bad
  line=$(grep -E '[0-9]+% tests passed, [0-9]+ tests? failed out of [0-9]+' "$1" | tail -n 1)
  if [ -z "$line" ]; then
    failed=$((failed + 1))
    return
  fi
  bad=$(sed -E 's/.* ([0-9]+) tests? failed out of ([0-9]+).*/\1/' <<<"$line")
  total=$(sed -E 's/.* failed out of ([0-9]+).*/\1/' <<<"$line")
  passed=$((passed + total - bad))
  failed=$((failed + bad))
}

# suite NAME PRESET: configure, build and test one preset.
suite() {
  local name=$1 preset=$2
  echo "== $name" >&2
  if ! cmake --preset "$preset" >"$log/$name.configure.log" 2>&1 ||
     ! cmake --build --preset "$preset" -j "$jobs" >"$log/$name.build.log" 2>&1; then
    echo "$name: build failed, see $log/$name.build.log" >&2
    tail -n 30 "$log/$name.build.log" >&2
    failed=$((failed + 1))
    return
  fi
  ctest --preset "$preset" -j "$jobs" >"$log/$name.test.log" 2>&1
  grep -E '\*\*\*Failed|\*\*\*Timeout|\*\*\*Exception|Not Run' "$log/$name.test.log" >&2 || true
  count "$log/$name.test.log"
}

# The house format (.clang-format) over every C and C++ file of the tree: one pass or one failure.
echo "== format" >&2
find . \( -path ./build -o -path ./.git \) -prune -o -type f \( -name '*.c' -o -name '*.cpp' -o -name '*.h' \) \
  -print0 | xargs -0 clang-format --dry-run -Werror >"$log/format.log" 2>&1
if [ $? -eq 0 ]; then
  passed=$((passed + 1))
else
  failed=$((failed + 1))
  echo "format: files differ from .clang-format (clang-format -i them), see $log/format.log" >&2
  grep -E '^[^ ].*: error:' "$log/format.log" | cut -d: -f1 | sort -u | head -n 20 >&2
fi

suite host host

# A private X display for the property frame of the Wine suite.
source scripts/xvfb.sh
xvfb_pid=
start_xvfb 90 119 1024x768x24 || echo "no X display: the property frame test will be skipped" >&2

# A fresh prefix for every run, so that nothing registered by an earlier run is found.
rm -rf build/windows/wineprefix
./scripts/wine-prefix.sh start build/windows/wineprefix
suite windows windows
./scripts/wine-prefix.sh stop build/windows/wineprefix
[ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
unset DISPLAY

suite asan asan
suite tsan tsan

# Each fuzz target for a bounded time over its corpus, after replaying its regressions.
echo "== fuzz" >&2
./scripts/fuzz.sh >"$log/fuzz.log" 2>&1
grep -E 'FAIL|finding' "$log/fuzz.log" >&2 || true
count "$log/fuzz.log"

echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
