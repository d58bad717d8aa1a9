#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Set-up, the include walls (scripts/checkincludes.sh), the format
# (scripts/checkformat.sh), build and every test suite, in one command:
#   1. a plain optimised build (-O2, as a user's Release build), all suites;
#   2. AddressSanitizer + UndefinedBehaviorSanitizer, all suites (any report
#      fails), and
#   3. ThreadSanitizer, the threaded suites: both built with clang, so that both
#      compilers see the code with warnings as errors (and clang compiles the
#      sanitizer builds faster);
# then, with asan, the fuzz targets (scripts/fuzz.sh: built in the ASan build),
# and with plain, the install stage (tests/install/run.sh: a build for use
# installed, checked and used by an outside program).
# Usage: scripts/test.sh [plain|asan|tsan ...]   (default: all three)
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
bash scripts/checkincludes.sh
bash scripts/checkformat.sh

jobs=$(nproc)
# Most tests spend their time waiting on the simulated modem: run more at once
# than there are cores.
testjobs=$((jobs * 2 < 4 ? 4 : jobs * 2))
configs=("$@")
((${#configs[@]})) || configs=(plain asan tsan)

export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:strict_string_checks=1:detect_stack_use_after_return=1"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"
export TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1"

for cfg in "${configs[@]}"; do
  dir="build/$cfg"
  # Warnings are errors here (a user's build only warns). The sanitizer builds
  # trade optimisation for build time: -O1 keeps them fast enough to run and
  # quick to compile (the tests' own files build at -O0 there: see
  # zelv_test_flags).
  args=(-G Ninja -DZELV_WERROR=ON -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_FLAGS_RELEASE=-O2 -DCMAKE_C_FLAGS_RELEASE=-O2
    -DZELV_FAULT_INJECTION=ON)
  sanitized=(-DCMAKE_BUILD_TYPE=Debug "-DCMAKE_CXX_FLAGS_DEBUG=-O1 -g1" "-DCMAKE_C_FLAGS_DEBUG=-O1 -g1" -DZELV_BENCH=OFF)
  labels=""
  targets=()
  case "$cfg" in
    plain) ;;
    asan)
      # The fuzz targets too: the fuzz stage runs them from this build, on the
      # same objects as the suites.
      args+=("${sanitized[@]}" -DZELV_SANITIZE=address,undefined -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++
        -DZELV_FUZZ=ON)
      ;;
    tsan)
      args+=("${sanitized[@]}" -DZELV_SANITIZE=thread -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++)
      labels="test_platform|test_core|test_device|test_library"
      ;;
    *) echo "unknown configuration: $cfg" >&2; exit 2 ;;
  esac
  echo "=== $cfg: configure and build [${SECONDS}s]"
  cmake -S . -B "$dir" "${args[@]}" >/dev/null
  if [ -n "$labels" ]; then
    # Only the suites this configuration runs.
    for t in ${labels//|/ }; do
      cmake --build "$dir" --target help | grep -q "^$t: " && targets+=("$t")
    done
    cmake --build "$dir" -j "$jobs" --target "${targets[@]}"
  else
    cmake --build "$dir" -j "$jobs"
  fi
  echo "=== $cfg: tests [${SECONDS}s]"
  if [ -n "$labels" ]; then
    ctest --test-dir "$dir" --output-on-failure -j "$testjobs" -L "$labels"
  else
    ctest --test-dir "$dir" --output-on-failure -j "$testjobs"
  fi
done
if [[ " ${configs[*]} " == *" asan "* ]]; then
  echo "=== fuzz [${SECONDS}s]"
  ZELV_FUZZ_BUILD=build/asan bash scripts/fuzz.sh
fi
if [[ " ${configs[*]} " == *" plain "* ]]; then
  # A build for use installed into a temporary prefix, the ship check on the
  # installed tree, and an outside program built against it three ways.
  echo "=== install: a build for use, installed and used from outside [${SECONDS}s]"
  bash tests/install/run.sh build/plain
fi
echo "=== all passed [${SECONDS}s]"
