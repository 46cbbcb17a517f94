#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Measures what the reader costs while it waits for input in its window: the
# CPU time of the process over 10 s with an article on screen, under an X
# server of its own. Three figures: the reader with no sound device (target:
# under 0.1% of one core), the reader playing its music on a Sound Blaster 16
# through SDL's dummy audio driver, and the floor: an SDL program that does
# nothing but wait for events (bench/idle_floor/wait_events.cpp).
set -euo pipefail
cd "$(dirname "$0")/.."
dir=${1:-build}
command -v Xvfb >/dev/null || { echo "idle_cpu: Xvfb is not installed" >&2; exit 1; }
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

# The demo magazine twice: with its settings record set to no sound device,
# and to a Sound Blaster 16 at 44 kHz.
for setup in none:device=1 sb16:device=5; do
  mkdir "$work/${setup%%:*}"
  cp "$dir"/demo/QX*.00[23] "$dir"/demo/TORVEX.002 "$work/${setup%%:*}"/
  "$dir"/torvex-tool program --picture "$dir"/demo/sources/picture.pcx \
    --settings "${setup#*:}",port=2,irq=3,dma=2,rate=44,volume=255 "$work/${setup%%:*}"/TORVEX.EXE >/dev/null
done

# Through the setup screen, an article shown, then about 20 s without input.
cat >"$work"/idle.txt <<'SCRIPT'
key Enter
key Down
key Enter
wait 1200
SCRIPT

exec {display_fd}<> <(:)
Xvfb -displayfd "$display_fd" -screen 0 1280x1024x24 -nolisten tcp 2>/dev/null &
xvfb_pid=$!
read -r -t 20 number <&"$display_fd" || { echo "idle_cpu: Xvfb did not start" >&2; exit 1; }

# CPU nanoseconds used so far by every thread of the process.
cpu_ns() {
  [ -d /proc/"$1" ] || { echo "idle_cpu: the program measured has ended early" >&2; exit 1; }
  cat /proc/"$1"/task/*/schedstat | awk '{sum += $1} END {print sum + 0}'
}

# Percent of one core the program started in the background uses over 10 s, after 5 s to settle.
measure() {
  local label=$1
  shift
  DISPLAY=":$number" SDL_AUDIODRIVER=dummy "$@" >/dev/null &
  program_pid=$!
  sleep 5
  local before after
  before=$(cpu_ns "$program_pid")
  sleep 10
  after=$(cpu_ns "$program_pid")
  kill "$program_pid" 2>/dev/null || true
  wait "$program_pid" 2>/dev/null || true
  program_pid=
  awk -v label="$label" -v ns=$((after - before)) \
    'BEGIN {printf "%-46s %7.1f ms CPU in 10 s = %6.3f%% of one core\n", label, ns / 1e6, ns / 1e8}'
}

measure "reader waiting, no sound device:" "$dir"/torvex --script "$work"/idle.txt "$work"/none
measure "reader waiting, music on a Sound Blaster 16:" "$dir"/torvex --script "$work"/idle.txt "$work"/sb16
measure "floor, an SDL program waiting for events:" "$work"/wait_events
echo "target for the reader with no sound device: under 0.1% of one core"
