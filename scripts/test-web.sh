#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The reader for the web, checked against the native reader: under Node the
# README's snapshot script gives the same PNGs byte for byte; in headless
# Chromium the published demo shows the same screens pixel for pixel, plays
# music, keeps its setup over a reload and logs no errors.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

./scripts/build-web.sh build-web
cmake --build build --target torvex demo >/dev/null

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
if ! dpkg-query -W -f='${Status}' chromium 2>/dev/null | grep -q '^install ok installed'; then
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -q --no-install-recommends chromium
fi
# npm takes the registry from the machine's own configuration.
if ! command -v npm >/dev/null; then
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -q --no-install-recommends npm
fi
(cd tests/web && npm ci --no-audit --no-fund --loglevel=error)

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Under Node, on the host's files: the same snapshots as the native reader.
mkdir -p "$work/native" "$work/node"
build/torvex --headless --script docs/snapshots.script --snap-dir "$work/native" build/demo >/dev/null
node --no-experimental-fetch build-web/torvex-node.js --headless --script docs/snapshots.script \
  --snap-dir "$work/node" build/demo >/dev/null
status=0
for png in "$work"/native/*.png; do
  name=$(basename "$png")
  if cmp -s "$png" "$work/node/$name"; then
    echo "node: $name identical"
  else
    echo "node: $name differs from the native snapshot" >&2
    status=1
  fi
done
[ "$(ls "$work/native" | wc -l)" -gt 0 ] || { echo "node: no snapshots taken" >&2; status=1; }

# The setup screen of a magazine whose setup chose the Sound Blaster 16, as
# the native reader shows it on the next start.
cp -r build/demo "$work/chosen"
build/torvex --headless --script tests/web/choose-card.script --snap-dir "$work/native" "$work/chosen" >/dev/null
printf 'snap setup-chosen\nkey Enter\n' >"$work/snap-setup.script"
build/torvex --headless --script "$work/snap-setup.script" --snap-dir "$work/native" "$work/chosen" >/dev/null
# An article's second page, as the on-screen keys turn to it.
build/torvex --headless --script tests/web/page-turn.script --snap-dir "$work/native" build/demo >/dev/null

# What a browser downloads for the reader and its music engine, as a server would compress it.
node -e '
  const { readFileSync } = require("fs");
  const zlib = require("zlib");
  const kib = (n) => (n / 1024).toFixed(0) + " KiB";
  for (const [what, files] of [["reader", ["torvex.js", "torvex.wasm"]],
                               ["music engine", ["torvex-music.js", "torvex-music.wasm"]]]) {
    const bytes = Buffer.concat(files.map((f) => readFileSync("build-web/" + f)));
    console.log(what + " (" + files.join(" + ") + "): " + kib(bytes.length) + ", gzip " +
      kib(zlib.gzipSync(bytes, { level: 9 }).length) + ", brotli " + kib(zlib.brotliCompressSync(bytes).length));
  }
'

# A site of three magazines: the demo, one whose music cannot be read, and
# the demo again under a name with a '#'.
mkdir -p "$work/magazines"
cp -r build/demo "$work/magazines/demo"
cp -r build/demo "$work/magazines/broken"
head -c 100 /dev/zero >"$work/magazines/broken/QX0126.002"
# A folder name that must be percent-encoded in every address.
cp -r build/demo "$work/magazines/issue #1"
# The site says where its exported text is (not exported here: only the links are checked).
build/torvex-tool web --reader build-web --text ../text/ "$work/magazines" "$work/site" >/dev/null

TORVEX_SITE=$work/site TORVEX_REFERENCES=$work/native \
  node --test --test-reporter=spec tests/web/ || status=1
exit $status
