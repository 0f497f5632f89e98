#!/usr/bin/env bash
# Files made by videotestsrc through zmframerate in gst-launch-1.0, checked with ffprobe: the
# number of frames and the frame rate of each converted file. The plugin comes from
# GST_PLUGIN_PATH (the build tree).
set -euo pipefail
dir=$(mktemp -d "${TMPDIR:-/tmp}/zm-gst-pipeline-XXXXXX")
trap 'rm -rf "$dir"' EXIT
export GST_REGISTRY=$dir/registry.bin

failed=0
# name | input caps | buffers | element properties | output rate | frames | ffprobe's rate
while IFS='|' read -r name caps buffers properties rate frames expected; do
  [ -z "$name" ] && continue
  out=$dir/out.avi
  # shellcheck disable=SC2086
  if ! gst-launch-1.0 -q videotestsrc num-buffers="$buffers" pattern=ball ! "$caps" ! \
      zmframerate $properties ! "video/x-raw,framerate=$rate" ! videoconvert ! avimux ! \
      filesink location="$out" >"$dir/log" 2>&1; then
    echo "$name: the pipeline failed"; cat "$dir/log"; failed=1; continue
  fi
  got=$(ffprobe -v error -count_frames -select_streams v:0 \
    -show_entries stream=nb_read_frames,r_frame_rate -of csv=p=0 "$out")
  if [ "$got" != "$expected,$frames" ]; then
    echo "$name: ffprobe reads '$got', expected '$expected,$frames'"; failed=1
  else
    echo "$name: $got"
  fi
done <<'CASES'
repeat 25 to 50|video/x-raw,format=YUY2,width=320,height=240,framerate=25/1|25||50/1|50|50/1
drop 29.97 to 23.976|video/x-raw,format=I420,width=320,height=240,framerate=30000/1001|30||24000/1001|24|24000/1001
blend 25 to 60|video/x-raw,format=BGRx,width=320,height=240,framerate=25/1|25|interpolation=blend|60/1|60|60/1
motion 23.976 to 59.94|video/x-raw,format=NV12,width=320,height=240,framerate=24000/1001|24|interpolation=motion|60000/1001|60|60000/1001
same rate|video/x-raw,format=UYVY,width=320,height=240,framerate=25/1|20||25/1|20|25/1
CASES
exit "$failed"
