#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Seed corpora for the harnesses, made by the project's own tools.
# Usage: fuzz/make-seeds.sh BUILD_DIR CORPUS_DIR
# BUILD_DIR holds torvex-tool and the demo magazine (target demo); one
# directory per harness is filled under CORPUS_DIR.
set -euo pipefail
build=$(realpath "$1")
corpus=$2
src=$(cd "$(dirname "$0")/.." && pwd)
tool=$build/torvex-tool
demo=$build/demo
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

for h in issue_file picture settings_record glyph_sheet music script issue_source module_text png_input magazine_archive; do
  mkdir -p "$corpus/$h"
done

# Issue datafiles: the demo's, both index forms, and one cut short.
for issue in QX0126 QX0226; do
  cp "$demo/$issue.003" "$corpus/issue_file/$issue"
  "$tool" issue --small "$src/demo/$issue" "$work/$issue-small.003" >/dev/null
  cp "$work/$issue-small.003" "$corpus/issue_file/$issue-small"
done
head -c 5000 "$demo/QX0126.003" >"$corpus/issue_file/cut"

# The picture: bytes per plane line from the header, a piece length, then the
# picture file itself (the program file from the picture's offset on).
picture_at=39365
tail -c +$((picture_at + 1)) "$demo/TORVEX.EXE" | head -c -13 >"$work/picture.pcx"
per_line=$(od -An -tu1 -j66 -N1 "$work/picture.pcx" | tr -d ' ')
for piece in 255 16 0; do
  { printf "\\$(printf '%03o' "$per_line")\\$(printf '%03o' "$piece")"; cat "$work/picture.pcx"; } \
    >"$corpus/picture/piece-$piece"
done
{ printf '\132\377'; head -c 2048 "$work/picture.pcx"; } >"$corpus/picture/start"

# Program file tails: with the demo's record, with another one, and without any.
tail -c 64 "$demo/TORVEX.EXE" >"$corpus/settings_record/demo"
"$tool" program --picture "$work/picture.pcx" --settings device=5,port=2,irq=3,dma=2,rate=44,volume=200 \
  "$work/other.exe" >/dev/null
tail -c 64 "$work/other.exe" >"$corpus/settings_record/sb16"
"$tool" program --picture "$work/picture.pcx" "$work/plain.exe" >/dev/null
tail -c 64 "$work/plain.exe" >"$corpus/settings_record/none"

# Glyph sheet: x (two bytes), y, colours, list placement, text length, text, sheet.
text="FUZZ... DEMO 01/26!"
{ printf '\000\000\003\017\007\001\%03o' "${#text}"; printf '%s' "$text"; cat "$demo/TORVEX.002"; } \
  >"$corpus/glyph_sheet/list"
{ printf '\050\000\020\016\010\000\%03o' "${#text}"; printf '%s' "$text"; cat "$demo/TORVEX.002"; } \
  >"$corpus/glyph_sheet/free"

# Music: the demo's modules.
cp "$demo/QX0126.002" "$corpus/music/QX0126"
cp "$demo/QX0226.002" "$corpus/music/QX0226"

# Scripts: the README's snapshot script and one with every event.
cp "$src/docs/snapshots.script" "$corpus/script/snapshots"
printf '%s\n' "# every event" "key Enter" "key Alt+N" "key Ctrl+C" "key #" "key a" "key PgDn" \
  "move 10 20" "click 620 464" "down" "up" "wait 3" "snap shot" >"$corpus/script/every"

# Issue sources: the demo's, as one bundle each.
for issue in QX0126 QX0226; do
  {
    echo "=== issue.txt"
    cat "$src/demo/$issue/issue.txt"
    for f in "$src/demo/$issue"/*; do
      [ "$(basename "$f")" = issue.txt ] && continue
      echo "=== $(basename "$f")"
      cat "$f"
    done
  } >"$corpus/issue_source/$issue"
done

# Module text: the demo's music sources.
cp "$src/demo/QX0126/music.txt" "$corpus/module_text/QX0126"
cp "$src/demo/QX0226/music.txt" "$corpus/module_text/QX0226"

# PNG input: the demo picture as a PNG.
"$tool" picture --demo "$corpus/png_input/demo.png" >/dev/null

# Magazine archives: every format the reader opens (the fuzz build's own writer).
"$build/fuzz/archive_seeds" "$corpus/magazine_archive"
