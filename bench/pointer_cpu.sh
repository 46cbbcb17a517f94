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
bench=pointer_cpu
source bench/window/setup.sh

# shellcheck disable=SC2046
c++ -O2 -o "$work"/move_pointer bench/pointer_moves/move_pointer.cpp $(pkg-config --cflags --libs x11)

# The demo with no sound device, so that only the picture costs.
mkdir "$work/mag"
cp "$dir"/demo/QX*.00[23] "$dir"/demo/TORVEX.002 "$work/mag"/
"$dir"/torvex-tool program --picture "$dir"/demo/sources/picture.pcx \
  --settings device=1,port=2,irq=3,dma=2,rate=44,volume=255 "$work/mag"/TORVEX.EXE >/dev/null

# Through the setup screen to the main screen, then waiting for input.
printf 'key Enter\nwait 2400\n' >"$work"/main.txt

# The pointer's 600 moves over 10 s.
moves() { DISPLAY=":$number" "$work"/move_pointer 600 10; }

reader=$(cpu_during moves "$dir"/torvex ${TORVEX_ARGS:-} --script "$work"/main.txt "$work"/mag)
floor=$(cpu_during moves "$work"/wait_events)
awk -v r="$reader" -v f="$floor" 'BEGIN {
  printf "reader, 600 pointer moves in 10 s: %8.1f ms CPU\n", r / 1e6
  printf "floor, the same moves:             %8.1f ms CPU\n", f / 1e6
  printf "ratio: %.1f (goal: at most 3)\n", r / f
}'
