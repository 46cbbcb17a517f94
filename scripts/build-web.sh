#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds the reader for the web into build-web/ (or the directory given):
# torvex.js and torvex.wasm, our page, and the demo magazine published as a
# static site in build-web/site/.
#
# The libraries are built from Debian's own source packages, at the versions
# the native build links against, into a prefix under the user's cache that
# is keyed by those versions, so that later builds (and fresh clones) reuse it.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
out=${1:-build-web}
jobs=$(nproc)

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive

# The native build's dependencies first: its libraries' versions pin ours,
# and its authoring tools publish the demo.
./scripts/install-deps.sh

web_packages=(emscripten dpkg-dev nodejs cmake ninja-build)
missing=()
for p in "${web_packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q '^install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  $SUDO apt-get update -q
  $SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

# Debian's emscripten loads its JavaScript optimiser's modules from here.
export NODE_PATH=/usr/share/nodejs
# The installation is Debian's own and checked by its package; every
# compiler call of the libraries' configure checks would check it again.
export EMCC_SKIP_SANITY_CHECK=1

# Source versions of the libraries the native build uses.
source_version() { dpkg-query -W -f='${source:Version}' "$1"; }
sdl_version=$(source_version libsdl2-dev)
openmpt_version=$(source_version libopenmpt-dev)
png_version=$(source_version libpng-dev)
zlib_version=$(source_version zlib1g-dev)
emcc_version=$(dpkg-query -W -f='${Version}' emscripten)
# libopenmpt is built with its DMF loader alone (see below): "-dmf" says so.
key="sdl2-${sdl_version}_openmpt-${openmpt_version}-dmf_png-${png_version}_zlib-${zlib_version}_emscripten-${emcc_version}"
key=${key//[:~+]/-}
cache=${TORVEX_WEB_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/torvex-web}/$key
prefix=$cache/prefix

# Source packages need deb-src entries; they are derived from this machine's
# own Debian entries (the release's suites), written once beside them.
add_source_entries() {
  local codename list=/etc/apt/sources.list.d/torvex-deb-src.sources
  codename=$(. /etc/os-release && echo "$VERSION_CODENAME")
  if apt-cache showsrc libsdl2 2>/dev/null | grep -q '^Package:'; then return; fi
  local entries=""
  for f in /etc/apt/sources.list.d/*.sources; do
    [ -e "$f" ] || continue
    [ "$f" = "$list" ] && continue
    # One deb822 stanza per paragraph: keep the binary ones of this release.
    entries+=$(awk -v RS= -v ORS='\n\n' -v codename="$codename" '
      /(^|\n)Types:[^\n]*deb/ && $0 ~ "(^|\n)Suites:[^\n]*" codename {
        sub(/Types:[^\n]*/, "Types: deb-src"); print }' "$f")
    entries+=$'\n'
  done
  for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
    [ -e "$f" ] || continue
    entries+=$(awk -v codename="$codename" '
      $1 == "deb" {
        i = 2; if ($2 ~ /^\[/) { while ($i !~ /\]$/) i++; i++ }
        if ($(i + 1) ~ "^" codename) { $1 = "deb-src"; print "#one-line " $0 } }' "$f")
    entries+=$'\n'
  done
  # One-line entries in deb822 form, so that one file holds them all.
  entries=$(printf '%s\n' "$entries" | awk '
    /^#one-line / { n = split($0, w, " "); opts = ""; i = 3
      if (w[3] ~ /^\[/) { while (w[i] !~ /\]$/) i++; i++ }
      printf "Types: deb-src\nURIs: %s\nSuites: %s\nComponents:", w[i], w[i + 1]
      for (j = i + 2; j <= n; j++) printf " %s", w[j]
      printf "\n\n"; next }
    { print }')
  if [ -z "${entries//[[:space:]]/}" ]; then
    echo "build-web: no Debian package sources for $codename found in /etc/apt" >&2
    exit 1
  fi
  printf '%s\n' "$entries" | $SUDO tee "$list" >/dev/null
  $SUDO apt-get update -q
}

# Source versions to try for a native version: that version itself, then the
# archive's other revisions of the same upstream version, newest first.
source_candidates() {
  local package=$1 native=$2
  apt-cache showsrc "$package" | awk '/^Version:/ { print $2 }' |
    awk -v u="${native%-*}-" -v n="$native" '$0 == n { print "0 " $0; next }
      index($0, u) == 1 { print "1 " $0 }' | sort -k1,1n -k2,2Vr | cut -d' ' -f2 | uniq
}

# Downloads and unpacks one source package into the current directory.
fetch_source() {
  local package=$1 native=$2 version
  for version in $(source_candidates "$package" "$native"); do
    if apt-get source -q "$package=$version" >/dev/null; then return; fi
  done
  echo "build-web: no source package $package of version ${native%-*} could be fetched" >&2
  exit 1
}

