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
bench=idle_cpu
source bench/window/setup.sh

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

# Percent of one core the program uses over 10 s.
measure() {
  local label=$1
  shift
  local ns
  ns=$(cpu_during "sleep 10" "$@")
  awk -v label="$label" -v ns="$ns" \
    'BEGIN {printf "%-46s %7.1f ms CPU in 10 s = %6.3f%% of one core\n", label, ns / 1e6, ns / 1e8}'
}

measure "reader waiting, no sound device:" "$dir"/torvex --script "$work"/idle.txt "$work"/none
measure "reader waiting, music on a Sound Blaster 16:" "$dir"/torvex --script "$work"/idle.txt "$work"/sb16
measure "floor, an SDL program waiting for events:" "$work"/wait_events
echo "target for the reader with no sound device: under 0.1% of one core"
