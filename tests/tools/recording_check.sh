#!/usr/bin/env bash
# The main job's recording, checked from the Linux side: a window of known
# colours is put on the test display, lumaren-record records it, and
# ffprobe and ffmpeg check the AVI file's size, frame count and pixels.
set -u
bin=${1:?usage: recording_check.sh BIN_DIR WORK_DIR}
work=${2:?usage: recording_check.sh BIN_DIR WORK_DIR}
mkdir -p "$work"
avi="$work/recording-check.avi"
shot="$work/recording-check.png"
log="$work/recording-check.log"
rm -f "$avi" "$shot"
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

. "$(dirname "$0")/../../scripts/helper-window.sh"
start_helper_window "$bin" "Lumaren Recording Check" LumarenRecordingCheck 100 100 640 480 quadrants
wine "$bin/lumaren-record.exe" --mode region --region 100,100,640,480 --size 640x480 --fps 25 \
  --duration 2 --no-cursor --screenshot "$shot" --output "$avi" >"$log" 2>&1
status=$?
# The same window at 32 bits, and a run that only counts the frames.
avi32="$work/recording-check-32.avi"
rm -f "$avi32"
wine "$bin/lumaren-record.exe" --mode region --region 100,100,640,480 --size 640x480 --fps 25 \
  --duration 1 --no-cursor --bits 32 --writer own --output "$avi32" >"$log.32" 2>&1
status32=$?
counted=$(wine "$bin/lumaren-record.exe" --mode region --region 100,100,640,480 --size 640x480 --fps 25 \
  --duration 1 --writer none --output "$work/recording-check-none.avi" 2>&1 | tr '\r' '\n')
kill "$helper" 2>/dev/null
wait "$helper" 2>/dev/null
cat "$log"
[ $status -eq 0 ] || fail "lumaren-record exited with $status"
[ -s "$avi" ] || { fail "no AVI file"; exit 1; }
if grep -q "AVI Mux and File Writer could not record" "$log"; then
  echo "note: the platform's AVI Mux could not write through its File Writer; lumaren-record wrote the file itself"
fi

probe=$(ffprobe -v error -select_streams v:0 -count_frames \
  -show_entries stream=codec_name,width,height,nb_read_frames -of default=nw=1 "$avi")
echo "$probe"
value() { printf '%s\n' "$probe" | sed -n "s/^$1=//p"; }
[ "$(value width)" = 640 ] || fail "width $(value width)"
[ "$(value height)" = 480 ] || fail "height $(value height)"
frames=$(value nb_read_frames)
# 25 frames per second for 2 s, within 5 %.
if [ -z "$frames" ] || [ "$frames" -lt 48 ] || [ "$frames" -gt 52 ]; then fail "frame count $frames, not 50 +- 5 %"; fi

pixel() {
  ffmpeg -v error -i "$avi" -vf "select=eq(n\,25),crop=1:1:$1:$2" -frames:v 1 -f rawvideo -pix_fmt rgb24 - |
    od -An -tu1 | tr -s ' ' | sed 's/^ //'
}
check_pixel() {
  local got
  got=$(pixel "$1" "$2")
  [ "$got" = "$3" ] || fail "pixel ($1, $2) is '$got', not '$3'"
}
check_pixel 10 10 "220 30 40"
check_pixel 630 10 "20 200 60"
check_pixel 10 470 "30 50 210"
check_pixel 630 470 "230 210 20"
check_pixel 319 239 "220 30 40"
check_pixel 320 240 "230 210 20"

# The screenshot taken halfway, decoded by ffmpeg: the same picture.
if [ -s "$shot" ]; then
  [ "$(ffprobe -v error -show_entries stream=codec_name,width,height -of csv=p=0 "$shot")" = "png,640,480" ] \
    || fail "the screenshot is no 640x480 PNG"
  shot_pixel() {
    ffmpeg -v error -i "$shot" -vf "crop=1:1:$1:$2" -frames:v 1 -f rawvideo -pix_fmt rgb24 - | od -An -tu1 | tr -s ' ' | sed 's/^ //'
  }
  [ "$(shot_pixel 10 10)" = "220 30 40" ] || fail "screenshot pixel (10, 10) is $(shot_pixel 10 10)"
  [ "$(shot_pixel 630 470)" = "230 210 20" ] || fail "screenshot pixel (630, 470) is $(shot_pixel 630 470)"
else
  fail "no screenshot"
fi

[ $status32 -eq 0 ] || fail "lumaren-record --bits 32 exited with $status32"
[ "$(ffprobe -v error -show_entries stream=pix_fmt -of csv=p=0 "$avi32")" = bgra ] || fail "--bits 32 gave no bgra file"
[ "$(ffmpeg -v error -i "$avi32" -vf "select=eq(n\,10),crop=1:1:630:470" -frames:v 1 -f rawvideo -pix_fmt rgb24 - |
  od -An -tu1 | tr -s ' ' | sed 's/^ //')" = "230 210 20" ] || fail "the 32-bit file's pixel (630, 470)"
printf '%s\n' "$counted" | grep -Eq '^Delivered [0-9]+ frames' || fail "--writer none did not count frames: $counted"
[ ! -e "$work/recording-check-none.avi" ] || fail "--writer none wrote a file"

[ $failures -eq 0 ] && echo "recording: $frames frames of 640x480 with the window's colours, and its screenshot"
exit $failures
