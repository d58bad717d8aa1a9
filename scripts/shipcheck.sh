#!/usr/bin/env bash
# Checks that a build for use carries no fault injection: builds the library
# and the program without the tests (so without ZELV_FAULT_INJECTION) and fails
# when any of their files names the fault variable or holds a fault function.
# The same look at a test build, when one is given, must find both, so the
# check is known to see what it looks for.
# Usage: scripts/shipcheck.sh [test build folder, e.g. build/plain]
# ZELV_SHIP_BUILD names an existing build tree configured without the tests
# (the test script passes the fuzz build's, which already holds most of the
# objects); otherwise build/ship is configured.
set -euo pipefail
cd "$(dirname "$0")/.."

dir=${ZELV_SHIP_BUILD:-build/ship}
if [ -z "${ZELV_SHIP_BUILD:-}" ]; then
  cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_FLAGS_RELEASE=-O1 \
    -DCMAKE_C_FLAGS_RELEASE=-O1 -DZELV_TESTS=OFF -DZELV_BENCH=OFF >/dev/null
fi
if grep -q '^ZELV_FAULT_INJECTION:BOOL=ON' "$dir/CMakeCache.txt"; then
  echo "shipcheck: $dir is configured with fault injection; it is no build for use" >&2
  exit 1
fi
cmake --build "$dir" -j "$(nproc)" --target ZelvDll Zelvane

files=(libZelvDll.so libzelvplatform.so Zelvane)

# The names of the hooks a file holds: the fault variable, the fault functions.
hooks() {
  { grep -ao 'ZELV_FAULTS' "$1" | head -n1 || true; }
  nm -DC "$1" 2>/dev/null | grep -o 'platform::fault::[A-Za-z]*' | sort -u || true
}

failed=0
for f in "${files[@]}"; do
  found=$(hooks "$dir/bin/$f")
  if [ -n "$found" ]; then
    echo "shipcheck: $dir/bin/$f has fault hooks:" $found >&2
    failed=1
  fi
done
if [ -n "${1:-}" ]; then
  # The library reads the variable; the platform holds the fault points.
  for pair in libZelvDll.so:ZELV_FAULTS libzelvplatform.so:ShouldFail; do
    f=${pair%%:*}
    if [[ "$(hooks "$1/bin/$f")" != *"${pair#*:}"* ]]; then
      echo "shipcheck: the test build's $1/bin/$f shows no ${pair#*:}; the check does not see the hooks" >&2
      failed=1
    fi
  done
fi
((failed == 0)) || exit 1
echo "shipcheck: no fault hooks in the library or the program"
