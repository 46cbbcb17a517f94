#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The demo magazine exported and its site checked in headless Chromium: every
# page and image loads without a console error, no page has a serious or
# critical accessibility violation by axe-core, and the search box finds an
# article's line.
# Usage: run-check.sh TORVEX_TOOL MAGAZINE_DIR [SCREENSHOT.png]
#   With SCREENSHOT.png, also writes a picture of the first issue's page
#   (as the README shows it). Exit code 77: no Chromium on this machine, or
#   no axe-core (after everything else was checked).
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
# axe-core, the web tests' own copy (npm takes the registry from the machine's configuration).
web=$(cd "$(dirname "$0")/../web" && pwd)
axe=$web/node_modules/axe-core/axe.min.js
if [ ! -f "$axe" ] && command -v npm >/dev/null; then
  (cd "$web" && npm ci --no-audit --no-fund --loglevel=error) >&2 || true
fi
if [ ! -f "$axe" ]; then
  # Everything else is still checked; the test shows as skipped.
  node "$(dirname "$0")/check-site.mjs" "$work/site" "Diskmags appeared" QX0126/a06-p02.html "${shot[@]}"
  echo "SKIP: axe-core is not installed in tests/web (npm ci there installs it): accessibility not checked"
  exit 77
fi
node "$(dirname "$0")/check-site.mjs" "$work/site" "Diskmags appeared" QX0126/a06-p02.html --axe "$axe" "${shot[@]}"
