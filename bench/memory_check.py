#!/usr/bin/env python3
"""Peak resident memory of zmfrc (GNU time's %M), against the stream's length and the pools.

- 64x64 YUY2 streams of 1,000 and 10,000 frames (29.97 -> 23.97): the peaks within 5 %.
- 1920x1080 YUY2 (29.97 -> 59.94): the peak at most the input pool (the converter's input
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


def make_input(path, size, frames):
    if not os.path.exists(path):
        subprocess.run(["ffmpeg", "-hide_banner", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
                        f"testsrc2=size={size}:rate=30000/1001", "-frames:v", str(frames), "-c:v", "rawvideo",
                        "-pix_fmt", "yuyv422", "-vtag", "YUY2", path], check=True)


def peak_bytes(zmfrc, source, output, fps):
    result = subprocess.run(["/usr/bin/time", "-f", "%M", zmfrc, source, output, "--fps", fps, "--quiet"],
                            check=True, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
    os.remove(output)
    return int(result.stderr.strip().splitlines()[-1]) * 1024


def line(name, ratio, target, what, holds):
    print(f"{name:38s} {ratio:5.2f} {what} (target {target}) {'holds' if holds else 'MISSES'}")
    return holds


def main(zmfrc, workdir):
    os.makedirs(workdir, exist_ok=True)
    output = os.path.join(workdir, "memory_out.avi")
    peaks = {}
    for frames in (1000, 10000):
        source = os.path.join(workdir, f"small_{frames}.avi")
        make_input(source, "64x64", frames)
        peaks[frames] = peak_bytes(zmfrc, source, output, "24000/1001")
    ok = line("memory 10000 / 1000 frames (64x64)", peaks[10000] / peaks[1000], "within 5 %", "of the peak",
              abs(peaks[10000] / peaks[1000] - 1) <= 0.05)
    source = os.path.join(workdir, "large_300.avi")
    make_input(source, "1920x1080", 300)
    frame = 1920 * 1080 * 2
    bound = (INPUT_POOL_FRAMES + OUTPUT_POOL_FRAMES) * frame + SLACK
    peak = peak_bytes(zmfrc, source, output, "60000/1001")
    ok &= line("memory 1920x1080 peak / pools + 32 MiB", peak / bound, "<= 1.00",
               f"({peak >> 20} MiB of {bound >> 20} MiB)", peak <= bound)
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main(sys.argv[1], sys.argv[2]))
