#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds the libFuzzer targets with clang, AddressSanitizer and
# UndefinedBehaviorSanitizer in build/fuzz and runs each for a bounded time,
# starting from its seed corpus in fuzz/corpus/ and the seeds the build makes
# (<build>/seeds/), two targets at a time. Any crash, leak, time-out or
# sanitizer report fails the run; the input that caused it is left in
# <build>/artifacts/.
# Usage: scripts/fuzz.sh [target ...]   (default: all; ZELV_FUZZ_SECONDS sets the
# time per target, 10 s unless given; ZELV_FUZZ_JOBS the targets run at once, 2;
# ZELV_FUZZ_BUILD a build folder configured with -DZELV_FUZZ=ON and
# -DZELV_SANITIZE=address,undefined to build and run the targets in instead of
# build/fuzz: the test command gives its ASan build, whose objects they share)
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${ZELV_FUZZ_SECONDS:-10}
jobs=${ZELV_FUZZ_JOBS:-2}
dir=${ZELV_FUZZ_BUILD:-build/fuzz}
targets=("$@")
((${#targets[@]})) || targets=(msgbuf string regfile rc ini worldfile version sdu)

if [ -z "${ZELV_FUZZ_BUILD:-}" ]; then
  export CC=clang CXX=clang++
  cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release "-DCMAKE_CXX_FLAGS_RELEASE=-O1 -g1" \
    "-DCMAKE_C_FLAGS_RELEASE=-O1 -g1" -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
    -DZELV_FUZZ=ON -DZELV_TESTS=OFF -DZELV_BENCH=OFF -DZELV_SANITIZE=address,undefined >/dev/null
fi
cmake --build "$dir" -j "$(nproc)" --target "${targets[@]/%/fuzzer}"

export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:strict_string_checks=1"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"

mkdir -p "$dir/artifacts" "$dir/logs"
# Input lengths: the resource compiler's must reach its expression nesting
# limit (256 levels) inside a statement, with room for the statement around it.
declare -A max_len=([rc]=4096)
run() {
  local target=$1
  local work="$dir/corpus/$target"   # grows while fuzzing; the seeds stay untouched
  local options=()
  [[ -n ${max_len[$target]:-} ]] && options+=("-max_len=${max_len[$target]}")
  # The seeds: the committed ones, and those the build made (in $dir/seeds/).
  local seeds=("fuzz/corpus/$target")
  [ -d "$dir/seeds/$target" ] && seeds+=("$dir/seeds/$target")
  mkdir -p "$work"
  if "$dir/bin/${target}fuzzer" "${options[@]}" -max_total_time="$seconds" -rss_limit_mb=2048 -timeout=30 \
    -print_final_stats=1 -artifact_prefix="$dir/artifacts/$target-" "$work" "${seeds[@]}" \
    >"$dir/logs/$target.log" 2>&1; then
    echo "=== fuzz: $target: $(grep -o 'stat::number_of_executed_units: [0-9]*' "$dir/logs/$target.log" | grep -o '[0-9]*$') runs, no findings"
  else
    echo "=== fuzz: $target: FINDING (log: $dir/logs/$target.log)" >&2
    tail -n 40 "$dir/logs/$target.log" >&2
    return 1
  fi
}

echo "=== fuzz: ${#targets[@]} targets, ${seconds} s each, $jobs at a time"
failed=0
pids=()
for target in "${targets[@]}"; do
  run "$target" &
  pids+=($!)
  if ((${#pids[@]} >= jobs)); then
    wait "${pids[0]}" || failed=1
    pids=("${pids[@]:1}")
  fi
done
for pid in "${pids[@]}"; do wait "$pid" || failed=1; done
((failed == 0)) || { echo "=== fuzz: findings; inputs in $dir/artifacts/" >&2; exit 1; }
echo "=== fuzz: no findings"
