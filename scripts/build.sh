#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Configures and builds the reader into build/ (or the directory given).
set -euo pipefail
cd "$(dirname "$0")/.."
dir=${1:-build}
shift || true
cmake -S . -B "$dir" -G Ninja "$@" >/dev/null
cmake --build "$dir"
