# SPDX-License-Identifier: MIT
# Sourced by the benchmarks of the reader's window (bench/idle_cpu.sh,
# bench/pointer_cpu.sh) from the project's root, with $bench naming the
# benchmark and $dir the build folder: builds the reader, the tool and the
# demo, makes a work folder removed at the end, builds the floor (an SDL
# program that only waits for events, bench/idle_floor) and starts an X server
# of its own, display :$number.
command -v Xvfb >/dev/null || { echo "$bench: Xvfb is not installed" >&2; exit 1; }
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

exec {display_fd}<> <(:)
Xvfb -displayfd "$display_fd" -screen 0 1280x1024x24 -nolisten tcp 2>/dev/null &
xvfb_pid=$!
read -r -t 20 number <&"$display_fd" || { echo "$bench: Xvfb did not start" >&2; exit 1; }

# CPU nanoseconds used so far by every thread of the process.
cpu_ns() {
  [ -d /proc/"$1" ] || { echo "$bench: the program measured has ended early" >&2; exit 1; }
  cat /proc/"$1"/task/*/schedstat | awk '{sum += $1} END {printf "%.0f\n", sum}'
}

# CPU nanoseconds that the command (started in the window's display, without
# sound output, left 5 s to settle) uses while the given step runs.
cpu_during() {
  local step=$1
  shift
  DISPLAY=":$number" SDL_AUDIODRIVER=dummy "$@" >/dev/null &
  program_pid=$!
  sleep 5
  local before after
  before=$(cpu_ns "$program_pid")
  $step
  after=$(cpu_ns "$program_pid")
  kill "$program_pid" 2>/dev/null || true
  wait "$program_pid" 2>/dev/null || true
  program_pid=
  echo $((after - before))
}
