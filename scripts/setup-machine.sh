#!/usr/bin/env bash
# Installs what building and testing need on a fresh Debian 12 machine, and
# builds libpng for mingw into a project-local prefix. Safe to run again:
# every step checks first and does only what is missing.
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
third_party="$here/third_party"
png_prefix="$third_party/libpng-mingw"

# libwine-dev brings the system IDL files that widl needs for the type
# library; nsis builds the installer; scripts/display-size changes the test
# display's size with python3 and RandR (libXrandr and xrandr come with
# x11-xserver-utils); xdotool moves the X pointer as a user's own mouse does.
packages=(
  cmake make pkg-config dpkg-dev
  g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix
  binutils-mingw-w64-x86-64 mingw-w64-tools mingw-w64-x86-64-dev
  wine wine64 libwine-dev xvfb x11-utils x11-xserver-utils xdotool
  libz-mingw-w64-dev googletest ffmpeg
  fonts-liberation nsis python3
)

as_root() {
  if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "setup: installing ${missing[*]}"
  as_root apt-get update
  as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "${missing[@]}"
fi

# The mingw compilers come in two thread models; ours needs posix threads.
for tool in x86_64-w64-mingw32-g++ x86_64-w64-mingw32-gcc; do
  if ! "$tool" -v 2>&1 | grep -q 'Thread model: posix'; then
    as_root update-alternatives --set "$tool" "/usr/bin/$tool-posix"
  fi
done

if [ -f "$png_prefix/lib/libpng16.a" ] && [ -f "$png_prefix/include/png.h" ]; then
  exit 0
fi

# libpng has no mingw package: build it from Debian's source package.
src_list=/etc/apt/sources.list.d/debian-src.sources
if ! grep -rqs '^Types:.*deb-src' /etc/apt/sources.list.d/ && ! grep -qs '^deb-src' /etc/apt/sources.list; then
  echo "setup: adding deb-src entries"
  sed 's/^Types: deb$/Types: deb-src/' /etc/apt/sources.list.d/debian.sources | as_root tee "$src_list" >/dev/null
fi
if ! apt-cache showsrc libpng1.6 2>/dev/null | grep -q '^Version:'; then
  as_root apt-get update
fi

work="$third_party/libpng-src"
mkdir -p "$work"
src_dir=$(find "$work" -maxdepth 1 -type d -name 'libpng1.6-*' | head -n 1)
if [ -z "$src_dir" ]; then
  (
    cd "$work"
    # The newest version's files are sometimes not served: try older ones.
    versions=$(apt-cache showsrc libpng1.6 | awk '/^Version:/ {print $2}' | sort -Vr | uniq)
    ok=0
    for v in $versions; do
      if apt-get source -q "libpng1.6=$v"; then ok=1; break; fi
      rm -rf ./libpng1.6*
    done
    [ "$ok" -eq 1 ] || { echo "setup: could not fetch libpng1.6 sources" >&2; exit 1; }
  )
  src_dir=$(find "$work" -maxdepth 1 -type d -name 'libpng1.6-*' | head -n 1)
fi

cmake -S "$src_dir" -B "$work/build" \
  -DCMAKE_TOOLCHAIN_FILE="$here/cmake/mingw-w64-x86_64.cmake" \
  -DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_TESTS=OFF -DPNG_EXECUTABLES=OFF \
  -DPNG_FRAMEWORK=OFF -DSKIP_INSTALL_EXECUTABLES=ON \
  -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$png_prefix"
cmake --build "$work/build" -j"$(nproc)"
cmake --install "$work/build"
test -f "$png_prefix/lib/libpng16.a"
echo "setup: libpng installed into $png_prefix"
