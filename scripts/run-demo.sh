#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds the reader and the demo magazine, then opens the magazine.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/build.sh build
exec build/torvex "$@" build/demo
