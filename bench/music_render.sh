#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds and runs the music rendering benchmark and reports the CPU time of the
# reader's sound system recording one minute of music from a Sound Blaster 16
# at 44 kHz as a ratio to openmpt123's rendering of the same minute.
set -euo pipefail
cd "$(dirname "$0")/.."
dir=${1:-build}
cmake -S . -B "$dir" -G Ninja >/dev/null
cmake --build "$dir" --target bench_music_render >/dev/null
json=$("$dir/bench_music_render" --benchmark_repetitions=5 --benchmark_report_aggregates_only=true \
  --benchmark_format=json 2>/dev/null)
python3 - "$json" <<'PY'
import json, sys
runs = {b["name"]: b for b in json.loads(sys.argv[1])["benchmarks"] if b.get("aggregate_name") == "median"}
ours = runs["BM_SoundSystemRenderMinute_median"]["cpu_time"]
theirs = runs["BM_Openmpt123RenderMinute/manual_time_median"]["real_time"]
print(f"sound system: {ours:.1f} ms CPU per minute of music")
print(f"openmpt123:   {theirs:.1f} ms CPU per minute of music")
print(f"ratio (sound system / openmpt123): {ours / theirs:.2f}  (target: at most 1.00)")
PY
