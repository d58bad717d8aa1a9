#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# scripts/setup.sh as a user who is not root: with a package missing and no
# sudo, or a sudo that would ask for a password where none can be typed, it
# says so in one line, prints the apt-get line to run as root and exits with
# status 3, installing nothing; with a sudo that needs no password it installs
# through it; with nothing missing it succeeds. dpkg-query, sudo and apt-get are
# stand-ins on a PATH of their own; run as root, the cases run as nobody.
# Usage: tests/install/setup_test.sh <scripts/setup.sh>
set -euo pipefail
setup=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
chmod 755 "$work"
cp "$setup" "$work/setup.sh"

# A PATH of the tools setup.sh runs, and stand-ins: dpkg-query reports every
# package installed but those named in $work/missing; apt-get and sudo write
# what they are asked into $work/log (sudo -n fails, as one that needs a
# password, when $work/password is there).
tools() {
  local bin=$work/$1
  mkdir -p "$bin"
  for tool in grep id env true; do ln -s "$(type -P "$tool")" "$bin/$tool"; done
  cat >"$bin/dpkg-query" <<EOS
#!$BASH
grep -qx "\${@: -1}" $work/missing 2>/dev/null || printf 'install ok installed'
EOS
  cat >"$bin/apt-get" <<EOS
#!$BASH
echo "apt-get \$*" >>$work/log
EOS
  if [ "$1" = sudo ]; then
    cat >"$bin/sudo" <<EOS
#!$BASH
if [ "\$1" = -n ] && [ -e $work/password ]; then echo "sudo: a password is required" >&2; exit 1; fi
echo "sudo \$*" >>$work/log
[ "\$1" != -n ] || shift
exec "\$@"
EOS
  fi
  chmod 755 "$bin"/*
}
tools plain
tools sudo
touch "$work/log"
chmod 666 "$work/log"

# Runs setup.sh with the given PATH folder, as a user who is not root, with
# no terminal on standard input.
user=()
if [ "$(id -u)" -eq 0 ]; then
  user=(setpriv --reuid=nobody --regid=nogroup --clear-groups)
fi
run() {
  : >"$work/log"
  set +e
  "${user[@]}" "$(type -P env)" -i PATH="$work/$1" HOME=/ "$BASH" "$work/setup.sh" </dev/null >"$work/out" \
    2>"$work/err"
  status=$?
  set -e
}
failed=0
expect() {
  local what=$1 want_status=$2 want_err=$3 want_log=$4
  if [ "$status" != "$want_status" ] || [ "$(cat "$work/err")" != "$want_err" ] ||
    [ "$(cat "$work/log")" != "$want_log" ]; then
    echo "setup_test: $what: status $status (want $want_status)" >&2
    echo "--- standard error:" >&2
    cat "$work/err" >&2
    echo "--- wanted:" >&2
    echo "$want_err" >&2
    echo "--- asked of sudo and apt-get:" >&2
    cat "$work/log" >&2
    echo "--- wanted:" >&2
    echo "$want_log" >&2
    failed=1
  else
    echo "setup_test: $what: as wanted (status $status)"
  fi
}

refused="setup: Debian packages are missing, and installing them needs root or sudo; as root, run:
apt-get install --no-install-recommends xdotool man-db"
printf 'xdotool\nman-db\n' >"$work/missing"
run plain
expect "packages missing, no sudo" 3 "$refused" ""
touch "$work/password"
run sudo
expect "packages missing, a sudo that needs a password" 3 "$refused" ""
rm "$work/password"
run sudo
expect "packages missing, a sudo that needs none" 0 "" "sudo -n true
sudo -n env DEBIAN_FRONTEND=noninteractive apt-get update -qq
apt-get update -qq
sudo -n env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends xdotool man-db
apt-get install -y -qq --no-install-recommends xdotool man-db"
: >"$work/missing"
run plain
expect "nothing missing, no sudo" 0 "" ""
exit "$failed"
