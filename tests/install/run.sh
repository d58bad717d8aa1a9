#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The install stage of the test command, done as a packager and a new user would:
#   - fault injection follows the tests: a test build reconfigured with
#     -DZELV_TESTS=OFF is no longer refused at install;
#   - a packager's CFLAGS, CXXFLAGS and LDFLAGS come after the build's
#     hardening flags, and a _FORTIFY_SOURCE of theirs is the only one;
#   - a build for use (no tests, so no fault injection) in build/ship,
#     configured as on a machine without the test packages (GoogleTest and
#     Google Benchmark not to be found), installed into a temporary prefix and
#     into a DESTDIR stage;
#   - the same build from a second checkout folder of another path length,
#     installed the same way;
#   - the ship check on the installed tree (scripts/shipcheck.sh): no fault
#     hooks, no build paths, the RUNPATHs, the private libraries' folder and
#     versioned SONAMEs, hardening, licence lines, the menu entry, icon and
#     manual page, the same bytes as the second checkout's tree; the files it
#     takes for Zelv's are the install manifest's, and other software's files
#     in the prefix (a foreign script without a licence line, an unhardened
#     foreign program and library) are left alone;
#   - dpkg-shlibdeps on the DESTDIR stage split into a library package and a
#     program package as README gives it: with the private libraries' shlibs
#     lines of README, every library is resolved without a warning, and the
#     program's package depends on the library's at its own version;
#   - an outside C program (outsideclient.c: the library's header and library
#     only, no device world chosen) built against the tree three ways, with
#     plain compiler flags, with pkg-config and with find_package (also
#     through a link into the DESTDIR stage), each run: it must list the
#     modem, connect, start a call and stop it; the same with the
#     library found through a relative LD_LIBRARY_PATH that also holds another
#     device world of the default one's name; then the tree moved and used
#     through pkg-config --define-prefix, and without its default world, which
#     must be told on standard error.
# A test build, when given, must be refused by the install, and is shown to the
# ship check as the build that has the hooks. The builds for use are at -O1:
# the stage checks the installed tree's form and use, not its speed.
# Usage: tests/install/run.sh [test build folder, e.g. build/plain]
set -euo pipefail
cd "$(dirname "$0")/../.."
root=$(pwd -P)
testbuild=${1:-}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Left empty, ZELV_FAULT_INJECTION follows ZELV_TESTS, also when a build is
# reconfigured; set by hand, the refusal names it.
refused() { grep -q 'fault injection compiled in' "$1/cmake_install.cmake"; }
cmake -S . -B "$work/reconfigured" -G Ninja -DZELV_BENCH=OFF >/dev/null
refused "$work/reconfigured" || { echo "install: a test build is not refused" >&2; exit 1; }
cmake -S . -B "$work/reconfigured" -DZELV_TESTS=OFF >/dev/null
if refused "$work/reconfigured"; then
  echo "install: a test build reconfigured with -DZELV_TESTS=OFF still has fault injection" >&2
  exit 1
fi
cmake -S . -B "$work/reconfigured" -DZELV_FAULT_INJECTION=ON >/dev/null
if ! grep -q 'DZELV_FAULT_INJECTION=OFF' "$work/reconfigured/cmake_install.cmake"; then
  echo "install: the refusal of a build with ZELV_FAULT_INJECTION=ON does not name the option" >&2
  exit 1
fi
echo "install: fault injection follows ZELV_TESTS, and the refusal names the option set by hand"

# A packager's own flags come after the build's hardening, so theirs decide,
# and a _FORTIFY_SOURCE of theirs is the only one (no redefinition).
packager="-O2 -D_FORTIFY_SOURCE=3 -fno-stack-protector"
CFLAGS=$packager CXXFLAGS=$packager LDFLAGS=-Wl,-z,lazy cmake -S . -B "$work/packager" -G Ninja -DZELV_TESTS=OFF \
  -DZELV_BENCH=OFF >/dev/null
command=$(grep -F "\"file\": \"$root/platform/module/defaultworld.cpp\"" -B2 "$work/packager/compile_commands.json" |
  grep '"command"')
