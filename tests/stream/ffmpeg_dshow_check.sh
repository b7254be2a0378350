#!/usr/bin/env bash
# A real outside client choosing the format: the Windows ffmpeg reads the
# filter as a camera through its DirectShow input (-f dshow), lists its
# options and records at the size, rate and pixel format it asks for; the
# Linux ffprobe and ffmpeg check what it wrote.
#
# ffmpeg comes from npm into the build tree, as for the peer benchmark; when
# npm cannot install it the check is skipped (exit 77) with the reason.
set -u
# The Wine loader of the programs under test.
wine=${LUMAREN_WINE:-wine64}
bin=${1:?usage: ffmpeg_dshow_check.sh BIN_DIR BUILD_DIR WORK_DIR}
build=${2:?usage: ffmpeg_dshow_check.sh BIN_DIR BUILD_DIR WORK_DIR}
work=${3:?usage: ffmpeg_dshow_check.sh BIN_DIR BUILD_DIR WORK_DIR}
# A host of the module's own width: the 64-bit ffmpeg for the 64-bit module,
# the 32-bit one for the 32-bit module.
case "$wine" in
  wine32) flavour=win32-ia32 ;;
  *) flavour=win32-x64 ;;
esac
package="@ffmpeg-installer/$flavour@4.1.0"
peer="$build/peer"
ffmpeg="$peer/node_modules/@ffmpeg-installer/$flavour/ffmpeg.exe"
camera="video=Lumaren Screen Capturing Filter"
mkdir -p "$work"
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

if [ ! -x "$ffmpeg" ]; then
  mkdir -p "$peer"
  if ! reason=$(timeout 240 npm install --force --os=win32 --no-audit --no-fund --prefix "$peer" "$package" 2>&1) ||
     [ ! -e "$ffmpeg" ]; then
    echo "SKIP: npm could not install $package into $peer:"
    printf '%s\n' "$reason" | tail -5
    exit 77
  fi
fi

. "$(dirname "$0")/../../scripts/helper-window.sh"
# The camera entry that programs listing cameras find, for this run only.
"$wine" regsvr32 /s /i:camera "$bin/LumarenScreenCapture.dll" || { echo "FAIL: regsvr32 /i:camera"; exit 1; }
cleanup() {
  kill "$helper" 2>/dev/null
  wait "$helper" 2>/dev/null
  "$wine" regsvr32 /s /u /i:camera "$bin/LumarenScreenCapture.dll"
  rm -f "$work/ffmpeg-720p30.nut"
}
trap cleanup EXIT
# The whole screen in four known colours: the filter captures the entire
# screen by default.
start_helper_window "$bin" "Lumaren ffmpeg Check" LumarenFfmpegCheck 0 0 1920 1080 quadrants

# --- The options a user is shown ---
options=$(timeout 60 "$wine" "$ffmpeg" -hide_banner -f dshow -list_options true -i "$camera" 2>&1 | tr -d '\r')
printf '%s\n' "$options" | grep -m 3 'pixel_format='
range="min s=1x1 fps=0.2 max s=16384x16384 fps=120"
for format in bgr24 rgb555le rgb8 bgr0; do
  count=$(printf '%s\n' "$options" | grep -c "pixel_format=$format  $range\$")
  # Two 16-bit subtypes, both shown as rgb555le by this ffmpeg.
  expected=11
  [ "$format" = rgb555le ] && expected=22
  [ "$count" -eq "$expected" ] || fail "$count lines of $format with '$range', not $expected"
done
# The YUV subtypes from their smallest step: YUY2 pairs pixels, 4:2:0 is 2 x 2.
for entry in "yuyv422 2x1" "nv12 2x2" "yuv420p 2x2"; do
  set -- $entry
  count=$(printf '%s\n' "$options" | grep -c "pixel_format=$1  min s=$2 fps=0.2 max s=16384x16384 fps=120\$")
  [ "$count" -eq 11 ] || fail "$count lines of $1 from $2, not 11"
done
[ "$(printf '%s\n' "$options" | grep -c 'pixel_format=')" -eq 88 ] || fail "not 88 capabilities listed"

