#!/usr/bin/env bash
# Installs what is missing, builds the desktop program Zelvane and starts it on
# the simulated modem (the default device world: one QMI modem and one USB
# network adapter that is not a modem).
#
# Without a display the program runs on a virtual one (Xvfb); once its window
# shows the modem a screenshot is written and its path printed. The script ends
# when the window closes or on Ctrl-C.
#   scripts/run.sh [program arguments, e.g. -iconic]
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
bash scripts/setup.sh

build="$root/build/run"
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZELV_TESTS=OFF -DZELV_BENCH=OFF >/dev/null
cmake --build "$build" -j "$(nproc)" --target Zelvane
program="$build/bin/Zelvane"

xvfb_pid=""
program_pid=""
cleanup() {
  trap - INT TERM EXIT
  [ -n "$program_pid" ] && kill "$program_pid" 2>/dev/null || true
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
  wait 2>/dev/null || true
}
trap cleanup EXIT
trap 'echo; echo "run: stopped"; exit 130' INT TERM

if [ -z "${DISPLAY:-}" ]; then
  echo "run: no display (DISPLAY is not set); starting the program on a virtual display (Xvfb)"
  display=""
  for n in $(seq 90 120); do
    if [ ! -e "/tmp/.X$n-lock" ] && [ ! -e "/tmp/.X11-unix/X$n" ]; then display=":$n"; break; fi
  done
  [ -n "$display" ] || { echo "run: no free display number" >&2; exit 1; }
  Xvfb "$display" -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
  xvfb_pid=$!
  export DISPLAY="$display"
  for _ in $(seq 1 100); do
    xdpyinfo >/dev/null 2>&1 && break
    kill -0 "$xvfb_pid" 2>/dev/null || { echo "run: Xvfb did not start" >&2; exit 1; }
    sleep 0.1
  done
  virtual=1
else
  virtual=0
fi

export ZELV_UI=fltk
"$program" "$@" &
program_pid=$!

if [ "$virtual" = 1 ]; then
  # The window carries the product name as its caption.
  window=""
  for _ in $(seq 1 100); do
    window=$(xdotool search --onlyvisible --name '^Zelvane$' 2>/dev/null | head -n1 || true)
    [ -n "$window" ] && break
    kill -0 "$program_pid" 2>/dev/null || break
    sleep 0.1
  done
  if [ -n "$window" ]; then
    # The library lists the adapters right after it starts; give the window
    # time to show the list.
    sleep 2
    shot="$root/build/run/zelvane-$(date +%Y%m%d-%H%M%S).png"
    if xwd -silent -id "$window" | convert xwd:- png:"$shot"; then
      echo "run: screenshot of the window: $shot"
    else
      echo "run: the screenshot could not be taken" >&2
    fi
  else
    echo "run: the program's window did not appear" >&2
  fi
  echo "run: the program runs on the virtual display $DISPLAY; press Ctrl-C to end it"
fi

set +e
wait "$program_pid"
status=$?
program_pid=""
set -e
echo "run: the program ended (exit code $status)"
exit "$status"
