#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# find's speed against ripgrep: torvex-tool find over a magazine of ISSUES
# issues (default 400, made by bench/make-magazine.sh), and rg -i over the
# .txt files that torvex-tool export wrote of the same magazine, for a common
# word and a rare one. Each command runs RUNS times (default 7) after a
# warm-up; reports the medians, the lines found and the ratio find / rg
# (target: at most 1.0).
#   bench/find.sh [BUILD_DIR]
set -euo pipefail
cd "$(dirname "$0")/.."
dir=${1:-build}
issues=${ISSUES:-400}
runs=${RUNS:-7}
command -v rg >/dev/null || { echo "rg is not installed (scripts/install-deps.sh installs it)" >&2; exit 1; }
cmake --build "$dir" --target torvex-tool demo >/dev/null
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
bench/make-magazine.sh "$work/magazine" "$issues" "$dir" 2>/dev/null
"$dir/torvex-tool" export -q "$work/magazine" "$work/site" || true

python3 - "$dir/torvex-tool" "$work" "$runs" <<'PY'
import statistics, subprocess, sys, time
tool, work, runs = sys.argv[1], sys.argv[2], int(sys.argv[3])

def timed(command):
    """The median wall-clock seconds of runs after one warm-up, and the lines printed."""
    times = []
    for run in range(runs + 1):
        start = time.monotonic()
        result = subprocess.run(command, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
        if run:
            times.append(time.monotonic() - start)
    return statistics.median(times), result.stdout.count(b"\n")

print(f"{work}/magazine: median of {runs} runs each")
for kind, word in (("common", "magazine"), ("rare", "xylograph")):
    ours, found = timed([tool, "find", word, f"{work}/magazine"])
    theirs, matched = timed(["rg", "-i", "--no-heading", "-g", "*.txt", word, f"{work}/site"])
    print(f"{kind:6} word {word!r:11}: find {ours:.3f} s ({found} lines), rg -i {theirs:.3f} s ({matched} lines), "
          f"ratio {ours / theirs:.2f}  (target: at most 1.0)")
PY
