#!/usr/bin/env bash
# A recording past 4 GiB with lumaren-record's own writer: large frames (a
# region of 8192 x 4096, mostly off the screen, so capturing costs little)
# until the file passes 4.35 GB, then Ctrl-C. ffprobe must read the OpenDML
# file whole: every frame lumaren-record says it wrote. The file is deleted.
set -u
# The Wine loader of the programs under test.
wine=${LUMAREN_WINE:-wine64}
bin=${1:?usage: large_recording_check.sh BIN_DIR WORK_DIR}
work=${2:?usage: large_recording_check.sh BIN_DIR WORK_DIR}
mkdir -p "$work"
avi="$work/large-recording-check.avi"
log="$work/large-recording-check.log"
rm -f "$avi"
trap 'rm -f "$avi"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
target=4350000000

# The file needs about 4.5 GB of real disk; a machine without that skips
# the check and says why.
free=$(df -Pk "$work" | awk 'NR == 2 {print $4 * 1024}')
if [ "${free:-0}" -lt 6000000000 ]; then
  echo "SKIP: $work has ${free:-no} bytes free; the recording needs 6 GB"
  exit 77
fi

"$wine" "$bin/lumaren-record.exe" --mode region --region 0,0,8192,4096 --size 8192x4096 --bits 32 --fps 60 \
  --seconds 0 --writer own --no-cursor --output "$avi" >"$log" 2>&1 &
recorder=$!
start=$SECONDS
size=0
while kill -0 "$recorder" 2>/dev/null && [ $((SECONDS - start)) -lt 240 ]; do
  size=$(stat -c %s "$avi" 2>/dev/null || echo 0)
  [ "$size" -gt "$target" ] && break
  sleep 0.2
done
kill -INT "$recorder" 2>/dev/null
wait "$recorder"
status=$?
tr '\r' '\n' <"$log" | grep -v '^  [0-9]* frames,' | tail -4
echo "recorded for $((SECONDS - start)) s"
[ $status -eq 0 ] || fail "lumaren-record exited with $status"
size=$(stat -c %s "$avi" 2>/dev/null || echo 0)
[ "$size" -gt 4294967296 ] || fail "the file has only $size bytes"
said=$(sed -n 's/^Wrote \([0-9]*\) frames.*/\1/p' "$log" | tr -d '\r')
probe=$(ffprobe -v error -select_streams v:0 -count_frames \
  -show_entries stream=width,height,nb_frames,nb_read_frames -of csv=p=0 "$avi")
echo "ffprobe: $probe"
[ -n "$said" ] && [ "$probe" = "8192,4096,$said,$said" ] ||
  fail "lumaren-record said $said frames; ffprobe read '$probe'"
# OpenDML: a super index and the OpenDML header in the stream's header; its
# entries in use are the RIFF parts.
header=$(head -c 65536 "$avi" | od -An -v -tx1 | tr -d ' \n')
at=$(printf '%s' "$header" | grep -bo '696e6478' | head -1 | cut -d: -f1)  # "indx"
[ -n "$at" ] || fail "no super index"
[ -n "$at" ] && parts=$((16#$(printf '%s' "${header:$((at + 24)):8}" | sed 's/\(..\)\(..\)\(..\)\(..\)/\4\3\2\1/')))
[ "${parts:-0}" -ge 4 ] || fail "the super index lists ${parts:-no} parts"
printf '%s' "$header" | grep -q '6f646d6c646d6c68' || fail "no OpenDML header"  # "odmldmlh"

[ $failures -eq 0 ] && echo "large recording: $size bytes in ${parts:-?} RIFF parts, all $said frames read"
exit $failures
