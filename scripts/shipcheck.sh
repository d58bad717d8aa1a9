#!/usr/bin/env bash
# Checks an installed tree (cmake --install <build for use> --prefix <folder>):
#   - no library or program holds fault hooks: the fault variable's name or a
#     fault function;
#   - no binary holds a path of this checkout (source file names are mapped to
#     root-relative ones by -ffile-prefix-map, every RUNPATH is relative to
#     $ORIGIN), so the binaries are the same from any checkout folder;
#   - the public library folder holds the library alone: the libraries it runs
#     on are in its private folder zelv/.
# A test build, when given, must show the fault hooks and the checkout's path
# in its library, so the check is known to see what it looks for.
# Usage: scripts/shipcheck.sh <installed prefix> [test build folder, e.g. build/plain]
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd -P)

prefix=${1:?usage: scripts/shipcheck.sh <installed prefix> [test build folder]}
testbuild=${2:-}

# The names of the hooks a file holds: the fault variable, the fault functions.
hooks() {
  { grep -ao 'ZELV_FAULTS' "$1" | head -n1 || true; }
  nm -DC "$1" 2>/dev/null | grep -o 'platform::fault::[A-Za-z]*' | sort -u || true
}
# Whether a file names the checkout's folder (a source file, a build folder).
paths() { grep -qaF -- "$root" "$1"; }
iself() { [ "$(head -c4 "$1" | od -An -c | tr -d ' ')" = '177ELF' ]; }

failed=0
elves=()
while IFS= read -r -d '' f; do
  iself "$f" && elves+=("$f")
done < <(find "$prefix" -type f -print0 | sort -z)
((${#elves[@]})) || { echo "shipcheck: no binaries under $prefix" >&2; exit 1; }
for f in "${elves[@]}"; do
  found=$(hooks "$f")
  if [ -n "$found" ]; then
    echo "shipcheck: $f has fault hooks:" $found >&2
    failed=1
  fi
  if paths "$f"; then
    echo "shipcheck: $f holds a path of the build folders ($root):" >&2
    grep -aoF -- "$root" "$f" | sort | uniq -c | head -n5 >&2 || true
    failed=1
  fi
  for runpath in $(readelf -d "$f" | sed -n 's/.*(RUNPATH).*\[\(.*\)\]/\1/p' | tr ':' ' '); do
    if [[ $runpath != '$ORIGIN'* ]]; then
      echo "shipcheck: $f has a RUNPATH not relative to its folder: $runpath" >&2
      failed=1
    fi
  done
done

# The public library folder: the library's files, pkg-config's and CMake's
# folders and the private folder, nothing else.
library=$(find "$prefix" -name 'libZelvDll.so.*' -type f -print -quit)
if [ -z "$library" ]; then
  echo "shipcheck: no libZelvDll.so.* under $prefix" >&2
  failed=1
else
  libdir=$(dirname "$library")
  for entry in "$libdir"/*; do
    case "$(basename "$entry")" in
      libZelvDll.so | libZelvDll.so.* | pkgconfig | cmake | zelv) ;;
      *) echo "shipcheck: $entry is in the public library folder" >&2; failed=1 ;;
    esac
  done
  for private in libzelvplatform.so libzelvsim.so libzelvui.so; do
    [ -f "$libdir/zelv/$private" ] || { echo "shipcheck: no $libdir/zelv/$private" >&2; failed=1; }
  done
fi

if [ -n "$testbuild" ]; then
  # The library reads the variable; the platform holds the fault points; the
  # test build's library names its build folder in its RUNPATH.
  for pair in libZelvDll.so:ZELV_FAULTS libzelvplatform.so:ShouldFail; do
    f=$testbuild/bin/${pair%%:*}
    if [[ "$(hooks "$f")" != *"${pair#*:}"* ]]; then
      echo "shipcheck: the test build's $f shows no ${pair#*:}; the check does not see the hooks" >&2
      failed=1
    fi
  done
  if ! paths "$testbuild/bin/libZelvDll.so"; then
    echo "shipcheck: the test build's library shows no path of $root; the check does not see paths" >&2
    failed=1
  fi
fi
((failed == 0)) || exit 1
echo "shipcheck: ${#elves[@]} binaries under $prefix: no fault hooks, no build paths, the platform libraries private"
