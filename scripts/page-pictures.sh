#!/usr/bin/env bash
# Shows the filter's property pages in the settings program's sheet on the
# test display, as a user sees them, and saves a PNG picture of each page.
#   scripts/page-pictures.sh BUILD_DIR OUTPUT_DIR   (docs/ holds the README's copies)
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=$(cd "${1:?usage: page-pictures.sh BUILD_DIR OUTPUT_DIR}" && pwd)
mkdir -p "${2:?usage: page-pictures.sh BUILD_DIR OUTPUT_DIR}"
out=$(cd "$2" && pwd)
export LUMAREN_BUILD_DIR="$build"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

"$root/scripts/with-wine" bash -c '
  set -e
  wine64 regsvr32 /s "$1/bin/LumarenScreenCapture.dll"
  wine64 "$1/bin/lumaren-properties.exe" --save-pages "$(winepath -w "$2")"
' pictures "$build" "$work"

for bmp in "$work"/*.bmp; do
  png="$out/$(basename "${bmp%.bmp}").png"
  ffmpeg -v error -y -i "$bmp" "$png"
  echo "  $png"
done
