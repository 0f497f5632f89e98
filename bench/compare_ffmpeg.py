#!/usr/bin/env python3
"""zmfrc side by side with FFmpeg's fps filter, and both against the I/O bound.

For each row: a 1920x1080 YUY2 uncompressed AVI made once by FFmpeg, read into the page cache;
zmfrc and FFmpeg convert it into the same container and pixel format on the same disk, in
alternating order; the I/O bound is dd reading the input plus dd writing as many bytes as
zmfrc's output holds. Every output is removed as soon as it is measured and the disk synced
before each timed command, so that no run pays for another's dirty pages. Prints one line per target with the median ratio and whether it holds.

usage: compare_ffmpeg.py ZMFRC WORKDIR [--frames N] [--runs N] [--markdown]
"""
import argparse
import os
import statistics
import subprocess
import sys
import time

ROWS = [  # name, input rate, output rate
    ("29.97 -> 23.97", "30000/1001", "24000/1001"),
    ("23.97 -> 59.94", "24000/1001", "60000/1001"),
    ("25 -> 50", "25", "50"),
    ("29.97 -> 30 (pass-through)", "30000/1001", "30"),
]
FFMPEG_TARGET = 1.0
IO_TARGET = 1.25


def wall(command):
    started = time.perf_counter()
    subprocess.run(command, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    return time.perf_counter() - started


def remove(*paths):
    for path in paths:
        if os.path.exists(path):
            os.remove(path)


def make_input(path, rate, frames):
    if os.path.exists(path):
        return
    subprocess.run(["ffmpeg", "-hide_banner", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
                    f"testsrc2=size=1920x1080:rate={rate}", "-frames:v", str(frames), "-c:v", "rawvideo",
                    "-pix_fmt", "yuyv422", "-vtag", "YUY2", path], check=True)


def measure(zmfrc, workdir, source, output_rate, runs):
    ours, theirs, bound = (os.path.join(workdir, name) for name in ("zmfrc.avi", "ffmpeg.avi", "dd.bin"))
    zmfrc_run = [zmfrc, source, ours, "--fps", output_rate, "--quiet"]
    ffmpeg_run = ["ffmpeg", "-hide_banner", "-loglevel", "error", "-y", "-i", source, "-vf", f"fps={output_rate}",
                  "-c:v", "rawvideo", "-pix_fmt", "yuyv422", "-vtag", "YUY2", theirs]
    times = {"zmfrc": [], "ffmpeg": [], "io": []}

    def timed(command, path=None):
        """Seconds of one run and the size it wrote to path; the output is removed after."""
        # Each run starts from the input in the page cache and no dirty pages of another run.
        subprocess.run(["cat", source], check=True, stdout=subprocess.DEVNULL)
        subprocess.run(["sync"], check=True)
        seconds = wall(command)
        size = os.path.getsize(path) if path else 0
        remove(ours, theirs, bound)
        return seconds, size

    for run in range(runs):
        order = [("zmfrc", zmfrc_run, ours), ("ffmpeg", ffmpeg_run, theirs)]
        for name, command, path in order if run % 2 == 0 else reversed(order):
            seconds, size = timed(command, path)
            times[name].append(seconds)
            if name == "zmfrc":
                written = size
        read, _ = timed(["dd", f"if={source}", "of=/dev/null", "bs=4M", "status=none"])
        write, _ = timed(["dd", "if=/dev/zero", f"of={bound}", "bs=4M", f"count={written}", "iflag=count_bytes",
                          "status=none"])
        times["io"].append(read + write)
    return {name: statistics.median(values) for name, values in times.items()}


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("zmfrc")
    parser.add_argument("workdir")
    parser.add_argument("--frames", type=int, default=300)
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--markdown", action="store_true", help="also print the README table")
    args = parser.parse_args()
    os.makedirs(args.workdir, exist_ok=True)
    ok = True
    table = []
    for name, input_rate, output_rate in ROWS:
        source = os.path.join(args.workdir, f"in_{input_rate.replace('/', '_')}_{args.frames}.avi")
        make_input(source, input_rate, args.frames)
        t = measure(args.zmfrc, args.workdir, source, output_rate, args.runs)
        vs_ffmpeg, vs_io = t["zmfrc"] / t["ffmpeg"], t["zmfrc"] / t["io"]
        for peer, ratio, target in (("ffmpeg", vs_ffmpeg, FFMPEG_TARGET), ("dd I/O bound", vs_io, IO_TARGET)):
            holds = ratio <= target
            ok &= holds
            print(f"e2e {name:28s} zmfrc {ratio:5.2f} of {peer} (target <= {target:.2f}) "
                  f"{'holds' if holds else 'MISSES'}")
        table.append(f"| {name} | {t['zmfrc']:.2f} | {t['ffmpeg']:.2f} | {t['io']:.2f} | "
                     f"{vs_ffmpeg:.2f} | {vs_io:.2f} |")
    if args.markdown:
        print("\n| conversion | zmfrc s | FFmpeg s | dd I/O bound s | zmfrc / FFmpeg | zmfrc / I/O bound |")
        print("|---|---|---|---|---|---|")
        print("\n".join(table))
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())
