#!/usr/bin/env bash
# Measures what the reader costs while it waits for input in its window: the
# CPU time of the process over 10 s with an article on screen and no music
# (sound device "none"), under an X server of its own. Target: under 2% of one core.
set -euo pipefail
cd "$(dirname "$0")/.."
dir=${1:-build}
command -v Xvfb >/dev/null || { echo "idle_cpu: Xvfb is not installed" >&2; exit 1; }
cmake -S . -B "$dir" -G Ninja >/dev/null
cmake --build "$dir" --target torvex torvex-tool demo >/dev/null

work=$(mktemp -d)
xvfb_pid=
reader_pid=
cleanup() {
  [ -n "$reader_pid" ] && kill "$reader_pid" 2>/dev/null || true
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

# The demo magazine with its settings record set to no sound device.
cp "$dir"/demo/QX*.00[23] "$dir"/demo/TORVEX.002 "$work"/
"$dir"/torvex-tool program --picture "$dir"/demo/sources/picture.pcx \
  --settings device=1,port=2,irq=3,dma=2,rate=44,volume=255 "$work"/TORVEX.EXE >/dev/null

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

DISPLAY=":$number" SDL_AUDIODRIVER=dummy "$dir"/torvex --script "$work"/idle.txt "$work" >/dev/null &
reader_pid=$!

cpu_ticks() { awk '{print $14 + $15}' "/proc/$reader_pid/stat"; }
sleep 5
before=$(cpu_ticks)
sleep 10
after=$(cpu_ticks)
python3 - "$before" "$after" "$(getconf CLK_TCK)" <<'PY'
import sys
before, after, hz = (int(v) for v in sys.argv[1:])
seconds = (after - before) / hz
print(f"reader waiting in its window: {seconds:.2f} s CPU in 10 s = {seconds * 10:.1f}% of one core"
      f"  (target: under 2%)")
PY
