#!/usr/bin/env bash
# lumaren-properties, the settings program: the registered filter's pages in
# its own sheet, clicked through and pictured page by page.
set -u
# The Wine loader of the programs under test.
wine=${LUMAREN_WINE:-wine64}
bin=${1:?usage: properties_check.sh BIN_DIR WORK_DIR}
work=${2:?usage: properties_check.sh BIN_DIR WORK_DIR}/pages
rm -rf "$work"
mkdir -p "$work"
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

"$wine" regsvr32 /s "$bin/LumarenScreenCapture.dll" || fail "regsvr32 returned $?"
log=$("$wine" "$bin/lumaren-properties.exe" --save-pages "$(winepath -w "$work")" 2>&1)
status=$?
echo "$log"
[ $status -eq 0 ] || fail "lumaren-properties exited with $status"
for title in "Page 1: Capture area" "Page 2: Video" "Page 3: About"; do
  grep -q "^$title ->" <<<"$log" || fail "no '$title' in the frame"
done
sizes=""
for page in capture-area video about; do
  file="$work/$page-page.bmp"
  [ -s "$file" ] || { fail "no picture of the $page page"; continue; }
  sizes+="$(ffprobe -v error -show_entries stream=width,height -of csv=p=0 "$file") "
done
# One sheet, so every picture has its size; a page is about 220 x 260 dialog units.
read -r first rest <<<"$sizes"
for size in $rest; do [ "$size" = "$first" ] || fail "pictures differ in size: $sizes"; done
width=${first%,*}
[ -n "$width" ] && [ "$width" -ge 300 ] || fail "the frame is only '$first' pixels"
"$wine" regsvr32 /u /s "$bin/LumarenScreenCapture.dll"

[ $failures -eq 0 ] && echo "settings sheet: three pages shown and pictured at $first"
exit $failures
