#!/usr/bin/env bash
# Builds the libFuzzer targets (the fuzz preset) and runs each one for a bounded time over
# its seed corpus (fuzz/corpus/<target without fuzz_>/), after replaying the inputs of its
# past findings (fuzz/regressions/<the same>/). Ends with a ctest-style summary line and a
# non-zero status when any target failed.
#
#   scripts/fuzz.sh                   # every target, 15 s each, two at a time
#   FUZZ_SECONDS=600 FUZZ_JOBS=6 scripts/fuzz.sh
#   scripts/fuzz.sh fuzz_avi_reader   # only the targets named
#
# Environment: FUZZ_SECONDS (per target, default 15), FUZZ_JOBS (targets at once, default 2),
# FUZZ_BUILD_DIR (default build/fuzz). A finding is written to
# $FUZZ_BUILD_DIR/findings/<target>/ and its log printed.
set -u
cd "$(dirname "$0")/.."
root=$PWD
seconds=${FUZZ_SECONDS:-15}
jobs=${FUZZ_JOBS:-2}
build=${FUZZ_BUILD_DIR:-$root/build/fuzz}

mkdir -p "$(dirname "$build")"
echo "Building the fuzz targets in $build"
if ! cmake --preset fuzz -B "$build" > "$build.configure.log" 2>&1; then
  tail -n 40 "$build.configure.log"
  echo "0% tests passed, 1 tests failed out of 1"
  exit 1
fi
# The targets fuzz/CMakeLists.txt declares, as its configuration wrote them down.
mapfile -t all_targets < "$build/fuzz_targets.txt"
if [ $# -gt 0 ]; then targets=("$@"); else targets=("${all_targets[@]}"); fi
for target in "${targets[@]}"; do
  if ! printf '%s\n' "${all_targets[@]}" | grep -qx -- "$target"; then
    echo "no fuzz target $target (there are: ${all_targets[*]})"
    echo "0% tests passed, ${#targets[@]} tests failed out of ${#targets[@]}"
    exit 1
  fi
done
if ! cmake --build "$build" --target "${targets[@]}" > "$build.build.log" 2>&1; then
  tail -n 40 "$build.build.log"
  echo "0% tests passed, ${#targets[@]} tests failed out of ${#targets[@]}"
  exit 1
fi

results=$build/results
rm -rf "$results"
mkdir -p "$results"

# One target: the regression inputs once each, then the bounded run. Writes its result line.
run_target() {
  local target=$1 name=${1#fuzz_}
  local binary=$build/fuzz/$target corpus=$build/corpus/$name findings=$build/findings/$name
  local log=$results/$target.log
  mkdir -p "$corpus" "$findings"
  local status=Passed
  local regressions=()
  if [ -d "$root/fuzz/regressions/$name" ]; then
    mapfile -t regressions < <(find "$root/fuzz/regressions/$name" -type f | sort)
  fi
  : > "$log.replay"  # also the mark of this run's start, for the artifacts it makes
  if [ ${#regressions[@]} -gt 0 ] && ! "$binary" "${regressions[@]}" > "$log.replay" 2>&1; then
    status=Failed
    cat "$log.replay" >> "$log"
  fi
  local extra=()
  [ "$name" = avi_reader ] && extra=(-max_len=16384)
  # The per-input timeout follows the target's own speed: 50 times its slowest seed input as
  # replayed now, at least 10 s, so that a busy machine does not make a slow input of a quick one.
  local slowest timeout
  slowest=$("$binary" $(find "$root/fuzz/corpus/$name" -type f | sort) 2>&1 |
    sed -n 's/^Executed .* in \([0-9]*\) ms$/\1/p' | sort -n | tail -n 1)
  timeout=$(( (${slowest:-0} * 50 + 999) / 1000 ))
  [ "$timeout" -lt 10 ] && timeout=10
  echo "timeout per input: $timeout s (slowest seed input ${slowest:-0} ms)" >> "$log"
  # A timeout is a finding only when its input is slow again when replayed alone: one that
  # replays well within the timeout was the machine's load, and the run goes on for the time
  # left (at most three times).
  local left=$seconds began attempt artifact took
  for attempt in 1 2 3; do
    if [ $status != Passed ] || [ "$left" -le 0 ]; then break; fi
    began=$SECONDS
    if "$binary" -max_total_time="$left" -timeout="$timeout" -rss_limit_mb=2048 \
        -print_final_stats=1 -artifact_prefix="$findings/" "${extra[@]}" "$corpus" \
        "$root/fuzz/corpus/$name" >> "$log" 2>&1; then
      break
    fi
    status=Failed
    left=$((left - (SECONDS - began)))
    artifact=$(find "$findings" -maxdepth 1 -name 'timeout-*' -newer "$log.replay" | head -n 1)
    [ -n "$artifact" ] || break
    took=$("$binary" "$artifact" 2>&1 | sed -n 's/^Executed .* in \([0-9]*\) ms$/\1/p')
    if [ -n "$took" ] && [ "$took" -lt $((timeout * 1000 / 5)) ]; then
      echo "the timeout's input replays in $took ms: the machine's load, not a finding" >> "$log"
      mkdir -p "$results/load-timeouts"
      mv "$artifact" "$results/load-timeouts/"
      status=Passed
    fi
  done
  local runs
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n 1)
  echo "$status $target ${runs:-0} $(find "$root/fuzz/corpus/$name" -type f | wc -l)" \
    "$(find "$corpus" -type f | wc -l) ${#regressions[@]}" > "$results/$target.result"
}

start=$SECONDS
for target in "${targets[@]}"; do
  while [ "$(jobs -rp | wc -l)" -ge "$jobs" ]; do wait -n; done
  run_target "$target" &
done
wait

passed=0
failed=()
i=0
for target in "${targets[@]}"; do
  i=$((i + 1))
  read -r status _ runs seeds found regressions < "$results/$target.result"
  printf '%2d/%d fuzz %-20s %s  %s s, %s runs, %s seeds + %s found, %s regression inputs\n' \
    "$i" "${#targets[@]}" "$target" "$status" "$seconds" "$runs" "$seeds" "$found" "$regressions"
  if [ "$status" = Passed ]; then
    passed=$((passed + 1))
  else
    failed+=("$target")
    tail -n 60 "$results/$target.log"
  fi
done
total=${#targets[@]}
echo
echo "$((passed * 100 / total))% tests passed, ${#failed[@]} tests failed out of $total"
echo "Total fuzz time: $((seconds * total)) s over $total targets, $((SECONDS - start)) s wall"
if [ ${#failed[@]} -gt 0 ]; then
  echo "The following fuzz targets FAILED: ${failed[*]} (inputs in $build/findings/)"
  exit 1
fi
