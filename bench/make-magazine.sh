#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Makes a big magazine for the benchmarks with the project's own authoring
# tools: ISSUES issues (default 400) of a title page, five articles of about
# four pages of made-up text each, and an end page, into OUTDIR, with the
# demo's program file and glyph sheet. Every 40th issue has the word
# "xylograph" once, for a search of a rare word. The text comes from a seeded
# generator, so the same call always makes the same magazine. Issues are
# numbered 1 to 20 in each year from 1980 on.
#   bench/make-magazine.sh OUTDIR [ISSUES] [BUILD_DIR]
set -euo pipefail
cd "$(dirname "$0")/.."
out=${1:?usage: bench/make-magazine.sh OUTDIR [ISSUES] [BUILD_DIR]}
issues=${2:-400}
dir=${3:-build}
cmake --build "$dir" --target torvex-tool demo >/dev/null
tool=$dir/torvex-tool
mkdir -p "$out"
cp "$dir/demo/TORVEX.EXE" "$dir/demo/TORVEX.002" "$out/"
sources=$(mktemp -d)
trap 'rm -rf "$sources"' EXIT

python3 - "$sources" "$issues" <<'PY'
import os, random, sys
root, count = sys.argv[1], int(sys.argv[2])
rng = random.Random(1994)
common = ("the of and to in is that it for on with as was by at from this be are or an have not but "
          "disk magazine issue page music scene demo code tracker modem board party").split()
syllables = "ka ro mi tu ne sa lo vi de ra ko pe ti ma nu ze fa gu li bo".split()
rare = ["".join(rng.choice(syllables) for _ in range(rng.randint(2, 4))) for _ in range(3000)]
accents = ["café", "naïve", "Zürich", "señor", "Æsop", "½", "über"]

def word(accented=True):
    r = rng.random() if accented else rng.random() * 0.98
    if r < 0.55: return rng.choice(common)
    if r < 0.98: return rng.choice(rare)
    return rng.choice(accents)

def paragraph():
    words = [word() for _ in range(rng.randint(25, 70))]
    words[0] = words[0].capitalize()
    return " ".join(words) + "."

for i in range(count):
    year, number = (80 + i // 20) % 100, i % 20 + 1
    name = "QX%02d%02d" % (number, year)
    folder = os.path.join(root, name)
    os.makedirs(folder)
    lines = ["title title.txt"]
    for a in range(1, 6):
        body = []
        for p in range(4):
            if p: body.append("@page")
            body.append("## " + " ".join(word() for _ in range(3)).capitalize())
            body += [paragraph(), "", paragraph(), "", paragraph()]
        # A rare word for the searches to find: once in every 40th issue.
        if i % 40 == 0 and a == 3:
            body += ["", "A xylograph of the whole scene."]
        open(os.path.join(folder, "a%d.txt" % a), "w").write("\n".join(body) + "\n")
        # The headline font has letters and digits only.
        title = ("Part %d: " % a + " ".join(word(False) for _ in range(3)))[:30]
        lines.append("article a%d.txt %s" % (a, title))
    lines.append("end end.txt")
    open(os.path.join(folder, "issue.txt"), "w").write("\n".join(lines) + "\n")
    open(os.path.join(folder, "title.txt"), "w").write(
        "\n\n      {yellow}Issue %d/%02d\n\n      {white}%s\n" % (number, year, paragraph()[:60]))
    open(os.path.join(folder, "end.txt"), "w").write("\n\n      {grey}The end of issue %d/%02d.\n" % (number, year))
PY

for src in "$sources"/QX*; do
  name=$(basename "$src")
  "$tool" issue "$src" "$out/$name.003" >/dev/null
done
echo "$out: $issues issues" >&2
