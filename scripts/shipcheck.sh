#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Checks the files Zelv installed below a prefix (cmake --install <build for
# use> --prefix <folder>), and no other file there: a prefix such as /usr/local
# holds other software too, which is left alone. Zelv's files are the ones the
# install rules of cmake/ZelvInstall.cmake put there, listed once below
# (installed_files; --list prints them, and the test command's install stage
# compares them with the build's install manifest):
#   - no library or program holds fault hooks: the fault variable's name or a
#     fault function;
#   - no binary holds a path of this checkout (source file names are mapped to
#     root-relative ones by -ffile-prefix-map, every RUNPATH is relative to
#     $ORIGIN and has no empty entry, which the loader would read as the
#     working folder), so the binaries are the same from any checkout folder;
#   - with --same-as, Zelv's files are byte for byte the ones of another tree
#     (installed from another checkout folder under the same prefix);
#   - the public library folder holds none of the libraries the library runs
#     on: they are in its private folder zelv<N>/, N the library's SONAME
#     version, which their SONAMEs (libzelvplatform.so.<N>, ...) and symbol
#     versions (ZELV_PRIVATE_<N>, the library's own ZELVDLL_<N>) carry too;
#     every binary names the project's libraries by those versioned SONAMEs
#     (NEEDED), asks each for its symbols of that version (so two major
#     versions in one process bind each to its own), and finds them, from its
#     RUNPATH, where they are installed (the private ones in that folder);
#   - every binary is hardened (hardening-check, Debian package devscripts):
#     PIE, stack protector, FORTIFY, read-only relocations, immediate binding,
#     control-flow protection;
#   - the header tests no macro of the library's own build;
#   - every installed file but a binary, an image or the licence itself says its
#     licence (an SPDX line);
#   - the menu entry is valid (desktop-file-validate, Debian package
#     desktop-file-utils) and its icon is a PNG image in the hicolor theme; the
#     manual page formats without a warning and has a NAME line.
# A test build, when given, must show the fault hooks in its library and the
# checkout's path in a test program, so the check is known to see what it looks
# for; its build-tree RUNPATHs must have no empty entry either.
# Usage: scripts/shipcheck.sh <installed prefix> [test build folder, e.g. build/plain] [--same-as <tree>]
#        scripts/shipcheck.sh --list <installed prefix>
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd -P)

usage="usage: scripts/shipcheck.sh <installed prefix> [test build folder] [--same-as <installed tree>]
       scripts/shipcheck.sh --list <installed prefix>"
prefix="" testbuild="" same="" list=""
while (($#)); do
  case "$1" in
    --same-as) same=${2:?$usage}; shift 2 ;;
    --list) list=1; shift ;;
    *) if [ -z "$prefix" ]; then prefix=$1; elif [ -z "$testbuild" ]; then testbuild=$1; else echo "$usage" >&2; exit 2; fi
      shift ;;
  esac
done
[ -n "$prefix" ] || { echo "$usage" >&2; exit 2; }
[ -z "$list" ] || [ -z "$testbuild$same" ] || { echo "$usage" >&2; exit 2; }

# The library folders below a prefix that hold the library: lib, lib64 or a
# multiarch lib/<triplet>.
library_folders() {
  find "$1/lib" "$1/lib64" -maxdepth 2 -name 'libZelvDll.so*' -printf '%h\n' 2>/dev/null | sort -u
}
# Zelv's files below a prefix, one a line (the links too), sorted: what
# cmake/ZelvInstall.cmake installs, and nothing else of the prefix. <lib> is
# a library folder that holds the library; zelv<N>/ is a private folder.
#   <lib>/libZelvDll.so, <lib>/libZelvDll.so.*     the library and its links
#   <lib>/zelv<N>/                                 its private libraries
#   <lib>/pkgconfig/ZelvDll.pc, <lib>/cmake/ZelvDll/
#   include/ZelvDll.h
#   bin/Zelvane, share/applications/Zelvane.desktop,
#   share/icons/hicolor/<size>/apps/Zelvane.png, share/man/man1/Zelvane.1
#   share/doc/zelv/                                the README and the licence
installed_files() {
  local top=$1 lib
  {
    while IFS= read -r lib; do
      find "$lib" -maxdepth 1 \( -name 'libZelvDll.so' -o -name 'libZelvDll.so.*' \) \( -type f -o -type l \)
      find "$lib"/zelv[0-9]* "$lib/pkgconfig/ZelvDll.pc" "$lib/cmake/ZelvDll" \( -type f -o -type l \) || true
    done < <(library_folders "$top")
    find "$top/include/ZelvDll.h" "$top/bin/Zelvane" "$top/share/applications/Zelvane.desktop" \
      "$top/share/man/man1/Zelvane.1" "$top/share/doc/zelv" \( -type f -o -type l \) || true
    find "$top/share/icons/hicolor" -mindepth 3 -maxdepth 3 -path '*/apps/Zelvane.png' || true
  } 2>/dev/null | sort
}
if [ -n "$list" ]; then
  installed_files "$prefix"
  exit 0
