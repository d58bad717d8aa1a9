#!/usr/bin/env bash
# The install stage of the test command: a build for use (no tests, so no fault
# injection) in build/ship, installed into a temporary prefix; the ship check on
# the installed tree (scripts/shipcheck.sh); and an outside C program
# (outsideclient.c: the library's header and library only, no device world
# chosen) built against the tree three ways, with plain compiler flags, with
# pkg-config and with find_package, each run: it must list the modem, connect,
# start a call and stop it. A test build, when given, must be refused by the
# install, and is shown to the ship check as the build that has the hooks.
# The build for use is at -O1: the stage checks the installed tree's form and
# use, not its speed.
# Usage: tests/install/run.sh [test build folder, e.g. build/plain]
set -euo pipefail
cd "$(dirname "$0")/../.."
testbuild=${1:-}

dir=build/ship
cmake -S . -B "$dir" -G Ninja -DZELV_WERROR=ON -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_FLAGS_RELEASE=-O1 \
  -DCMAKE_C_FLAGS_RELEASE=-O1 -DZELV_TESTS=OFF -DZELV_BENCH=OFF -DZELV_FAULT_INJECTION=OFF >/dev/null
cmake --build "$dir" -j "$(nproc)"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
prefix=$work/prefix
cmake --install "$dir" --prefix "$prefix" >/dev/null

if [ -n "$testbuild" ]; then
  if cmake --install "$testbuild" --prefix "$work/refused" >"$work/refused.log" 2>&1; then
    echo "install: the test build $testbuild was installed" >&2
    exit 1
  fi
  if [ -e "$work/refused" ] || ! grep -q 'DZELV_TESTS=OFF' "$work/refused.log"; then
    echo "install: the test build's install was not refused before copying, with the way to configure:" >&2
    cat "$work/refused.log" >&2
    exit 1
  fi
  echo "install: the test build $testbuild is refused"
fi

bash scripts/shipcheck.sh "$prefix" $testbuild

# Runs one build of the outside program on the default device world.
run() {
  local how=$1 program=$2
  if ! (unset ZELV_DEVICE_WORLD; timeout 120 "$program") >"$work/$how.log" 2>&1 ||
    ! grep -q '^listed: Zelv QMI Modem$' "$work/$how.log" || ! grep -q '^stopped$' "$work/$how.log"; then
    echo "install: the outside program built with $how failed:" >&2
    cat "$work/$how.log" >&2
    exit 1
  fi
  echo "install: built with $how: listed the modem, connected, started and stopped a call"
}

client=tests/install/outsideclient.c
libdir=$(dirname "$(find "$prefix" -name 'libZelvDll.so' -print -quit)")
cc -Wall -Wextra -Werror -I"$prefix/include" "$client" -L"$libdir" -lZelvDll -Wl,-rpath,"$libdir" -pthread \
  -o "$work/flags"
run "compiler flags" "$work/flags"

export PKG_CONFIG_PATH=$libdir/pkgconfig
# shellcheck disable=SC2046 # the flags are words
cc -Wall -Wextra -Werror $(pkg-config --cflags ZelvDll) "$client" $(pkg-config --libs ZelvDll) \
  -Wl,-rpath,"$(pkg-config --variable=libdir ZelvDll)" -pthread -o "$work/pkgconfig"
run pkg-config "$work/pkgconfig"

cmake -S tests/install -B "$work/cmake" -G Ninja -DCMAKE_PREFIX_PATH="$prefix" >/dev/null
cmake --build "$work/cmake" >/dev/null
run find_package "$work/cmake/outsideclient"
