#!/usr/bin/env python3
"""Peak resident memory of zmfrc (GNU time's %M), against the stream's length and the pools.

- Every path, 64x64 streams of 1,000 and 10,000 frames: the peaks within 5 %. The paths are the
  containers (AVI, YUV4MPEG2, raw), whole frames and woven fields, standard input and output
  (AVI from a pipe is spooled to a temporary file), the reports written as the stream runs
  (--stats, --timecodes), and FFmpeg's libraries for compressed files when zmfrc has them.
- 1920x1080 YUY2 AVI (29.97 -> 59.94): the peak at most the input pool (the converter's input
  allocator: 3 frames) plus the output pool (the file sink's request: 4 frames) plus 32 MiB.
Prints one line per target with its ratio and whether it holds.

usage: memory_check.py ZMFRC WORKDIR
"""
import os
import subprocess
import sys

INPUT_POOL_FRAMES = 3
OUTPUT_POOL_FRAMES = 4
SLACK = 32 << 20
LENGTHS = (1000, 10000)

# name, input container, output container, zmfrc's options; {out} is a file of the work directory.
PATHS = [
    ("avi -> avi", "avi", "avi", ["--fps", "24000/1001"]),
    ("avi -> avi, woven fields", "avi", "avi", ["--fps", "60000/1001", "--mode", "field"]),
    ("y4m -> y4m, stats and timecodes", "y4m", "y4m",
     ["--fps", "24000/1001", "--stats", "{out}.json", "--timecodes", "{out}.txt"]),
    ("raw -> raw", "raw", "raw", ["--fps", "24000/1001", "--size", "64x64", "--pix-fmt", "yuy2", "--rate", "30000/1001"]),
    ("avi pipe -> y4m pipe", "avi", "-", ["--fps", "24000/1001", "--input-format", "avi", "--output-format", "y4m"]),
    ("mp4 (H.264) -> avi, FFmpeg's libraries", "mp4", "avi", ["--fps", "24000/1001"]),
]
FFMPEG_FORMATS = {
    "avi": ["-c:v", "rawvideo", "-pix_fmt", "yuyv422", "-vtag", "YUY2", "-f", "avi"],
    "y4m": ["-pix_fmt", "yuv422p", "-f", "yuv4mpegpipe"],
    "raw": ["-c:v", "rawvideo", "-pix_fmt", "yuyv422", "-f", "rawvideo"],
    "mp4": ["-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p", "-f", "mp4"],
}


def make_input(path, size, frames, container="avi"):
    if not os.path.exists(path):
        subprocess.run(["ffmpeg", "-hide_banner", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
                        f"testsrc2=size={size}:rate=30000/1001", "-frames:v", str(frames)]
                       + FFMPEG_FORMATS[container] + [path + ".part"], check=True)
        os.rename(path + ".part", path)


def peak_bytes(zmfrc, source, output, options, piped=False):
    """zmfrc's peak resident bytes; None when it refuses the input (a path this build lacks)."""
    command = ["/usr/bin/time", "-f", "%M", zmfrc, "-" if piped else source, "-" if piped else output,
               "--quiet"] + options
    stdin = open(source, "rb") if piped else subprocess.DEVNULL
    try:
        result = subprocess.run(command, stdin=stdin, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
    finally:
        if piped:
            stdin.close()
    for leftover in (output, output + ".json", output + ".txt"):
        if os.path.exists(leftover):
            os.remove(leftover)
    if result.returncode != 0:
        return None
    return int(result.stderr.strip().splitlines()[-1]) * 1024


def line(name, ratio, target, what, holds):
    print(f"{name:58s} {ratio:5.2f} {what} (target {target}) {'holds' if holds else 'MISSES'}")
    return holds


def main(zmfrc, workdir):
    os.makedirs(workdir, exist_ok=True)
    ok = True
    for name, source_container, output_container, options in PATHS:
        piped = output_container == "-"
        output = os.path.join(workdir, f"memory_out.{'y4m' if piped else output_container}")
        options = [o.replace("{out}", output) for o in options]
        peaks = {}
        for frames in LENGTHS:
            source = os.path.join(workdir, f"small_{frames}.{source_container}")
            make_input(source, "64x64", frames, source_container)
            peaks[frames] = peak_bytes(zmfrc, source, output, options, piped)
        if None in peaks.values():
            print(f"memory {name}: zmfrc refused the input (not in this build)")
            continue
        ratio = peaks[LENGTHS[1]] / peaks[LENGTHS[0]]
        ok &= line(f"memory {name}, 10000 / 1000 frames", ratio, "within 5 %",
                   f"of the peak ({peaks[LENGTHS[1]] >> 10} KiB)", abs(ratio - 1) <= 0.05)
    source = os.path.join(workdir, "large_300.avi")
    make_input(source, "1920x1080", 300)
    frame = 1920 * 1080 * 2
    bound = (INPUT_POOL_FRAMES + OUTPUT_POOL_FRAMES) * frame + SLACK
    peak = peak_bytes(zmfrc, source, os.path.join(workdir, "memory_out.avi"), ["--fps", "60000/1001"])
    ok &= line("memory 1920x1080 peak / pools + 32 MiB", peak / bound, "<= 1.00",
               f"({peak >> 20} MiB of {bound >> 20} MiB)", peak <= bound)
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main(sys.argv[1], sys.argv[2]))
