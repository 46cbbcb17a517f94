#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The demo magazine exported and its site checked in headless Chromium: every
# page and image loads without a console error, and the search box finds an
# article's line.
# Usage: run-check.sh TORVEX_TOOL MAGAZINE_DIR [SCREENSHOT.png]
#   With SCREENSHOT.png, also writes a picture of the first issue's page
#   (as the README shows it). Exit code 77: no Chromium on this machine.
set -euo pipefail
tool=$1
magazine=$2
chromium=${CHROMIUM:-/usr/bin/chromium}
if [ ! -x "$chromium" ]; then
  echo "SKIP: no Chromium at $chromium (scripts/install-deps.sh installs it)"
  exit 77
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$tool" export -q "$magazine" "$work/site"
shot=()
if [ $# -ge 3 ]; then shot=(--screenshot QX0126/index.html "$(realpath "$3")"); fi
node "$(dirname "$0")/check-site.mjs" "$work/site" "Diskmags appeared" QX0126/a06-p02.html "${shot[@]}"
