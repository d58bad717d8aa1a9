#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Brings a fresh Debian machine to a state in which the project builds, tests and runs.
# Idempotent and quiet: installs only what is missing.
set -euo pipefail

packages=(
  cmake ninja-build g++ clang libclang-rt-14-dev clang-format
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  libsodium-dev libfltk1.3-dev libxtst-dev fonts-dejavu-extra
  xvfb xauth xdotool x11-apps imagemagick openbox
  pkg-config
  # scripts/shipcheck.sh: hardening-check, desktop-file-validate, man and lexgrog
  devscripts desktop-file-utils man-db
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if ((${#missing[@]})); then
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  echo "setup: installing ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  $sudo apt-get update -qq >/dev/null
  $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi
