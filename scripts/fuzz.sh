#!/usr/bin/env bash
# Builds the libFuzzer targets with clang, AddressSanitizer and
# UndefinedBehaviorSanitizer in build/fuzz and runs each for a bounded time,
# starting from its seed corpus in fuzz/corpus/. Any crash, leak, time-out or
# sanitizer report fails the run; the input that caused it is left in
# build/fuzz/artifacts/.
# Usage: scripts/fuzz.sh   (ZELV_FUZZ_SECONDS overrides the 30 s per target)
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${ZELV_FUZZ_SECONDS:-30}
dir=build/fuzz

export CC=clang CXX=clang++
cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DZELV_FUZZ=ON -DZELV_TESTS=OFF -DZELV_BENCH=OFF -DZELV_SANITIZE=address,undefined >/dev/null
cmake --build "$dir" -j "$(nproc)" --target msgbuffuzzer stringfuzzer

export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:strict_string_checks=1"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"

mkdir -p "$dir/artifacts"
for target in msgbuf string; do
  echo "=== fuzz: $target (${seconds} s)"
  work="$dir/corpus/$target"   # grows while fuzzing; the seeds stay untouched
  mkdir -p "$work"
  "$dir/bin/${target}fuzzer" -max_total_time="$seconds" -rss_limit_mb=2048 -timeout=30 \
    -print_final_stats=1 -artifact_prefix="$dir/artifacts/$target-" "$work" "fuzz/corpus/$target"
done
echo "=== fuzz: no findings"
