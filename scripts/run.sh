#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Installs what is missing, builds the desktop program Zelvane and starts it on
# the simulated modem (the default device world: one QMI modem and one USB
# network adapter that is not a modem).
#
# Without a display the program runs on a virtual one (Xvfb); once its window
# shows the modem a screenshot is written and its path printed. The script ends
# when the window closes or on Ctrl-C, which the program takes as a session's
# end (it saves what was typed, then the virtual display stops). On the virtual display the library's
# debugger output goes to build/run/zelvane-debug.log unless ZELV_DEBUG_OUTPUT
# names a file already: the script reads it to know when the modem is listed.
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
# The program still running (Ctrl-C, or the script asked to end) ends as at a
# session's end: the script sends it SIGTERM, and it saves what was typed and
# ends by itself. (Started in the background of this script, it ignores the
# terminal's own SIGINT.) Ctrl-C pressed again meanwhile is passed on as one
# more SIGTERM: the program takes it as part of the same end, and it cuts the
# end (the program ending at once, without saving) only once the end has
# lasted 5 seconds with no save under way. The virtual display is stopped only
# once the program has ended: with its X connection gone before the save, what
# was typed would be lost.
cleanup() {
  trap - EXIT
  if [ -n "$program_pid" ]; then
    trap 'kill -TERM "$program_pid" 2>/dev/null || true' INT TERM
    kill -TERM "$program_pid" 2>/dev/null || true
    # A signal trapped meanwhile ends the wait, not the program: wait again.
    while kill -0 "$program_pid" 2>/dev/null; do
      wait "$program_pid" 2>/dev/null || true
    done
  fi
  trap '' INT TERM
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
  wait 2>/dev/null || true
}
trap cleanup EXIT
trap 'echo; echo "run: stopped; the program saves and ends"; exit 130' INT TERM

if [ -z "${DISPLAY:-}" ]; then
  echo "run: no display (DISPLAY is not set); starting the program on a virtual display (Xvfb)"
  display=""
  for n in $(seq 90 120); do
    if [ ! -e "/tmp/.X$n-lock" ] && [ ! -e "/tmp/.X11-unix/X$n" ]; then display=":$n"; break; fi
  done
  [ -n "$display" ] || { echo "run: no free display number" >&2; exit 1; }
  # -noreset: the server keeps running when its last client goes, so a client
  # that connects again finds it. In a session of its own: Ctrl-C at the
  # terminal does not reach it (the script stops it once the program has ended).
  setsid Xvfb "$display" -screen 0 1024x768x24 -nolisten tcp -noreset >/dev/null 2>&1 &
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
debug_log=""
if [ "$virtual" = 1 ]; then
  if [ -z "${ZELV_DEBUG_OUTPUT:-}" ] || [ "$ZELV_DEBUG_OUTPUT" = stderr ]; then
    export ZELV_DEBUG_OUTPUT="$build/zelvane-debug.log"
    : >"$ZELV_DEBUG_OUTPUT"
  fi
  debug_log="$ZELV_DEBUG_OUTPUT"
fi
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
    # The library lists the adapters right after it starts (its debugger
    # output says so); the screenshot is taken once the window has drawn the
    # list, that is once two pictures in a row are the same.
    listed=0
    for _ in $(seq 1 300); do
      grep -q "ProcessDeviceNotice() DT_AVAILABLE" "$debug_log" 2>/dev/null && { listed=1; break; }
      kill -0 "$program_pid" 2>/dev/null || break
      sleep 0.1
    done
    [ "$listed" = 1 ] || echo "run: the library did not list the adapters (see $debug_log)" >&2
    shot="$root/build/run/zelvane-$(date +%Y%m%d-%H%M%S).png"
    previous=""
    taken=0
    for _ in $(seq 1 50); do
      xwd -silent -id "$window" >"$shot.xwd" 2>/dev/null || break
      current=$(md5sum <"$shot.xwd")
      if [ "$current" = "$previous" ]; then taken=1; break; fi
      previous=$current
      sleep 0.2
    done
    if [ "$taken" = 1 ] && convert xwd:"$shot.xwd" png:"$shot"; then
      echo "run: screenshot of the window: $shot"
    else
      echo "run: the screenshot could not be taken" >&2
    fi
    rm -f "$shot.xwd"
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
