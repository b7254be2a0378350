#!/usr/bin/env bash
# The main job's recording, checked from the Linux side: a window of known
# colours is put on the test display, lumaren-record records it, and
# ffprobe and ffmpeg check the AVI file's size, frame count and pixels.
set -u
# The Wine loader of the programs under test.
wine=${LUMAREN_WINE:-wine64}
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
"$wine" "$bin/lumaren-record.exe" --mode region --region 100,100,640,480 --size 640x480 --fps 25 \
  --seconds 2 --no-cursor --screenshot "$shot" --output "$avi" >"$log" 2>&1
status=$?
# Ctrl-C (Wine turns SIGINT into CTRL_C_EVENT) ends a recording with no end
# of its own; the file is finished all the same.
avic="$work/recording-check-ctrl-c.avi"
rm -f "$avic"
timeout --preserve-status -s INT 3 "$wine" "$bin/lumaren-record.exe" --mode region --region 100,100,640,480 \
  --size 640x480 --fps 25 --seconds 0 --output "$avic" >"$log.ctrl-c" 2>&1
statusc=$?
# The same window at 32 bits, and a run that only counts the frames.
avi32="$work/recording-check-32.avi"
rm -f "$avi32"
"$wine" "$bin/lumaren-record.exe" --mode region --region 100,100,640,480 --size 640x480 --fps 25 \
  --duration 1 --no-cursor --bits 32 --writer own --output "$avi32" >"$log.32" 2>&1
status32=$?
counted=$("$wine" "$bin/lumaren-record.exe" --mode region --region 100,100,640,480 --size 640x480 --fps 25 \
  --duration 1 --writer none --output "$work/recording-check-none.avi" 2>&1 | tr '\r' '\n')
kill "$helper" 2>/dev/null
wait "$helper" 2>/dev/null
cat "$log"
[ $status -eq 0 ] || fail "lumaren-record exited with $status"
[ -s "$avi" ] || { fail "no AVI file"; exit 1; }
# Under Wine the platform's mux cannot write through its File Writer and
# lumaren-record writes the file itself: a fallback that goes unsaid unless
# the platform's writer is asked for, and then in one line.
grep -qi "AVI Mux" "$log" && fail "the fallback from the platform's writer was reported: $(grep -i "AVI Mux" "$log")"
platform=$("$wine" "$bin/lumaren-record.exe" --mode region --region 100,100,64,48 --size 64x48 --seconds 1 \
  --writer platform --output "$work/recording-check-platform.avi" 2>&1 >/dev/null | tr -d '\r')
if [ -n "$platform" ]; then
  [ "$(printf '%s\n' "$platform" | wc -l)" -eq 1 ] || fail "the platform writer's failure took more than a line: $platform"
  echo "note (Wine): $platform"
fi

probe=$(ffprobe -v error -select_streams v:0 -count_frames \
  -show_entries stream=codec_name,width,height,nb_read_frames -of default=nw=1 "$avi")
echo "$probe"
value() { printf '%s\n' "$probe" | sed -n "s/^$1=//p"; }
[ "$(value width)" = 640 ] || fail "width $(value width)"
[ "$(value height)" = 480 ] || fail "height $(value height)"
frames=$(value nb_read_frames)
rate=$(ffprobe -v error -select_streams v:0 -show_entries stream=r_frame_rate -of csv=p=0 "$avi")
[ "$rate" = "25/1" ] || fail "the rate is written as $rate, not 25/1"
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

# The recording stopped by Ctrl-C: a whole file, with as many frames as said.
cat "$log.ctrl-c" | tr '\r' '\n' | tail -2
[ $statusc -eq 0 ] || fail "lumaren-record stopped by Ctrl-C exited with $statusc"
grep -q "Stopped by Ctrl-C" "$log.ctrl-c" || fail "no word of the Ctrl-C"
said=$(sed -n 's/^Wrote \([0-9]*\) frames.*/\1/p' "$log.ctrl-c" | tr -d '\r')
probec=$(ffprobe -v error -select_streams v:0 -count_frames -show_entries stream=nb_frames,nb_read_frames \
  -of csv=p=0 "$avic")
[ -n "$said" ] && [ "$said" -gt 20 ] && [ "$probec" = "$said,$said" ] ||
  fail "after Ctrl-C: said '$said' frames; header and file hold '$probec'"

# What the user is told: a window that is not there, and words for numbers.
nowindow=$("$wine" "$bin/lumaren-record.exe" --mode window --window "Lumaren No Such Window" \
  --output "$work/recording-check-nowindow.avi" 2>&1)
[ $? -eq 1 ] || fail "a missing window did not fail"
grep -q 'no window whose title contains "Lumaren No Such Window" was found' <<<"$nowindow" ||
  fail "a missing window gave: $nowindow"
[ ! -s "$work/recording-check-nowindow.avi" ] || fail "a missing window left a file"
refused=$("$wine" "$bin/lumaren-record.exe" --size 70000x70000 --seconds 1 --output "$work/recording-check-huge.avi" 2>&1)
[ $? -eq 1 ] || fail "a size the filter refuses did not fail"
grep -q "the filter refused the settings: Output height '70000' is invalid" <<<"$refused" ||
  fail "the filter's reason is not given: $refused"
grep -q "0x80070057" <<<"$refused" || fail "the code is not given: $refused"
unwritable=$("$wine" "$bin/lumaren-record.exe" --seconds 1 --writer own --output 'Z:\no\such\folder\x.avi' 2>&1)
[ $? -eq 1 ] || fail "an unwritable file did not fail"
grep -q 'x.avi could not be created (.*0x80070003)' <<<"$unwritable" || fail "an unwritable file gave: $unwritable"
badfps=$("$wine" "$bin/lumaren-record.exe" --fps 60abc 2>&1)
[ $? -eq 2 ] || fail "--fps 60abc did not exit with 2"
grep -q "'60abc' is no frame rate" <<<"$badfps" || fail "--fps 60abc gave: $badfps"

[ $failures -eq 0 ] && echo "recording: $frames frames of 640x480 with the window's colours, and its screenshot"
exit $failures