fi
mapfile -t files < <(installed_files "$prefix")
((${#files[@]})) || { echo "shipcheck: no file of Zelv under $prefix" >&2; exit 1; }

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
for f in "${files[@]}"; do
  [ -f "$f" ] && [ ! -L "$f" ] && iself "$f" && elves+=("$f")
done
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

# The same files, links and bytes as the other tree's (Zelv's files alone).
if [ -n "$same" ]; then
  if ! diff <(installed_files "$prefix" | sed "s|^$prefix/||") <(installed_files "$same" | sed "s|^$same/||") >&2; then
    echo "shipcheck: $prefix and $same hold other files of Zelv (above)" >&2
    failed=1
  fi
  for f in "${files[@]}"; do
    other=$same/${f#"$prefix"/}
    if [ -L "$f" ]; then
      [ "$(readlink "$f")" = "$(readlink "$other" 2>/dev/null)" ] && continue
    elif [ ! -L "$other" ] && cmp -s "$f" "$other"; then
      continue
    fi
    echo "shipcheck: $f and $other differ" >&2
    failed=1
  done
fi

# The installed header means the same to every program: the only macros it
# tests are its include guard, the language's and the compiler's.
header=$prefix/include/ZelvDll.h
if [ ! -f "$header" ]; then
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

# The public library folder holds the library and its links, none of the
# libraries it runs on: those are in its private folder zelv<N>/, N its SONAME
# version, which their SONAMEs and the symbol versions of both carry. Every
# binary names the project's libraries by these SONAMEs, all of one version
# (its own, or its folder's), and finds them where they are installed.
soname() { readelf -d "$1" | sed -n 's/.*(SONAME).*\[\(.*\)\]/\1/p'; }
# The symbol versions a binary defines (other than its SONAME).
symbolversions() { readelf -V "$1" | sed -n "/^Version definition/,/^\$/s/.*Flags: none.*Name: //p"; }
# The symbol versions a binary asks of its libraries: "<SONAME> <version>" lines.
versionsneeded() {
  readelf -V "$1" | awk '/^Version needs/ {on = 1} on && /File:/ {file = $5} on && /Name:/ {print file, $3}'
}
libraries=()
for f in "${elves[@]}"; do
  case "$(basename "$f")" in libZelvDll.so.*) libraries+=("$f") ;; esac
done
((${#libraries[@]})) || { echo "shipcheck: no libZelvDll.so.* under $prefix" >&2; failed=1; }
privates=""
declare -A libdir_of=()
for library in "${libraries[@]}"; do
  libdir=$(dirname "$library")
  name=$(soname "$library")
  n=${name#libZelvDll.so.}
  if [[ ! $name =~ ^libZelvDll\.so\.[0-9]+$ ]] || [ ! -L "$libdir/$name" ]; then
    echo "shipcheck: $library has the SONAME '$name', not libZelvDll.so.<version> (a link beside it)" >&2
    failed=1
    continue
  fi
  libdir_of[$n]=$libdir
  privates+=" zelv$n"
  if [ "$(symbolversions "$library")" != "ZELVDLL_$n" ]; then
    echo "shipcheck: $library defines the symbol versions '$(symbolversions "$library" | paste -sd' ')'," \
      "not ZELVDLL_$n" >&2
    failed=1
  fi
  for entry in "$libdir"/libzelv*; do
    [ -e "$entry" ] || [ -L "$entry" ] || continue
    echo "shipcheck: $entry is in the public library folder" >&2
    failed=1
  done
  for lib in libzelvplatform libzelvsim libzelvui; do
    f=$libdir/zelv$n/$lib.so.$n
    if [ ! -f "$f" ] || [ -L "$f" ]; then
      echo "shipcheck: no $f" >&2
      failed=1
    elif [ "$(soname "$f")" != "$lib.so.$n" ] || [ "$(symbolversions "$f")" != "ZELV_PRIVATE_$n" ]; then
      echo "shipcheck: $f has the SONAME '$(soname "$f")' and the symbol versions" \
        "'$(symbolversions "$f" | paste -sd' ')', not $lib.so.$n and ZELV_PRIVATE_$n" >&2
      failed=1
    fi
  done
done
# Each binary's libraries as the loader finds them from its RUNPATH alone:
# the project's own by their versioned SONAMEs, of the binary's own version,
# their symbols asked of that version, where they are installed; none missing.
for f in "${elves[@]}"; do
  own=""
  case "$f" in
    */zelv[0-9]*/*) own=$(basename "$(dirname "$f")"); own=${own#zelv} ;;
    */libZelvDll.so.*) own=$(soname "$f"); own=${own#libZelvDll.so.} ;;
  esac
  needed=$(versionsneeded "$f")
  while read -r name _ path _; do
    want=""
    case "$name" in
      libZelvDll.so* | libzelv*)
        version=${name##*.so.}
        if [[ ! $name =~ ^lib(ZelvDll|zelv[a-z]+)\.so\.[0-9]+$ ]] || { [ -n "$own" ] && [ "$version" != "$own" ]; }; then
          echo "shipcheck: $f needs '$name', not a SONAME of the version ${own:-of its library} (lib<name>.so.<N>)" >&2
          failed=1
          continue
        fi
        [ -n "$own" ] || own=$version
        if [ "$version" != "$own" ]; then
          echo "shipcheck: $f needs '$name' beside libraries of version $own" >&2
          failed=1
        fi
        node=ZELV_PRIVATE_$version
        [[ $name != libZelvDll.so.* ]] || node=ZELVDLL_$version
        if ! grep -qx "$name $node" <<<"$needed"; then
          echo "shipcheck: $f asks $name for no symbols of the version $node:" $needed >&2
          failed=1
        fi
        want=${libdir_of[$version]:-?}
        [[ $name == libZelvDll.so.* ]] || want+=/zelv$version
        want+=/$name
        ;;
    esac
    if [ "$path" = "not" ] || { [ -n "$want" ] && [ "$(realpath -m "$path")" != "$(realpath -m "$want")" ]; }; then
      echo "shipcheck: $f finds $name at '$path', not at ${want:-a system folder}" >&2
      failed=1
    fi
  done < <(env -u LD_LIBRARY_PATH -u LD_PRELOAD ldd "$f" | awk '$2 == "=>" {print $1, $2, $3}')
done

# The binaries are hardened. Two of hardening-check's findings are not the
# build's to mend: no control-flow protection, when the C library's start files
# (linked into every binary) carry none, as Debian 12's; and "only unprotected
# functions" on a binary whose only unchecked calls are memcpy, memmove and
# memset (the copies of C++ containers, whose sizes are known only at run time,
# leave FORTIFY nothing to check; lintian does not report them either) and
# read and poll on an object whose size the compiler sees and proves enough
# (the session-end watch's one byte and one descriptor): a binary with no other call for FORTIFY to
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
    unchecked=$(sed -n 's/^[[:space:]]*unprotected: //p' <<<"$report" | grep -vx -e memcpy -e memmove -e memset -e read -e poll || true)
    if [[ $report == *"Fortify Source functions: no, only unprotected functions found"* ]] && [ -z "$unchecked" ] &&
      hardening-check --nofortify "${hardening[@]}" "$f" >/dev/null 2>&1; then
      continue
    fi
    echo "shipcheck: $f is not hardened:" >&2
    echo "$report" >&2
    failed=1
  done
fi

# Every installed text file names its licence near its top; the licence is
# the MIT licence's text.
for f in "${files[@]}"; do
  [ -f "$f" ] && [ ! -L "$f" ] || continue
  iself "$f" && continue
  case "$f" in
    *.png) continue ;;
    */share/doc/zelv/LICENSE)
      if ! head -n1 "$f" | grep -qx 'MIT License'; then
        echo "shipcheck: $f is not the MIT licence" >&2
        failed=1
      fi
      continue
      ;;
  esac
  if ! head -n3 "$f" | grep -q 'SPDX-License-Identifier: MIT'; then
    echo "shipcheck: $f names no licence (an SPDX-License-Identifier line at its top)" >&2
    failed=1
  fi
done

# The desktop's files: the menu entry, its icon in the hicolor theme, the
# manual page.
entry=$prefix/share/applications/Zelvane.desktop
if [ ! -f "$entry" ]; then
  echo "shipcheck: no menu entry share/applications/Zelvane.desktop under $prefix" >&2
  failed=1
else
  if ! desktop-file-validate "$entry" >&2; then
    echo "shipcheck: $entry is not a valid desktop entry (above)" >&2
    failed=1
  fi
  icon=$(sed -n 's/^Icon=//p' "$entry")
  share=$(dirname "$(dirname "$entry")")
  pngs=$(find "$share/icons/hicolor" -mindepth 3 -maxdepth 3 -path "*/apps/$icon.png" 2>/dev/null | sort)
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
page=$prefix/share/man/man1/Zelvane.1
if [ ! -f "$page" ]; then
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
echo "shipcheck: ${#files[@]} files of Zelv under $prefix (${#elves[@]} binaries), no other: no fault hooks, no" \
  "build paths, RUNPATHs relative to their folders without empty entries, the platform libraries private in" \
  "${privates# } under versioned SONAMEs and found there, hardened; licence lines, a valid menu entry with its" \
  "icon, a manual page without warnings${same:+, the same bytes as $same}"