if [ "$(grep -o _FORTIFY_SOURCE <<<"$command" | wc -l)" != 1 ] ||
  [[ $command != *-fstack-protector-strong*-fno-stack-protector* ]]; then
  echo "install: the packager's flags do not come after the build's, alone for _FORTIFY_SOURCE: $command" >&2
  exit 1
fi
if ! grep -q 'LINK_FLAGS = -Wl,-z,relro,-z,now.*-Wl,-z,lazy' "$work/packager/build.ninja"; then
  echo "install: the packager's LDFLAGS do not come after the build's" >&2
  exit 1
fi
echo "install: a packager's CFLAGS, CXXFLAGS and LDFLAGS apply on top of the build's hardening"

# The build for use, as the README gives it, on a machine without the test
# packages.
use=(-G Ninja -DZELV_WERROR=ON -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_FLAGS_RELEASE=-O1 -DCMAKE_C_FLAGS_RELEASE=-O1
  -DZELV_TESTS=OFF -DZELV_BENCH=OFF -DZELV_FAULT_INJECTION= -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON
  -DCMAKE_DISABLE_FIND_PACKAGE_benchmark=ON --no-warn-unused-cli)
dir=build/ship
cmake -S . -B "$dir" "${use[@]}" >/dev/null
cmake --build "$dir" -j "$(nproc)"

prefix=$work/prefix
cmake --install "$dir" --prefix "$prefix" >/dev/null
# The files the ship check takes for Zelv's are the ones installed.
if ! diff <(sort "$dir/install_manifest.txt") <(bash scripts/shipcheck.sh --list "$prefix") >&2; then
  echo "install: the ship check's files of Zelv are not the install manifest's (above)" >&2
  exit 1
fi
# A package's stage: the files below DESTDIR, naming the prefix without it.
DESTDIR=$work/stage cmake --install "$dir" --prefix /usr/local >/dev/null
stagedpc=$work/stage/usr/local/lib/pkgconfig/ZelvDll.pc
if ! grep -qx 'prefix=/usr/local' "$stagedpc"; then
  echo "install: the DESTDIR stage's pkg-config file does not name the prefix /usr/local:" >&2
  cat "$stagedpc" >&2
  exit 1
fi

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

