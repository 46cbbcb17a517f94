#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds the libFuzzer harnesses (clang, address and undefined behaviour
# sanitizers) and runs each for SECONDS, then reports its executions,
# coverage and findings. Findings (inputs that crashed, leaked, hung or ran
# out of memory) are kept in build-fuzz/findings/; the grown corpora in
# build-fuzz/corpus/. Exits 1 when anything was found.
#
# Usage: scripts/fuzz.sh SECONDS [HARNESS...]   (default: every harness)
# JOBS=N runs N harnesses at a time (default 1).
set -euo pipefail
cd "$(dirname "$0")/.."

if [ $# -lt 1 ] || ! [[ $1 =~ ^[0-9]+$ ]]; then
  echo "usage: $0 SECONDS [HARNESS...]" >&2
  exit 2
fi
seconds=$1
shift
all=(issue_file picture settings_record glyph_sheet music script issue_source module_text png_input magazine_archive)
if [ $# -gt 0 ]; then harnesses=("$@"); else harnesses=("${all[@]}"); fi
jobs=${JOBS:-1}

# Absolute: the harnesses work in a scratch directory of their own.
build=$(pwd)/build-fuzz
CXX=${CXX:-clang++-14} cmake -S . -B "$build" -G Ninja -DTORVEX_FUZZ=ON -DTORVEX_BENCHMARKS=OFF >/dev/null
cmake --build "$build" -j"$(nproc)" --target fuzzers torvex-tool demo >/dev/null

fuzz/make-seeds.sh "$build" "$build/seeds"
mkdir -p "$build/findings" "$build/logs"

run() {
  local h=$1
  mkdir -p "$build/corpus/$h"
  rm -f "$build/findings/$h"-*
  # The harness's standard output and error are closed: the reports of the
  # stops would fill the log. libFuzzer and the sanitizers still report.
  "$build/fuzz/fuzz_$h" -max_total_time="$seconds" -timeout=30 -rss_limit_mb=2048 -close_fd_mask=3 \
    -print_final_stats=1 -artifact_prefix="$build/findings/$h-" "$build/corpus/$h" "$build/seeds/$h" \
    >"$build/logs/$h.log" 2>&1 || true
}

running=0
for h in "${harnesses[@]}"; do
  run "$h" &
  running=$((running + 1))
  if [ "$running" -ge "$jobs" ]; then
    wait -n
    running=$((running - 1))
  fi
done
wait

status=0
printf '%-16s %12s %8s %8s %9s\n' harness executions coverage features findings
for h in "${harnesses[@]}"; do
  log=$build/logs/$h.log
  execs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
  cov=$(grep -o 'cov: [0-9]*' "$log" | tail -1 | cut -d' ' -f2)
  ft=$(grep -o 'ft: [0-9]*' "$log" | tail -1 | cut -d' ' -f2)
  found=$(find "$build/findings" -name "$h-*" | wc -l)
  printf '%-16s %12s %8s %8s %9s\n' "$h" "${execs:-?}" "${cov:-?}" "${ft:-?}" "$found"
  if [ "$found" -gt 0 ] || [ -z "$execs" ]; then
    status=1
    find "$build/findings" -name "$h-*" -printf '  %p\n'
    grep -m3 -E 'ERROR|SUMMARY' "$log" | sed 's/^/  /' || true
  fi
done
exit $status
