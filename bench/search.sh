#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The exported site's search against pagefind on the same site: a magazine of
# ISSUES issues (default 2000; made by bench/make-magazine.sh, or MAGAZINE=DIR
# to take one made before) exported by torvex-tool export, then
#  - the index's build, wall time and peak memory by /usr/bin/time -v: ours
#    (bench_search_index: the index built from the site's page texts, as
#    export builds it from the pages) and pagefind's (over the site's HTML);
#    ratios ours / pagefind (target: below 1.0);
#  - a query for a common and a rare word in headless Chromium
#    (bench/search/query.mjs, medians of RUNS cold loads, default 5): bytes
#    loaded and time, on loopback and at 20 Mbit/s; ratios ours / pagefind
#    (target: bytes at most 1.0).
# The whole export is measured too, for scale.
#   bench/search.sh [BUILD_DIR]
set -euo pipefail
cd "$(dirname "$0")/.."
dir=${1:-build}
issues=${ISSUES:-2000}
runs=${RUNS:-5}
cmake --build "$dir" --target torvex-tool bench_search_index demo >/dev/null
# pagefind and playwright-core are development dependencies of this benchmark
# only; npm takes the registry from the machine's own configuration.
(cd bench/search && npm ci --no-audit --no-fund --loglevel=error)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
magazine=${MAGAZINE:-}
if [ -z "$magazine" ]; then
  magazine=$work/magazine
  bench/make-magazine.sh "$magazine" "$issues" "$dir" 2>/dev/null
fi

# Runs a command under /usr/bin/time -v; prints its wall time and peak memory.
measure() {
  local name=$1
  shift
  /usr/bin/time -v -o "$work/$name.time" "$@" >"$work/$name.log" 2>&1 || { cat "$work/$name.log" >&2; exit 1; }
  python3 - "$work/$name.time" "$name" <<'PY'
import re, sys
text = open(sys.argv[1]).read()
clock = re.search(r"Elapsed \(wall clock\) time.*: (\S+)", text).group(1).split(":")
seconds = sum(float(part) * 60 ** i for i, part in enumerate(reversed(clock)))
peak = int(re.search(r"Maximum resident set size \(kbytes\): (\d+)", text).group(1))
print(f"{sys.argv[2]:22}: {seconds:8.1f} s, peak {peak / 1024:8.0f} MiB")
open(sys.argv[1] + ".sum", "w").write(f"{seconds} {peak}\n")
PY
}

measure export "$dir/torvex-tool" export -q "$magazine" "$work/site"
pages=$(find "$work/site" -name '*.txt' | wc -l)
echo "site: $pages pages, search index $(du -sh --apparent-size "$work/site/search" | cut -f1) in $(find "$work/site/search" -type f | wc -l) files"
measure "index (torvex)" env TORVEX_SITE="$work/site" "$dir/bench_search_index"
measure "index (pagefind)" bench/search/node_modules/.bin/pagefind --site "$work/site"
echo "pagefind index: $(du -sh --apparent-size "$work/site/pagefind" | cut -f1) in $(find "$work/site/pagefind" -type f | wc -l) files"
read -r ours_s ours_kb <"$work/index (torvex).time.sum"
read -r theirs_s theirs_kb <"$work/index (pagefind).time.sum"
python3 -c "import sys; o, t, om, tm = map(float, sys.argv[1:]); print(f'index build ratio     : time {o / t:.3f}, peak memory {om / tm:.3f}  (torvex / pagefind; target: below 1.0)')" \
  "$ours_s" "$theirs_s" "$ours_kb" "$theirs_kb"

node bench/search/query.mjs "$work/site" "$runs" magazine xylograph