# The second checkout: the same files in a folder whose path has another
# length, built the same way and installed under the same prefix (in a stage).
twin=$work/$(basename "$root")-second-checkout
[ ${#twin} -ne ${#root} ] || twin+=-folder
mkdir -p "$twin"
git ls-files -z --cached --others --exclude-standard | tar -c --null --ignore-failed-read -T - -f - | tar -x -C "$twin"
cmake -S "$twin" -B "$twin/$dir" "${use[@]}" >/dev/null
if ! cmake --build "$twin/$dir" -j "$(nproc)" >"$work/twin.log" 2>&1; then
  cat "$work/twin.log" >&2
  exit 1
fi
DESTDIR=$work/twinstage cmake --install "$twin/$dir" --prefix "$prefix" >/dev/null

# Other software in the prefix (a system prefix such as /usr/local holds some):
# a script without a licence line, an unhardened program and library, one in
# the public library folder. The ship check leaves them alone.
libdir=$(dirname "$(find "$prefix" -name 'libZelvDll.so' -print -quit)")
mkdir -p "$libdir/python3.11" "$prefix/share/doc/other"
printf 'print("other software")\n' >"$libdir/python3.11/x.py"
printf 'other software\n' >"$prefix/share/doc/other/README"
printf 'int main(void) { return 0; }\n' >"$work/foreign.c"
cc -O0 -fno-stack-protector -fno-pie -no-pie -Wl,-z,norelro -Wl,-z,lazy "$work/foreign.c" -o "$prefix/bin/foreign"
cc -O0 -fno-stack-protector -shared -fPIC -Wl,-z,norelro "$work/foreign.c" -o "$libdir/libforeign.so"
if ! bash scripts/shipcheck.sh "$prefix" $testbuild --same-as "$work/twinstage$prefix" >"$work/shipcheck.log" 2>&1 ||
  grep -e python3.11 -e foreign -e doc/other "$work/shipcheck.log" >/dev/null; then
  cat "$work/shipcheck.log" >&2
  echo "install: the ship check failed, or looked at other software's files of the prefix" >&2
  exit 1
fi
cat "$work/shipcheck.log"
rm -r "$libdir/python3.11" "$libdir/libforeign.so" "$prefix/bin/foreign" "$prefix/share/doc/other"

# A Debian package set made from the stage as README gives it: the library's
# package (the library and the private libraries but the window layer's, its
# shlibs file as dh_makeshlibs writes it) and the program's (the program and
# the window layer's library); the private libraries' shlibs lines in
# debian/shlibs.local. dpkg-shlibdeps resolves every library without a
# warning, and the program's package depends on the library's at its own
# version.
debian=$work/debian
mkdir -p "$debian/debian"
printf 'Source: zelv\n\nPackage: libzelvdll1\nArchitecture: any\n\nPackage: zelvane\nArchitecture: any\n' \
  >"$debian/debian/control"
staged=$work/stage/usr/local
stagelib=$(dirname "$(find "$staged" -name 'libZelvDll.so' -print -quit)")
for package in libzelvdll1 zelvane; do
  mkdir -p "$debian/debian/$package/DEBIAN" "$debian/debian/$package/usr/local"
done
rel=${stagelib#"$staged"/}
(cd "$staged" && cp -a --parents "$rel"/libZelvDll.so.* "$rel"/zelv*/libzelvplatform.so.* \
  "$rel"/zelv*/libzelvsim.so.* "$debian/debian/libzelvdll1/usr/local")
(cd "$staged" && cp -a --parents bin/Zelvane "$rel"/zelv*/libzelvui.so.* "$debian/debian/zelvane/usr/local")
echo "libZelvDll 1 libzelvdll1 (>= 1.0)" >"$debian/debian/libzelvdll1/DEBIAN/shlibs"
sed -n 's/^  *\(lib[a-z]* 1 libzelvdll1 (= ${binary:Version})\)$/\1/p' README.md >"$debian/debian/shlibs.local"
for package in libzelvdll1 zelvane; do
  mapfile -t binaries < <(cd "$debian" && find "debian/$package" -type f ! -path '*/DEBIAN/*' | sort)
  if ! (cd "$debian" && dpkg-shlibdeps -l"/usr/local/$rel/zelv1" -T"debian/$package.substvars" "${binaries[@]}") \
    >"$work/shlibdeps.log" 2>&1 ||
    [ -s "$work/shlibdeps.log" ]; then
    echo "install: dpkg-shlibdeps on the $package package (shlibs.local: $(paste -sd';' "$debian/debian/shlibs.local")):" >&2
    cat "$work/shlibdeps.log" >&2
    exit 1
  fi
done
if ! grep -q '^shlibs:Depends=.*libzelvdll1 (= ${binary:Version})' "$debian/debian/zelvane.substvars"; then
  echo "install: the program's package does not depend on the library's at its own version:" >&2
  cat "$debian/debian/zelvane.substvars" >&2
  exit 1
fi
echo "install: dpkg-shlibdeps resolves the private libraries; the program's package depends on" \
  "libzelvdll1 (= \${binary:Version})"

# Runs one build of the outside program on the default device world.
run() {
  local how=$1
  shift
  if ! (unset ZELV_DEVICE_WORLD; timeout 120 "$@") >"$work/$how.log" 2>&1 ||
    ! grep -q '^listed: Zelv QMI Modem$' "$work/$how.log" || ! grep -q '^stopped$' "$work/$how.log"; then
    echo "install: the outside program built with $how failed:" >&2
    cat "$work/$how.log" >&2
    exit 1
  fi
  echo "install: built with $how: listed the modem, connected, started and stopped a call"
}

client=tests/install/outsideclient.c
cc -Wall -Wextra -Werror -I"$prefix/include" "$client" -L"$libdir" -lZelvDll -Wl,-rpath,"$libdir" -pthread \
  -o "$work/flags"
run "compiler flags" "$work/flags"

export PKG_CONFIG_PATH=$libdir/pkgconfig
# The flags name the installed folders as they are.
flags=$(pkg-config --cflags --libs ZelvDll)
cflags=$(pkg-config --cflags ZelvDll)
if [ "${cflags% }" != "-I$prefix/include" ] || [[ $flags == *..* ]]; then
  echo "install: pkg-config's flags do not name the installed folders as they are: $flags" >&2
  exit 1
fi
# shellcheck disable=SC2046 # the flags are words
cc -Wall -Wextra -Werror $(pkg-config --cflags ZelvDll) "$client" $(pkg-config --libs ZelvDll) \
  -Wl,-rpath,"$(pkg-config --variable=libdir ZelvDll)" -pthread -o "$work/pkgconfig"
run pkg-config "$work/pkgconfig"

cmake -S tests/install -B "$work/cmake" -G Ninja -DCMAKE_PREFIX_PATH="$prefix" >/dev/null
cmake --build "$work/cmake" >/dev/null
run find_package "$work/cmake/outsideclient"

# The CMake package found through a link: a folder whose lib is a link into the
# DESTDIR stage (as /lib is to usr/lib on a merged /usr). Its prefix is the
# stage's, not the folder the link is in.
mkdir "$work/linked"
ln -s "$work/stage/usr/local/lib" "$work/linked/lib"
if ! cmake -S tests/install -B "$work/cmake-linked" -G Ninja -DCMAKE_PREFIX_PATH="$work/linked" \
  >"$work/linked.log" 2>&1 || ! cmake --build "$work/cmake-linked" >>"$work/linked.log" 2>&1; then
  echo "install: the CMake package found through a link into the stage does not build the outside program:" >&2
  cat "$work/linked.log" >&2
  exit 1
fi
if ! grep -qx "ZelvDll_DIR:PATH=$work/linked/lib/cmake/ZelvDll" "$work/cmake-linked/CMakeCache.txt"; then
  echo "install: the CMake package was not found through the link:" >&2
  grep ZelvDll_DIR "$work/cmake-linked/CMakeCache.txt" >&2
  exit 1
fi
run "find_package through a link into the DESTDIR stage" "$work/cmake-linked/outsideclient"

# The library found through a relative search path, from its own folder, after
# a folder holding another device world of the default one's name: the default
# world is still the one beside the platform library.
world=$(find "$libdir" -name 'libzelvsim.so.*' -print -quit)
private=$(basename "$(dirname "$world")")
mkdir "$work/decoy"
cc -Wall -Wextra -Werror -shared -fPIC tests/install/decoyworld.c -o "$work/decoy/$(basename "$world")"
run "a relative LD_LIBRARY_PATH" env -C "$libdir" LD_LIBRARY_PATH="$work/decoy:$private:." "$work/flags"
if grep -q 'decoy device world entered' "$work/a relative LD_LIBRARY_PATH.log"; then
  echo "install: the library entered another device world than its own" >&2
  exit 1
fi

# The tree moved as a whole, found by pkg-config from its new place.
moved=$work/moved
mv "$prefix" "$moved"
export PKG_CONFIG_PATH=$moved/${libdir#"$prefix"/}/pkgconfig
# shellcheck disable=SC2046 # the flags are words
cc -Wall -Wextra -Werror $(pkg-config --define-prefix --cflags ZelvDll) "$client" \
  $(pkg-config --define-prefix --libs ZelvDll) -Wl,-rpath,"$(pkg-config --define-prefix --variable=libdir ZelvDll)" \
  -pthread -o "$work/moved-client"
run "pkg-config --define-prefix, the tree moved" "$work/moved-client"

# Without its default world the library says so on standard error, once.
missing=$(find "$moved" -name 'libzelvsim.so.*' -print -quit)
rm "$missing"
(unset ZELV_DEVICE_WORLD ZELV_DEBUG_OUTPUT; timeout 60 "$work/moved-client" register) >"$work/missing.out" \
  2>"$work/missing.err"
told=$(grep -cF "zelv: no device world: $missing: " "$work/missing.err" || true)
if [ "$told" != 1 ] || [ "$(wc -l <"$work/missing.err")" != 1 ]; then
  echo "install: a missing default world was not told once on standard error:" >&2
  cat "$work/missing.err" >&2
  exit 1
fi
echo "install: a missing default world is told on standard error: $(cat "$work/missing.err")"
