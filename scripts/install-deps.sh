#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Installs everything the project needs on Debian 12, as root.
# Packages already present are skipped; apt-get update runs only when something is missing.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config
  libsdl2-dev libopenmpt-dev openmpt123 libpng-dev libfreetype-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  console-data fonts-dejavu-core fonts-dejavu-extra xvfb xauth xfonts-base libx11-dev
  fonts-pc python3-freetype
  clang-14 libclang-rt-14-dev
  libarchive-dev nettle-dev
  clang dpkg-dev file lintian groff-base appstream desktop-file-utils
  libsndfile1-dev ansilove libbrotli-dev
  chromium nodejs
  libre2-dev ripgrep libdeflate-dev
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q '^install ok installed'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -q
$SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"