# compile_c DIR LIBRARY FLAG STEM...: the C files DIR/STEM.c into one static library.
compile_c() {
  local dir=$1 library=$2 flag=$3 stem
  shift 3
  mkdir -p "$dir/obj"
  for stem in "$@"; do
    emcc -O2 "$flag" -c "$dir/$stem.c" -o "$dir/obj/$stem.o"
  done
  emar rcs "$library" "$dir"/obj/*.o
}

build_libraries() {
  add_source_entries
  local work=$cache/work
  rm -rf "$work" "$prefix"
  mkdir -p "$work" "$prefix/include" "$prefix/lib"
  (
    cd "$work"
    fetch_source libsdl2 "$sdl_version"
    fetch_source libopenmpt "$openmpt_version"
    fetch_source libpng1.6 "$png_version"
    fetch_source zlib "$zlib_version"
  )

  local zlib_dir png_dir sdl_dir openmpt_dir
  zlib_dir=$(find "$work" -maxdepth 1 -type d -name 'zlib-*' | head -1)
  png_dir=$(find "$work" -maxdepth 1 -type d -name 'libpng1.6-*' | head -1)
  sdl_dir=$(find "$work" -maxdepth 1 -type d -name 'libsdl2-*' | head -1)
  openmpt_dir=$(find "$work" -maxdepth 1 -type d -name 'libopenmpt-*' | head -1)

  # zlib and libpng: their few C files, compiled directly.
  compile_c "$zlib_dir" "$prefix/lib/libz.a" -DHAVE_UNISTD_H adler32 compress crc32 deflate gzclose \
    gzlib gzread gzwrite infback inffast inflate inftrees trees uncompr zutil
  cp "$zlib_dir"/zlib.h "$zlib_dir"/zconf.h "$prefix/include/"
  cp "$png_dir"/scripts/pnglibconf.h.prebuilt "$png_dir"/pnglibconf.h
  compile_c "$png_dir" "$prefix/lib/libpng.a" -I"$prefix/include" png pngerror pngget pngmem pngpread \
    pngread pngrio pngrtran pngrutil pngset pngtrans pngwio pngwrite pngwtran pngwutil
  cp "$png_dir"/png.h "$png_dir"/pngconf.h "$png_dir"/pnglibconf.h "$prefix/include/"

  # SDL2 with its own CMake.
  emcmake cmake -S "$sdl_dir" -B "$work/sdl-build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_INSTALL_PREFIX="$prefix" -DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_TEST=OFF >/dev/null
  cmake --build "$work/sdl-build" -j "$jobs" >/dev/null
  cmake --install "$work/sdl-build" >/dev/null

  # libopenmpt with its autotools; its config.sub predates the wasm triple.
  # The page's music engine is given DMF modules only (the reader checks that
  # a module is one before handing it over), so the table of format loaders
  # keeps DMF's alone and the linker leaves the other loaders out.
  (
    cd "$openmpt_dir"
    sed -i '/^static constexpr FileFormatLoader ModuleFormatLoaders\[\] =$/,/^};$/{
      /MPT_DECLARE_FORMAT(/{/MPT_DECLARE_FORMAT(DMF)/!d}}' soundlib/Sndfile.cpp
    if [ "$(grep -c 'MPT_DECLARE_FORMAT([A-Z0-9_]*),' soundlib/Sndfile.cpp)" != 1 ]; then
      echo "build-web: libopenmpt's table of format loaders is not as expected in $openmpt_dir" >&2
      exit 1
    fi
    emconfigure ./configure --host=i686-pc-linux-gnu --build=x86_64-pc-linux-gnu --prefix="$prefix" \
      --disable-shared --enable-static --disable-openmpt123 --disable-examples --disable-tests \
      --disable-doxygen-doc --without-zlib --without-mpg123 --without-ogg --without-vorbis \
      --without-vorbisfile --without-portaudio --without-portaudiocpp --without-pulseaudio \
      --without-sndfile --without-flac >/dev/null
    emmake make -j "$jobs" >/dev/null
    emmake make install >/dev/null
  )

  rm -rf "$work"
  touch "$prefix/.complete"
}

if [ ! -e "$prefix/.complete" ]; then
  echo "build-web: building the libraries into $prefix"
  build_libraries
fi

# The native tools make and publish the demo magazine.
cmake -S . -B build -G Ninja >/dev/null
cmake --build build --target torvex-tool demo >/dev/null
magazine=$root/build/demo

emcmake cmake -S . -B "$out" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTORVEX_WEB_PREFIX="$prefix" \
  -DTORVEX_NATIVE_TOOL="$root/build/torvex-tool" -DTORVEX_DEMO_MAGAZINE="$magazine" >/dev/null
cmake --build "$out" -j "$jobs"
echo "build-web: the reader is in $out/ (torvex.js, torvex.wasm, index.html); the demo site in $out/site/"
echo "build-web: serve it with: python3 -m http.server -d $out/site 8000, then open index.html?magazine=demo/"
