#!/usr/bin/env bash
# bench/gst/run.sh [RUNS]: the zmframerate element beside GStreamer's videorate in the same
# pipeline, 300 frames of 1080p YUY2 from a file on tmpfs (filesrc ! avidemux ! ... ! avimux !
# filesink), runs of the two interleaved, medians of RUNS (default 5). Prints the ratios
# zmframerate / videorate of wall and CPU time for repeat (25 -> 50) and drop (25 -> 15); the
# target is 1.00 or less. Then 1080p 23.976 -> 59.94 with motion on 4 cores (taskset): the
# pace of the conversion into a fakesink without a clock against the stream's own duration,
# and the clocked playback (sync=true, QoS) with the motion frames blended in time and the
# frames the sink found late. Not part of the test command.
set -uo pipefail
cd "$(dirname "$0")/../.."
runs=${1:-5}
cmake --preset host >/dev/null && cmake --build --preset host --target gstzmframerate >/dev/null || exit 2
export GST_PLUGIN_PATH=$PWD/build/host/gst
work=$(mktemp -d /dev/shm/zm-gst-bench-XXXXXX)
trap 'rm -rf "$work"' EXIT
export GST_REGISTRY=$work/registry.bin

make_input() {  # rate file
  gst-launch-1.0 -q videotestsrc num-buffers=300 pattern=ball ! \
    "video/x-raw,format=YUY2,width=1920,height=1080,framerate=$1" ! avimux ! \
    filesink location="$2" >/dev/null
}
make_input 25/1 "$work/in25.avi"
make_input 24000/1001 "$work/in23.avi"

# convert ELEMENT RATE: wall and CPU seconds of one run.
convert() {
  /usr/bin/time -f "%e %U %S" -o "$work/time" gst-launch-1.0 -q filesrc location="$work/in25.avi" ! \
    avidemux ! "$1" ! "video/x-raw,framerate=$2" ! avimux ! filesink location="$work/out.avi" \
    >/dev/null 2>&1
  awk '{ printf "%s %.2f\n", $1, $2 + $3 }' "$work/time"
}

median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

echo "load before: $(cut -d' ' -f1-3 /proc/loadavg)"
status=0
for job in "repeat 25/1 -> 50/1:50/1" "drop 25/1 -> 15/1:15/1"; do
  name=${job%%:*}
  rate=${job##*:}
  : >"$work/videorate" && : >"$work/zmframerate"
  for _ in $(seq "$runs"); do
    convert videorate "$rate" >>"$work/videorate"
    convert zmframerate "$rate" >>"$work/zmframerate"
  done
  read -r vw vc < <(paste <(cut -d' ' -f1 "$work/videorate" | median) <(cut -d' ' -f2 "$work/videorate" | median))
  read -r zw zc < <(paste <(cut -d' ' -f1 "$work/zmframerate" | median) <(cut -d' ' -f2 "$work/zmframerate" | median))
  wall=$(awk -v a="$zw" -v b="$vw" 'BEGIN { printf "%.2f", a / b }')
  cpu=$(awk -v a="$zc" -v b="$vc" 'BEGIN { printf "%.2f", a / b }')
  verdict=met
  awk -v w="$wall" -v c="$cpu" 'BEGIN { exit !(w > 1.0 || c > 1.0) }' && { verdict=missed; status=1; }
  echo "$name: wall $wall x videorate ($zw s / $vw s), CPU $cpu x ($zc s / $vc s), target 1.00: $verdict"
done

# The motion on 4 cores: the pace without a clock, then the clocked playback.
duration=$(awk 'BEGIN { printf "%.2f", 300 * 1001 / 24000 }')
motion() {  # SINK-OPTIONS
  taskset -c 0-3 /usr/bin/time -f "%e" -o "$work/time" gst-launch-1.0 -m filesrc \
    location="$work/in23.avi" ! avidemux ! zmframerate name=z interpolation=motion threads=4 ! \
    video/x-raw,framerate=60000/1001 ! queue max-size-buffers=8 ! fakesink name=sink "$@" \
    >"$work/messages" 2>&1
}
motion sync=false
pace=$(awk -v d="$duration" '{ printf "%.2f", d / $1 }' "$work/time")
echo "motion 23.976 -> 59.94, 4 cores, no clock: $(cat "$work/time") s for $duration s of video, $pace x real time"
motion sync=true qos=true
blended=$(grep -c 'from element "z" (qos)' "$work/messages")
late=$(grep -c 'from element "sink" (qos)' "$work/messages")
echo "motion 23.976 -> 59.94, 4 cores, clocked: $blended motion frames blended in time, $late frames late at the sink ($(cat "$work/time") s)"
echo "load after: $(cut -d' ' -f1-3 /proc/loadavg)"
exit $status
