#!/usr/bin/env bash
# Installs what building and testing need on a fresh Debian 12 machine, and
# builds libpng and libyuv for mingw, 64-bit and 32-bit, into project-local
# prefixes. Safe to run again: every step checks first and does only what is
# missing.
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
third_party="$here/third_party"

# libwine-dev brings the system IDL files that widl needs for the type
# library; nsis builds the installer; scripts/display-size changes the test
# display's size with python3 and RandR (libXrandr and xrandr come with
# x11-xserver-utils); xdotool moves the X pointer as a user's own mouse does.
packages=(
  cmake make pkg-config dpkg-dev
  g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix
  binutils-mingw-w64-x86-64 mingw-w64-tools mingw-w64-x86-64-dev
  g++-mingw-w64-i686-posix gcc-mingw-w64-i686-posix
  binutils-mingw-w64-i686 mingw-w64-i686-dev
  wine wine64 libwine-dev xvfb x11-utils x11-xserver-utils xdotool
  libz-mingw-w64-dev googletest ffmpeg
  fonts-liberation nsis python3
  # 32-bit Wine for the 32-bit module's tests, with the X and GL libraries that the
  # 64-bit side has (they are only recommended, and we install no
  # recommendations).
  wine32:i386 libxrender1:i386 libxrandr2:i386 libxcomposite1:i386 libxi6:i386
  libxinerama1:i386 libxcursor1:i386 libxfixes3:i386 libxxf86vm1:i386 libdbus-1-3:i386
  libgl1:i386 libgl1-mesa-dri:i386
)

as_root() {
  if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}

if ! dpkg --print-foreign-architectures | grep -qx i386; then
  echo "setup: adding the i386 architecture"
  as_root dpkg --add-architecture i386
fi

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
for tool in x86_64-w64-mingw32-g++ x86_64-w64-mingw32-gcc i686-w64-mingw32-g++ i686-w64-mingw32-gcc; do
  if ! "$tool" -v 2>&1 | grep -q 'Thread model: posix'; then
    as_root update-alternatives --set "$tool" "/usr/bin/$tool-posix"
  fi
done

# Neither libpng nor libyuv has a mingw package: both are built from
# Debian's source packages.
src_list=/etc/apt/sources.list.d/debian-src.sources
ensure_deb_src() {
  if ! grep -rqs '^Types:.*deb-src' /etc/apt/sources.list.d/ && ! grep -qs '^deb-src' /etc/apt/sources.list; then
    echo "setup: adding deb-src entries"
    sed 's/^Types: deb$/Types: deb-src/' /etc/apt/sources.list.d/debian.sources | as_root tee "$src_list" >/dev/null
  fi
  if ! apt-cache showsrc "$1" 2>/dev/null | grep -q '^Version:'; then
    as_root apt-get update
  fi
}

# fetch_source PACKAGE FOLDER: unpacks Debian's source package PACKAGE into
# FOLDER once and prints the unpacked tree's path.
fetch_source() {
  local package=$1 work=$2 dir
  mkdir -p "$work"
  dir=$(find "$work" -mindepth 1 -maxdepth 1 -type d -name "$package-*" | head -n 1)
  if [ -z "$dir" ]; then
    ensure_deb_src "$package" >&2
    (
      cd "$work"
      # The newest version's files are sometimes not served: try older ones.
      versions=$(apt-cache showsrc "$package" | awk '/^Version:/ {print $2}' | sort -Vr | uniq)
      ok=0
      for v in $versions; do
        if apt-get source -q "$package=$v" >&2; then ok=1; break; fi
        rm -rf "./$package"[-_]*
      done
      [ "$ok" -eq 1 ] || { echo "setup: could not fetch $package sources" >&2; exit 1; }
    ) || return 1
    dir=$(find "$work" -mindepth 1 -maxdepth 1 -type d -name "$package-*" | head -n 1)
  fi
  [ -n "$dir" ] || return 1
  echo "$dir"
}

# build_libpng ARCH SUFFIX: libpng for one mingw target into
# third_party/libpng-mingw SUFFIX.
build_libpng() {
  local toolchain="$here/cmake/mingw-w64-$1.cmake" prefix="$third_party/libpng-mingw$2"
  local work="$third_party/libpng-src" src_dir
  [ -f "$prefix/lib/libpng16.a" ] && [ -f "$prefix/include/png.h" ] && return 0
  src_dir=$(fetch_source libpng1.6 "$work")
  cmake -S "$src_dir" -B "$work/build-$1" \
    -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
    -DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_TESTS=OFF -DPNG_EXECUTABLES=OFF \
    -DPNG_FRAMEWORK=OFF -DSKIP_INSTALL_EXECUTABLES=ON \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix"
  cmake --build "$work/build-$1" -j"$(nproc)"
  cmake --install "$work/build-$1"
  test -f "$prefix/lib/libpng16.a"
  echo "setup: libpng installed into $prefix"
}

# build_libyuv ARCH SUFFIX: libyuv's static library (no JPEG support, no
# tools) for one mingw target, copied with its headers into
# third_party/libyuv-mingw SUFFIX. Our patches go on top of Debian's; the
# prefix records them, so a changed patch rebuilds it.
yuv_patches=("$here"/scripts/patches/libyuv-*.patch)
yuv_stamp=$(cat "${yuv_patches[@]}" | sha256sum | cut -c1-64)
build_libyuv() {
  local toolchain="$here/cmake/mingw-w64-$1.cmake" prefix="$third_party/libyuv-mingw$2"
  local work="$third_party/libyuv-src" src_dir p
  if [ -f "$prefix/lib/libyuv.a" ] && [ -f "$prefix/include/libyuv.h" ] &&
     [ "$(cat "$prefix/patches.sha256" 2>/dev/null)" = "$yuv_stamp" ]; then
    return 0
  fi
  src_dir=$(fetch_source libyuv "$work")
  for p in "${yuv_patches[@]}"; do
    # Applied already when it reverses cleanly.
    if ! patch -d "$src_dir" -p1 -R --dry-run -s -f <"$p" >/dev/null 2>&1; then
      patch -d "$src_dir" -p1 -N -s <"$p"
    fi
  done
  cmake -S "$src_dir" -B "$work/build-$1" \
    -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_DISABLE_FIND_PACKAGE_JPEG=ON
  cmake --build "$work/build-$1" --target yuv -j"$(nproc)"
  rm -rf "$prefix"
  mkdir -p "$prefix/lib"
  cp -r "$src_dir/include" "$prefix/include"
  cp "$work/build-$1/libyuv.a" "$prefix/lib/libyuv.a"
  echo "$yuv_stamp" >"$prefix/patches.sha256"
  echo "setup: libyuv installed into $prefix"
}

# The 64-bit libraries keep the plain names; the 32-bit ones are -i686.
build_libpng x86_64 ""
build_libyuv x86_64 ""
build_libpng i686 -i686
build_libyuv i686 -i686
