#!/usr/bin/env bash
# Files made by videotestsrc, converted by zmframerate in gst-launch-1.0 (filesrc ! avidemux !
# ... ! avimux ! filesink) and checked with ffprobe: the number of frames and the frame rate of
# each converted file. The plugin comes from GST_PLUGIN_PATH (the build tree).
set -euo pipefail
dir=$(mktemp -d "${TMPDIR:-/tmp}/zm-gst-pipeline-XXXXXX")
trap 'rm -rf "$dir"' EXIT
export GST_REGISTRY=$dir/registry.bin

failed=0
# name | file's format | file's rate | frames in | format for the element | element properties |
# output rate | frames out | ffprobe's rate
while IFS='|' read -r name format rate buffers into properties out frames expected; do
  [ -z "$name" ] && continue
  if ! gst-launch-1.0 -q videotestsrc num-buffers="$buffers" pattern=ball ! \
      "video/x-raw,format=$format,width=320,height=240,framerate=$rate" ! avimux ! \
      filesink location="$dir/in.avi" >"$dir/log" 2>&1; then
    echo "$name: the input could not be made"; cat "$dir/log"; failed=1; continue
  fi
  # shellcheck disable=SC2086
  if ! gst-launch-1.0 -q filesrc location="$dir/in.avi" ! avidemux ! videoconvert ! \
      "video/x-raw,format=$into" ! zmframerate $properties ! "video/x-raw,framerate=$out" ! \
      videoconvert ! avimux ! filesink location="$dir/out.avi" >"$dir/log" 2>&1; then
    echo "$name: the conversion failed"; cat "$dir/log"; failed=1; continue
  fi
  got=$(ffprobe -v error -count_frames -select_streams v:0 \
    -show_entries stream=nb_read_frames,r_frame_rate -of csv=p=0 "$dir/out.avi")
  if [ "$got" != "$expected,$frames" ]; then
    echo "$name: ffprobe reads '$got', expected '$expected,$frames'"; failed=1
  else
    echo "$name: $got"
  fi
done <<'CASES'
repeat 25 to 50|YUY2|25/1|25|YUY2||50/1|50|50/1
drop 29.97 to 23.976|I420|30000/1001|30|I420||24000/1001|24|24000/1001
blend 25 to 60|BGRx|25/1|25|BGRx|interpolation=blend|60/1|60|60/1
motion 23.976 to 59.94|I420|24000/1001|24|NV12|interpolation=motion|60000/1001|60|60000/1001
same rate|UYVY|25/1|20|UYVY||25/1|20|25/1
CASES
exit "$failed"
