#!/usr/bin/env bash
# reliability.sh [FUZZ_SECONDS]: prints the tables of docs/reliability.md. Builds the asan and
# tsan presets and runs the whole host suite under AddressSanitizer + UndefinedBehaviorSanitizer
# and the threaded tests (label threads) three times under ThreadSanitizer, then every fuzz
# target for FUZZ_SECONDS (default 600) over its seeds after replaying its regression inputs
# (scripts/fuzz.sh, two targets at a time). Logs go to build/reliability/. About an hour with
# the default fuzz time; exit status 0 when every run passed.
set -uo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-600}
jobs=$(( $(nproc) > 8 ? 8 : $(nproc) ))
log=build/reliability
mkdir -p "$log"
status=0

# sanitizer NAME PRESET CTEST_ARGS...: builds the preset and prints one table row.
sanitizer() {
  local name=$1 preset=$2
  shift 2
  if ! cmake --preset "$preset" >"$log/$preset.configure.log" 2>&1 ||
     ! cmake --build --preset "$preset" -j "$jobs" >"$log/$preset.build.log" 2>&1; then
    echo "| $name | build failed, see $log/$preset.build.log |"
    status=1
    return
  fi
  ctest --preset "$preset" -j "$jobs" "$@" >"$log/$preset.test.log" 2>&1 || status=1
  local failed reports result
  failed=$(sed -nE 's/^[[:space:]]+[0-9]+ - (.*) \((Failed|Timeout|SEGFAULT|Subprocess aborted|Exception)\)$/\1/p' \
             "$log/$preset.test.log" | sort -u | paste -sd ' ')
  reports=$(grep -cE 'ERROR: (Address|Leak)Sanitizer|runtime error:|WARNING: ThreadSanitizer' \
              "$log/$preset.test.log")
  if ! grep -qE '[0-9]+% tests passed' "$log/$preset.test.log"; then
    result="no test summary, see $log/$preset.test.log"
  elif [ -n "$failed" ]; then
    result="failed: $failed"
  else
    result="all pass"
  fi
  [ "$reports" -eq 0 ] && result+=", no report" || result+=", $reports sanitizer reports"
  echo "| $name | $result |"
}

echo "| build | result |"
echo "|---|---|"
sanitizer "AddressSanitizer + UndefinedBehaviorSanitizer, whole host suite" asan
sanitizer "ThreadSanitizer, the threaded tests, each three times" tsan --repeat until-fail:3
echo
FUZZ_SECONDS=$seconds FUZZ_JOBS=2 ./scripts/fuzz.sh >"$log/fuzz.log" 2>&1 || status=1
echo "| target | time | runs | seeds | found | regression inputs | result |"
echo "|---|---|---|---|---|---|---|"
rows=$(sed -nE 's/^ *[0-9]+\/[0-9]+ fuzz ([a-z0-9_]+) +([A-Za-z]+) +([0-9]+) s, ([0-9]+) runs, ([0-9]+) seeds \+ ([0-9]+) found, ([0-9]+) regression inputs/| `\1` | \3 s | \4 | \5 | \6 | \7 | \2 |/p' \
  "$log/fuzz.log")
echo "${rows:-| no target ran: see $log/fuzz.log | | | | | | |}"
echo
echo "machine: $(nproc) CPUs, load $(cut -d' ' -f1-3 /proc/loadavg), $(date -u +%F)"
exit $status
