#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Checks an installed tree (cmake --install <build for use> --prefix <folder>):
#   - no library or program holds fault hooks: the fault variable's name or a
#     fault function;
#   - no binary holds a path of this checkout (source file names are mapped to
#     root-relative ones by -ffile-prefix-map, every RUNPATH is relative to
#     $ORIGIN and has no empty entry, which the loader would read as the
#     working folder), so the binaries are the same from any checkout folder;
#   - with --same-as, the tree is byte for byte the other one (installed from
#     another checkout folder under the same prefix);
#   - the public library folder holds the library alone: the libraries it runs
#     on are in its private folder zelv<N>/, N the library's SONAME version,
#     and every binary's libraries are found, from its RUNPATH, where they are
#     installed (the private ones in that folder);
#   - every binary is hardened (hardening-check, Debian package devscripts):
#     PIE, stack protector, FORTIFY, read-only relocations, immediate binding,
#     control-flow protection;
#   - the header tests no macro of the library's own build;
#   - every installed file but a binary or an image says its licence (an SPDX
#     line);
#   - the menu entry is valid (desktop-file-validate, Debian package
#     desktop-file-utils) and its icon is a PNG image in the hicolor theme; the
#     manual page formats without a warning and has a NAME line.
# A test build, when given, must show the fault hooks in its library and the
# checkout's path in a test program, so the check is known to see what it looks
# for; its build-tree RUNPATHs must have no empty entry either.
# Usage: scripts/shipcheck.sh <installed prefix> [test build folder, e.g. build/plain] [--same-as <tree>]
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd -P)

usage="usage: scripts/shipcheck.sh <installed prefix> [test build folder] [--same-as <installed tree>]"
prefix="" testbuild="" same=""
while (($#)); do
  case "$1" in
    --same-as) same=${2:?$usage}; shift 2 ;;
    *) if [ -z "$prefix" ]; then prefix=$1; elif [ -z "$testbuild" ]; then testbuild=$1; else echo "$usage" >&2; exit 2; fi
      shift ;;
  esac
done
[ -n "$prefix" ] || { echo "$usage" >&2; exit 2; }

# The names of the hooks a file holds: the fault variable, the fault functions.
hooks() {
  { grep -ao 'ZELV_FAULTS' "$1" | head -n1 || true; }
  nm -DC "$1" 2>/dev/null | grep -o 'platform::fault::[A-Za-z]*' | sort -u || true
}
# Whether a file names the checkout's folder (a source file, a build folder).
paths() { grep -qaF -- "$root" "$1"; }
iself() { [ "$(head -c4 "$1" | od -An -c | tr -d ' ')" = '177ELF' ]; }
# The RUNPATH entries of a binary, one a line (an empty entry as an empty line).
runpaths() {
  local runpath
  runpath=$(readelf -d "$1" | sed -n 's/.*(RUNPATH).*\[\(.*\)\]/\1/p')
  [ -z "$runpath" ] || printf '%s\n' "$runpath" | tr ':' '\n'
}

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
  while IFS= read -r runpath; do
    if [[ $runpath != '$ORIGIN'* ]]; then
      echo "shipcheck: $f has a RUNPATH entry not relative to its folder: '$runpath'" >&2
      failed=1
    fi
  done < <(runpaths "$f")
done

if [ -n "$same" ]; then
  if ! diff -r "$prefix" "$same" >&2; then
    echo "shipcheck: $prefix and $same differ" >&2
    failed=1
  fi
fi

# The installed header means the same to every program: the only macros it
# tests are its include guard, the language's and the compiler's.
header=$(find "$prefix" -name ZelvDll.h -print -quit)
if [ -z "$header" ]; then
  echo "shipcheck: no ZelvDll.h under $prefix" >&2
  failed=1
else
  tested=$(sed -n 's/^[[:space:]]*#[[:space:]]*\(if\|ifdef\|ifndef\|elif\)\b\(.*\)/\2/p' "$header" |
    grep -o '[A-Za-z_][A-Za-z_0-9]*' | grep -vx 'defined' | sort -u |
    grep -vx -e ZELV_LIBRARY_ZELVDLL_H -e __cplusplus -e __GNUC__ || true)
  if [ -n "$tested" ]; then
    echo "shipcheck: $header depends on macros of its own:" $tested >&2
    failed=1
  fi
fi

# The public library folder: the library's files, pkg-config's and CMake's
# folders and the private folder of the library's SONAME version, nothing else.
library=$(find "$prefix" -name 'libZelvDll.so.*' -type f -print -quit)
if [ -z "$library" ]; then
  echo "shipcheck: no libZelvDll.so.* under $prefix" >&2
  failed=1
