#!/usr/bin/env bash
# The C host example at work: the build compiled it from the public header
# alone; here it runs against the registered filter on a window of known
# colours, and ffmpeg decodes its AVI file: the region, the image overlay
# and the caption must be in the frames.
set -u
# The Wine loader of the programs under test.
wine=${LUMAREN_WINE:-wine64}
exe=${1:?usage: record_region_check.sh RECORD_REGION_EXE BIN_DIR WORK_DIR}
bin=${2:?usage: record_region_check.sh RECORD_REGION_EXE BIN_DIR WORK_DIR}
work=${3:?usage: record_region_check.sh RECORD_REGION_EXE BIN_DIR WORK_DIR}/record-region
rm -rf "$work"
mkdir -p "$work"
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
[ -x "$exe" ] || { echo "FAIL: no $exe"; exit 1; }

# A 64x48 picture in a colour the window does not have, made in RGB: a
# detour through YUV would round the colour.
overlay="$work/overlay.bmp"
ffmpeg -v error -f lavfi -i "color=c=0xFF00FF:s=64x48,format=bgr24" -frames:v 1 -y "$overlay"
avi="$work/record-region.avi"

dll="$bin/LumarenScreenCapture.dll"
"$wine" regsvr32 /s "$dll" || fail "regsvr32 returned $?"
. "$(dirname "$0")/../../scripts/helper-window.sh"
start_helper_window "$bin" "Lumaren Example Check" LumarenExampleCheck 100 100 640 480 quadrants
"$wine" "$exe" "$(winepath -w "$avi")" 100 100 640 480 "$(winepath -w "$overlay")" 1
status=$?
kill "$helper" 2>/dev/null
wait "$helper" 2>/dev/null
"$wine" regsvr32 /u /s "$dll" || fail "unregistering returned $?"
[ $status -eq 0 ] || fail "record_region exited with $status"
[ -s "$avi" ] || { fail "no AVI file"; exit 1; }

probe=$(ffprobe -v error -select_streams v:0 -count_frames \
  -show_entries stream=width,height,nb_read_frames -of default=nw=1 "$avi")
echo "$probe"
value() { printf '%s\n' "$probe" | sed -n "s/^$1=//p"; }
[ "$(value width)x$(value height)" = 640x480 ] || fail "size $(value width)x$(value height)"
frames=$(value nb_read_frames)
[ -n "$frames" ] && [ "$frames" -ge 5 ] || fail "only '$frames' frames"

# Frame 4 as top-down RGB bytes.
frame="$work/frame.rgb"
ffmpeg -v error -i "$avi" -vf "select=eq(n\,4)" -frames:v 1 -f rawvideo -pix_fmt rgb24 -y "$frame"
check_pixel() {
  local got
  got=$(od -An -tu1 -j $((($2 * 640 + $1) * 3)) -N3 "$frame" | tr -s ' ' | sed 's/^ //')
  [ "$got" = "$3" ] || fail "pixel ($1, $2) is '$got', not '$3' ($4)"
}
check_pixel 630 10 "20 200 60" "the region's top right quadrant"
check_pixel 48 40 "255 0 255" "the middle of the image overlay at (16, 16)"
check_pixel 8 8 "220 30 40" "left of the overlay"
check_pixel 100 100 "220 30 40" "below the overlay"

# The caption: red text on white in the bottom right corner, where the
# window is yellow.
counts=$(ffmpeg -v error -i "$avi" -vf "select=eq(n\,4),crop=300:40:340:440" -frames:v 1 -f rawvideo -pix_fmt rgb24 - |
  od -An -tu1 -v | tr -s ' \n' '\n\n' | sed '/^$/d' | paste -d' ' - - - |
  awk '$1 == 255 && $2 == 0 && $3 == 0 {r++} $1 == 255 && $2 == 255 && $3 == 255 {w++} END {print r + 0, w + 0}')
read -r red white <<<"$counts"
[ "$red" -ge 100 ] || fail "only $red red caption pixels in the corner"
[ "$white" -ge 500 ] || fail "only $white white caption background pixels in the corner"

[ $failures -eq 0 ] && echo "record_region: $frames frames of the region with the overlay and $red red caption pixels"
exit $failures