# --- Recordings at the format asked for ---
# Frames as they came (no duplicates or drops to a constant rate), so that
# the count tells the rate; a buffer that holds a second of frames.
record() {  # SIZE RATE PIXEL_FORMAT SECONDS OUTPUT
  timeout 60 "$wine" "$ffmpeg" -hide_banner -nostats -loglevel error -f dshow -video_size "$1" -framerate "$2" \
    -pixel_format "$3" -rtbufsize 600M -i "$camera" -t "$4" -vsync passthrough -c:v rawvideo -f nut "$5"
}
check_probe() {  # PROBE WIDTH HEIGHT PIXEL_FORMAT FRAMES_ASKED NAME RATE [LEAST_PERCENT]
  printf '%s: %s\n' "$6" "$(printf '%s' "$1" | tr '\n' ' ')"
  value() { printf '%s\n' "$1" | sed -n "s/^$2=//p"; }
  [ "$(value "$1" width)" = "$2" ] || fail "$6: width $(value "$1" width), not $2"
  [ "$(value "$1" height)" = "$3" ] || fail "$6: height $(value "$1" height), not $3"
  [ "$(value "$1" pix_fmt)" = "$4" ] || fail "$6: pixel format $(value "$1" pix_fmt), not $4"
  # ffmpeg states the rate as the format's frame period (10000000/333333).
  awk -v r="$(value "$1" r_frame_rate)" -v want="$7" \
    'BEGIN { split(r, f, "/"); exit !(f[2] > 0 && (f[1] / f[2]) > want * 0.999 && (f[1] / f[2]) < want * 1.001) }' ||
    fail "$6: frame rate $(value "$1" r_frame_rate), not $7"
  local frames low high
  frames=$(value "$1" nb_read_frames)
  # The stream's rate is checked above; the count shows the frames flowing
  # at about that rate, within what a loaded machine takes from a
  # full-screen capture: at least 70 % of it (or what the caller says), and
  # no more than 5 % above.
  low=$(($5 * ${8:-70} / 100))
  high=$(($5 * 105 / 100 + 1))
  if [ -z "$frames" ] || [ "$frames" -lt "$low" ] || [ "$frames" -gt "$high" ]; then
    fail "$6: $frames frames, not $5 (between $low and $high)"
  fi
}
probe() { ffprobe -v error -count_frames -show_entries stream=width,height,pix_fmt,r_frame_rate,nb_read_frames -of default=nw=1 "$@"; }

nut="$work/ffmpeg-720p30.nut"
rm -f "$nut"
record 1280x720 30 bgr24 2 "Z:$nut" || fail "ffmpeg at 1280x720, 30 fps, bgr24 exited with $?"
check_probe "$(probe "$nut")" 1280 720 bgr24 60 "1280x720 at 30 fps, bgr24" 30
# The picture: the whole screen scaled to 1280 x 720, a quadrant each.
pixel() {
  ffmpeg -v error -i "$nut" -vf "select=eq(n\,30),format=rgb24,crop=1:1:$1:$2" -frames:v 1 -f rawvideo -pix_fmt rgb24 - |
    od -An -tu1 | tr -s ' ' | sed 's/^ //'
}
for point in "320 180 220 30 40" "960 180 20 200 60" "320 540 30 50 210" "960 540 230 210 20"; do
  set -- $point
  got=$(pixel "$1" "$2")
  [ "$got" = "$3 $4 $5" ] || fail "pixel ($1, $2) is '$got', not '$3 $4 $5'"
done

# NV12, as video chat programs take it: size, format, rate and colours.
nut="$work/ffmpeg-nv12.nut"
rm -f "$nut"
record 1280x720 30 nv12 2 "Z:$nut" || fail "ffmpeg at 1280x720, 30 fps, nv12 exited with $?"
check_probe "$(probe "$nut")" 1280 720 nv12 60 "1280x720 at 30 fps, nv12" 30
for point in "320 180 220 30 40" "960 180 20 200 60" "320 540 30 50 210" "960 540 230 210 20"; do
  set -- $point
  got=$(pixel "$1" "$2")
  # BT.601 in limited range there and back: within a few levels.
  awk -v got="$got" -v want="$3 $4 $5" 'BEGIN { split(got, g); split(want, w);
      for (i = 1; i <= 3; i++) if (g[i] - w[i] > 6 || w[i] - g[i] > 6) exit 1 }' ||
    fail "NV12 pixel ($1, $2) is '$got', not near '$3 $4 $5'"
done

# 1080p at 60 fps in 32 bits: a gigabyte of frames, read through a pipe.
# Wine's 32-bit GDI copies the whole screen about three times slower than
# its 64-bit one (about 33 frames a second here): for the 32-bit module the
# count need only show frames flowing; its rate is still checked exactly.
least=70
[ "$wine" = wine32 ] && least=35
probed=$(record 1920x1080 60 bgr0 2 pipe:1 | probe -i pipe:0)
check_probe "$probed" 1920 1080 bgr0 120 "1920x1080 at 60 fps, bgr0" 60 "$least"

[ $failures -eq 0 ] && echo "ffmpeg's DirectShow input chose and received each format"
exit $failures