else
  libdir=$(dirname "$library")
  soname=$(readelf -d "$library" | sed -n 's/.*(SONAME).*\[\(.*\)\]/\1/p')
  private=zelv${soname#libZelvDll.so.}
  if [[ ! $private =~ ^zelv[0-9]+$ ]]; then
    echo "shipcheck: $library has the SONAME '$soname', not libZelvDll.so.<version>" >&2
    failed=1
  fi
  for entry in "$libdir"/*; do
    case "$(basename "$entry")" in
      libZelvDll.so | libZelvDll.so.* | pkgconfig | cmake | "$private") ;;
      *) echo "shipcheck: $entry is in the public library folder" >&2; failed=1 ;;
    esac
  done
  for lib in libzelvplatform.so libzelvsim.so libzelvui.so; do
    [ -f "$libdir/$private/$lib" ] || { echo "shipcheck: no $libdir/$private/$lib" >&2; failed=1; }
  done
  # Each binary's libraries as the loader finds them from its RUNPATH alone:
  # the project's own where they are installed, none missing.
  for f in "${elves[@]}"; do
    while read -r name _ path _; do
      case "$name" in
        libZelvDll.so.*) want=$libdir/$name ;;
        libzelv*) want=$libdir/$private/$name ;;
        *) want="" ;;
      esac
      if [ "$path" = "not" ] || { [ -n "$want" ] && [ "$(realpath -m "$path")" != "$(realpath -m "$want")" ]; }; then
        echo "shipcheck: $f finds $name at '$path', not at ${want:-a system folder}" >&2
        failed=1
      fi
    done < <(env -u LD_LIBRARY_PATH -u LD_PRELOAD ldd "$f" | awk '$2 == "=>" {print $1, $2, $3}')
  done
fi

# The binaries are hardened. Two of hardening-check's findings are not the
# build's to mend: no control-flow protection, when the C library's start files
# (linked into every binary) carry none, as Debian 12's; and "only unprotected
# functions" on a binary whose only unchecked calls are memcpy, memmove and
# memset (the copies of C++ containers, whose sizes are known only at run time,
# leave FORTIFY nothing to check; lintian does not report them either) and
# read into an object whose size the compiler sees and proves enough (the
# session-end watch's one byte): a binary with no other call for FORTIFY to
# check has no checked call to show.
hardening=()
if ! readelf -n "$(cc -print-file-name=crti.o)" 2>/dev/null | grep -q 'x86 feature: IBT, SHSTK'; then
  hardening+=(--nocfprotection)
fi
if ! command -v hardening-check >/dev/null; then
  echo "shipcheck: no hardening-check (Debian package devscripts)" >&2
  failed=1
else
  for f in "${elves[@]}"; do
    report=$(hardening-check --verbose "${hardening[@]}" "$f" 2>&1) && continue
    unchecked=$(sed -n 's/^[[:space:]]*unprotected: //p' <<<"$report" | grep -vx -e memcpy -e memmove -e memset -e read || true)
    if [[ $report == *"Fortify Source functions: no, only unprotected functions found"* ]] && [ -z "$unchecked" ] &&
      hardening-check --nofortify "${hardening[@]}" "$f" >/dev/null 2>&1; then
      continue
    fi
    echo "shipcheck: $f is not hardened:" >&2
    echo "$report" >&2
    failed=1
  done
fi

# Every installed text file names its licence near its top.
while IFS= read -r -d '' f; do
  iself "$f" && continue
  case "$f" in *.png) continue ;; esac
  if ! head -n3 "$f" | grep -q 'SPDX-License-Identifier: MIT'; then
    echo "shipcheck: $f names no licence (an SPDX-License-Identifier line at its top)" >&2
    failed=1
  fi
done < <(find "$prefix" -type f -print0)

# The desktop's files: the menu entry, its icon in the hicolor theme, the
# manual page.
entry=$(find "$prefix" -path '*/share/applications/*.desktop' -print -quit)
if [ -z "$entry" ]; then
  echo "shipcheck: no menu entry (share/applications/*.desktop) under $prefix" >&2
  failed=1
else
  if ! desktop-file-validate "$entry" >&2; then
    echo "shipcheck: $entry is not a valid desktop entry (above)" >&2
    failed=1
  fi
  icon=$(sed -n 's/^Icon=//p' "$entry")
  share=$(dirname "$(dirname "$entry")")
  pngs=$(find "$share/icons/hicolor" -path "*/apps/$icon.png" 2>/dev/null | sort)
  if [ -z "$pngs" ]; then
    echo "shipcheck: the icon '$icon' of $entry is not in $share/icons/hicolor/<size>/apps/" >&2
    failed=1
  fi
  for png in $pngs; do
    size=$(basename "$(dirname "$(dirname "$png")")")
    if [ "$(identify -regard-warnings -format '%m %wx%h' "$png" 2>&1)" != "PNG $size" ]; then
      echo "shipcheck: $png is no $size PNG image: $(identify -regard-warnings "$png" 2>&1)" >&2
      failed=1
    fi
  done
fi
page=$(find "$prefix" -path '*/share/man/man1/Zelvane.1' -print -quit)
if [ -z "$page" ]; then
  echo "shipcheck: no manual page share/man/man1/Zelvane.1 under $prefix" >&2
  failed=1
else
  warnings=$(LC_ALL=C.UTF-8 MANROFFSEQ='' MANWIDTH=80 man --warnings -E UTF-8 -l -Tutf8 -Z "$page" 2>&1 >/dev/null)
  if [ -n "$warnings" ]; then
    echo "shipcheck: $page formats with warnings:" >&2
    echo "$warnings" >&2
    failed=1
  fi
  if ! lexgrog "$page" >/dev/null; then
    echo "shipcheck: $page has no NAME line that lexgrog reads" >&2
    failed=1
  fi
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
  # A test program is not installed: its RUNPATH names the build folder.
  if ! paths "$testbuild/bin/test_platform"; then
    echo "shipcheck: the test build's test_platform shows no path of $root; the check does not see paths" >&2
    failed=1
  fi
  # The build tree's RUNPATHs have no empty entry either.
  while IFS= read -r -d '' f; do
    iself "$f" || continue
    if runpaths "$f" | grep -qx ''; then
      echo "shipcheck: $f has an empty RUNPATH entry (the working folder): $(runpaths "$f" | paste -sd:)" >&2
      failed=1
    fi
  done < <(find "$testbuild/bin" -type f -print0)
fi
((failed == 0)) || exit 1
echo "shipcheck: ${#elves[@]} binaries under $prefix: no fault hooks, no build paths, RUNPATHs relative to their" \
  "folders without empty entries, the platform libraries private in $private and found there, hardened;" \
  "licence lines, a valid menu entry with its icon, a manual page without warnings${same:+, the same bytes as $same}"
