#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Export speed: every page of the demo magazine repeated to about 1000 pages,
# exported by torvex-tool export (both picture forms, text, ANSI and .bin of
# each page), against ansilove converting the same pages as .bin files
# (-t bin -c 80 -b 9, one run of the program for each file, as it takes one).
# One run of each; reports pages per second and the ratio (target: at least 5),
# and the bytes of the text-screen PNGs against ansilove's (target: at most 1).
set -euo pipefail
cd "$(dirname "$0")/.."
dir=${1:-build}
pages_wanted=${PAGES:-1000}
command -v ansilove >/dev/null || { echo "ansilove is not installed (scripts/install-deps.sh installs it)" >&2; exit 1; }
cmake -S . -B "$dir" -G Ninja >/dev/null
cmake --build "$dir" --target torvex-tool demo >/dev/null
demo=$dir/demo
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/magazine" "$work/bin" "$work/ansilove"

# The magazine: the demo's program file and glyph sheet, and copies of its
# issues (without music) under new numbers until the pages reach the count.
cp "$demo/TORVEX.EXE" "$demo/TORVEX.002" "$work/magazine/"
python3 - "$demo" "$work" "$pages_wanted" <<'PY'
import os, shutil, sys
demo, work, wanted = sys.argv[1], sys.argv[2], int(sys.argv[3])
issues = sorted(f for f in os.listdir(demo) if f.upper().endswith(".003"))
total, copy = 0, 0
while total < wanted:
    source = os.path.join(demo, issues[copy % len(issues)])
    data = open(source, "rb").read()
    index = 3601 if (len(data) - 3601) % 4000 == 0 else 541
    name = "QX%02d%02d.003" % (copy % 99 + 1, 30 + copy // 99)
    shutil.copy(source, os.path.join(work, "magazine", name))
    for page in range((len(data) - index) // 4000):
        open(os.path.join(work, "bin", "%s-%03d.bin" % (name[:6], page)), "wb").write(
            data[index + 4000 * page: index + 4000 * (page + 1)])
        total += 1
    copy += 1
print(total, file=open(os.path.join(work, "pages"), "w"))
PY
pages=$(cat "$work/pages")

python3 - "$dir/torvex-tool" "$work" "$pages" "$(nproc)" <<'PY'
import os, resource, subprocess, sys, time
tool, work, pages, cores = sys.argv[1], sys.argv[2], int(sys.argv[3]), sys.argv[4]

def timed(commands):
    """Wall-clock seconds and CPU seconds (user + system) of running the commands one after the other."""
    before = resource.getrusage(resource.RUSAGE_CHILDREN)
    start = time.monotonic()
    for command in commands:
        subprocess.run(command, check=True, stdout=subprocess.DEVNULL)
    wall = time.monotonic() - start
    after = resource.getrusage(resource.RUSAGE_CHILDREN)
    return wall, (after.ru_utime - before.ru_utime) + (after.ru_stime - before.ru_stime)

ours = timed([[tool, "export", "-q", os.path.join(work, "magazine"), os.path.join(work, "export")]])
bins = sorted(os.listdir(os.path.join(work, "bin")))
theirs = timed([["ansilove", "-q", "-t", "bin", "-c", "80", "-b", "9", "-o",
                 os.path.join(work, "ansilove", name + ".png"), os.path.join(work, "bin", name)] for name in bins])
print(f"{pages} pages, {cores} cores, one run each")
print(f"torvex-tool export: {ours[0]:7.2f} s wall {pages / ours[0]:8.1f} pages/s   {ours[1]:6.2f} s CPU"
      "  (site, window and text-screen PNGs, .txt, .ans, .bin)")
print(f"ansilove -t bin:    {theirs[0]:7.2f} s wall {pages / theirs[0]:8.1f} pages/s   {theirs[1]:6.2f} s CPU  (one PNG)")
print(f"ratio (pages/s, export / ansilove): {theirs[0] / ours[0]:.2f} by wall-clock time, "
      f"{theirs[1] / ours[1]:.2f} by CPU time  (target: at least 5)")

def png_bytes(folder, suffix):
    return sum(os.path.getsize(os.path.join(root, name)) for root, _, names in os.walk(folder)
               for name in names if name.endswith(suffix))
ours_png = png_bytes(os.path.join(work, "export"), "-textmode.png")
theirs_png = png_bytes(os.path.join(work, "ansilove"), ".png")
print(f"text-screen PNGs: export {ours_png / pages / 1024:.1f} KiB a page, ansilove {theirs_png / pages / 1024:.1f} KiB; "
      f"ratio {ours_png / theirs_png:.3f}  (target: at most 1.0)")
PY
