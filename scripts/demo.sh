#!/usr/bin/env bash
# The main job: register the filter in the project's Wine prefix, put a
# window of known colours on the test display, record a few seconds of it
# through the filter into an AVI file, and show what the file holds.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
export LUMAREN_BUILD_DIR="$build"
out="$build/demo"
mkdir -p "$out"
avi="$out/lumaren-demo.avi"
rm -f "$avi"

"$root/scripts/with-wine" bash -c '
  set -e
  bin="$1/bin"
  wine64 regsvr32 /s "$bin/LumarenScreenCapture.dll"
  echo "Registered $bin/LumarenScreenCapture.dll"
  wine64 "$bin/lumaren-graph-info.exe"
  . "$3/scripts/helper-window.sh"
  start_helper_window "$bin" "Lumaren Demo Pattern" LumarenDemoPattern 200 150 640 480 quadrants
  wine64 "$bin/lumaren-record.exe" --mode region --region 160,110,720,560 --size 640x480 --fps 25 \
    --duration 4 --caption "Lumaren demo {RUNNINGMIN}:{RUNNINGSEC}.{RUNNINGMSEC}" --output "$2"
  kill $helper 2>/dev/null || true
' demo "$build" "$avi" "$root"

echo
echo "The recording: $avi"
ffprobe -v error -select_streams v:0 -count_frames \
  -show_entries stream=codec_name,width,height,r_frame_rate,nb_read_frames -show_entries format=duration,size \
  -of default=nw=1 "$avi" | sed 's/^/  /'
frame="$out/lumaren-demo-frame.png"
ffmpeg -v error -y -i "$avi" -vf "select=eq(n\,50)" -frames:v 1 "$frame"
echo "  frame 50 saved as $frame"

echo
echo "The filter's property pages, in the settings program:"
"$root/scripts/page-pictures.sh" "$build" "$out/pages"
