#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Brings a fresh Debian machine to a state in which the project builds, tests and runs.
# Idempotent and quiet: installs only what is missing. Installing needs root
# or sudo (which may ask for a password only at a terminal); without them it
# says so in one line, prints the apt-get line to run as root and exits with
# status 3. With nothing missing it succeeds for any user.
set -euo pipefail

packages=(
  cmake ninja-build g++ clang libclang-rt-14-dev clang-format
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  libsodium-dev libfltk1.3-dev libxtst-dev fonts-dejavu-extra
  xvfb xauth xdotool x11-apps imagemagick openbox
  pkg-config
  # scripts/shipcheck.sh: hardening-check, desktop-file-validate, man and lexgrog
  devscripts desktop-file-utils man-db
  # the install stage (tests/install/run.sh): dpkg-shlibdeps
  dpkg-dev
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if ((${#missing[@]})); then
  sudo=()
  if [ "$(id -u)" -ne 0 ]; then
    # sudo may ask for a password only where one can be typed (a terminal);
    # elsewhere only sudo that needs none will do (sudo -n).
    if ! command -v sudo >/dev/null || { [ ! -t 0 ] && ! sudo -n true 2>/dev/null; }; then
      echo "setup: Debian packages are missing, and installing them needs root or sudo; as root, run:" >&2
      echo "apt-get install --no-install-recommends ${missing[*]}" >&2
      exit 3
    fi
    sudo=(sudo)
    [ -t 0 ] || sudo+=(-n)
  fi
  echo "setup: installing ${missing[*]}"
  "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -qq >/dev/null
  "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}" \
    >/dev/null
fi
