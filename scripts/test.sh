#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds and runs every test: the normal build (Release, where the optimiser's
# warnings show), then the sanitizer build, with warnings as errors; then
# builds everything once more with clang.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc)
./scripts/build.sh build -DCMAKE_BUILD_TYPE=Release -DTORVEX_WERROR=ON
(cd build && ctest --output-on-failure -j "$jobs")
./scripts/build.sh build-asan -DTORVEX_SANITIZE=ON -DTORVEX_BENCHMARKS=OFF -DTORVEX_WERROR=ON
(cd build-asan && ASAN_OPTIONS=detect_leaks=1 ctest --output-on-failure -j "$jobs")
./scripts/build.sh build-clang -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=Release -DTORVEX_WERROR=ON
