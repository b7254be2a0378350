#!/usr/bin/env bash
# The C host example as a host developer meets it: compiled from the shipped
# header alone with the plain mingw C compiler, run against the registered
# filter on a window of known colours, and its AVI file decoded by ffmpeg:
# the region, the image overlay and the caption must be in the frames.
set -u
root=${1:?usage: record_region_check.sh SOURCE_DIR BIN_DIR WORK_DIR}
bin=${2:?usage: record_region_check.sh SOURCE_DIR BIN_DIR WORK_DIR}
work=${3:?usage: record_region_check.sh SOURCE_DIR BIN_DIR WORK_DIR}/record-region
rm -rf "$work"
mkdir -p "$work/sdk"
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# Only the public header goes along, as in the installed SDK.
cp "$root/include/LumarenScreenCapture.h" "$work/sdk/"
exe="$work/record_region.exe"
${CC:-x86_64-w64-mingw32-gcc} -std=c11 -Wall -Wextra -Werror -pedantic -municode -I "$work/sdk" \
  "$root/examples/record_region.c" -lstrmiids -lole32 -loleaut32 -luuid -o "$exe" \
  || { echo "FAIL: record_region.c does not compile from the header alone"; exit 1; }

# A 64x48 picture in a colour the window does not have.
overlay="$work/overlay.bmp"
# Made in RGB: a detour through YUV would round the colour.
ffmpeg -v error -f lavfi -i "color=c=0xFF00FF:s=64x48,format=bgr24" -frames:v 1 -y "$overlay"
avi="$work/record-region.avi"

dll="$bin/LumarenScreenCapture.dll"
wine regsvr32 /s "$dll" || fail "regsvr32 returned $?"
wine "$bin/lumaren_window_helper.exe" "Lumaren Example Check" LumarenExampleCheck 100 100 640 480 quadrants &
helper=$!
sleep 1
wine "$exe" "$(winepath -w "$avi")" 100 100 640 480 "$(winepath -w "$overlay")" 1
status=$?
kill "$helper" 2>/dev/null
wait "$helper" 2>/dev/null
wine regsvr32 /u /s "$dll" || fail "unregistering returned $?"
[ $status -eq 0 ] || fail "record_region exited with $status"
[ -s "$avi" ] || { fail "no AVI file"; exit 1; }

probe=$(ffprobe -v error -select_streams v:0 -count_frames \
  -show_entries stream=width,height,nb_read_frames -of default=nw=1 "$avi")
echo "$probe"
value() { printf '%s\n' "$probe" | sed -n "s/^$1=//p"; }
[ "$(value width)x$(value height)" = 640x480 ] || fail "size $(value width)x$(value height)"
frames=$(value nb_read_frames)
[ -n "$frames" ] && [ "$frames" -ge 5 ] || fail "only '$frames' frames"

# Pixels of frame 4 as "R G B" lines, from x, y, width, height.
pixels() {
  ffmpeg -v error -i "$avi" -vf "select=eq(n\,4),crop=$3:$4:$1:$2" -frames:v 1 -f rawvideo -pix_fmt rgb24 - |
    od -An -tu1 -v | tr -s ' \n' '\n\n' | sed '/^$/d' | paste -d' ' - - -
}
check_pixel() {
  local got
  got=$(pixels "$1" "$2" 1 1)
  [ "$got" = "$3" ] || fail "pixel ($1, $2) is '$got', not '$3' ($4)"
}
check_pixel 630 10 "20 200 60" "the region's top right quadrant"
check_pixel 48 40 "255 0 255" "the middle of the image overlay at (16, 16)"
check_pixel 8 8 "220 30 40" "left of the overlay"
check_pixel 100 100 "220 30 40" "below the overlay"

# The caption: red text on white in the bottom right corner, where the
# window is yellow.
counts=$(pixels 340 440 300 40 | awk '$1 == 255 && $2 == 0 && $3 == 0 {r++} $1 == 255 && $2 == 255 && $3 == 255 {w++} END {print r + 0, w + 0}')
read -r red white <<<"$counts"
[ "$red" -ge 100 ] || fail "only $red red caption pixels in the corner"
[ "$white" -ge 500 ] || fail "only $white white caption background pixels in the corner"

[ $failures -eq 0 ] && echo "record_region: $frames frames of the region with the overlay and $red red caption pixels"
exit $failures
