#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Makes docs/filters.png, the README's picture of the window's filters, from
# the article snapshot (docs/article.png) with the window's own scaler.
set -euo pipefail
cd "$(dirname "$0")/../.."
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# shellcheck disable=SC2046
c++ -std=c++20 -O2 -Isrc $(pkg-config --cflags sdl2 libpng) -o "$work"/filters docs/filters/filters.cpp \
  src/host/sdl/scaler.cpp $(pkg-config --libs libpng)
"$work"/filters docs/article.png docs/filters.png
