#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Measures what moving the pointer costs the reader in its window: 600 moves
# over the main screen's button bar in 10 s (bench/pointer_moves), under an X
# server of its own, against the same moves over the floor, an SDL program
# that only waits for events (bench/idle_floor). Reports both CPU times and
# their ratio (goal: at most 3).
set -euo pipefail
cd "$(dirname "$0")/.."
dir=${1:-build}
command -v Xvfb >/dev/null || { echo "pointer_cpu: Xvfb is not installed" >&2; exit 1; }
cmake -S . -B "$dir" -G Ninja >/dev/null
cmake --build "$dir" --target torvex torvex-tool demo >/dev/null

work=$(mktemp -d)
xvfb_pid=
program_pid=
cleanup() {
  [ -n "$program_pid" ] && kill "$program_pid" 2>/dev/null || true
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

# shellcheck disable=SC2046
c++ -O2 -o "$work"/wait_events bench/idle_floor/wait_events.cpp $(pkg-config --cflags --libs sdl2)
# shellcheck disable=SC2046
c++ -O2 -o "$work"/move_pointer bench/pointer_moves/move_pointer.cpp $(pkg-config --cflags --libs x11)

# The demo with no sound device, so that only the picture costs.
mkdir "$work/mag"
cp "$dir"/demo/QX*.00[23] "$dir"/demo/TORVEX.002 "$work/mag"/
"$dir"/torvex-tool program --picture "$dir"/demo/sources/picture.pcx \
  --settings device=1,port=2,irq=3,dma=2,rate=44,volume=255 "$work/mag"/TORVEX.EXE >/dev/null

# Through the setup screen to the main screen, then waiting for input.
printf 'key Enter\nwait 2400\n' >"$work"/main.txt

exec {display_fd}<> <(:)
Xvfb -displayfd "$display_fd" -screen 0 1280x1024x24 -nolisten tcp 2>/dev/null &
xvfb_pid=$!
read -r -t 20 number <&"$display_fd" || { echo "pointer_cpu: Xvfb did not start" >&2; exit 1; }

cpu_ns() {
  [ -d /proc/"$1" ] || { echo "pointer_cpu: the program measured has ended early" >&2; exit 1; }
  cat /proc/"$1"/task/*/schedstat | awk '{sum += $1} END {printf "%.0f\n", sum}'
}

# CPU nanoseconds the program started in the background uses while the
# pointer makes its 600 moves, after 5 s to settle.
measure() {
  DISPLAY=":$number" SDL_AUDIODRIVER=dummy "$@" >/dev/null &
  program_pid=$!
  sleep 5
  local before after
  before=$(cpu_ns "$program_pid")
  DISPLAY=":$number" "$work"/move_pointer 600 10
  after=$(cpu_ns "$program_pid")
  kill "$program_pid" 2>/dev/null || true
  wait "$program_pid" 2>/dev/null || true
  program_pid=
  echo $((after - before))
}

reader=$(measure "$dir"/torvex ${TORVEX_ARGS:-} --script "$work"/main.txt "$work"/mag)
floor=$(measure "$work"/wait_events)
awk -v r="$reader" -v f="$floor" 'BEGIN {
  printf "reader, 600 pointer moves in 10 s: %8.1f ms CPU\n", r / 1e6
  printf "floor, the same moves:             %8.1f ms CPU\n", f / 1e6
  printf "ratio: %.1f (goal: at most 3)\n", r / f
}'
