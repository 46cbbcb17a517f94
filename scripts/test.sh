#!/usr/bin/env bash
# Builds and runs every test: the normal build, then the sanitizer build.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc)
./scripts/build.sh build
(cd build && ctest --output-on-failure -j "$jobs")
./scripts/build.sh build-asan -DTORVEX_SANITIZE=ON -DTORVEX_BENCHMARKS=OFF
(cd build-asan && ASAN_OPTIONS=detect_leaks=1 ctest --output-on-failure -j "$jobs")
