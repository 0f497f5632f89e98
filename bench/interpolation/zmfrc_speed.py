#!/usr/bin/env python3
"""zmfrc's frame interpolation end to end beside FFmpeg's minterpolate, measured in one run.

1080p 4:2:2 (Y4M C422, read as YUY2) 30 -> 60 with --mode motion and --mode blend, and FFmpeg's
minterpolate=fps=60:mi_mode=mci:mc_mode=aobmc:me_mode=bidir:vsbmc=1 on the same file, on all
cores and on two (taskset -c 0,1). The input is the clip given with --clip (any video FFmpeg
reads, converted to 4:2:2; docs/interpolation.md uses the evaluation's `objects` clip rendered
at 1920x1080 by interpolation_eval render) or FFmpeg's testsrc2. The programs
run in rotating order; each figure is the median of the runs. Prints a Markdown table of output
frames a second and the load of the machine before and after.

usage: zmfrc_speed.py ZMFRC WORKDIR [--frames N] [--runs N] [--clip FILE.y4m]
"""
import argparse
import os
import statistics
import subprocess
import sys
import tempfile
import time

MINTERPOLATE = "minterpolate=fps=60:mi_mode=mci:mc_mode=aobmc:me_mode=bidir:vsbmc=1"
CPU_SETS = [("all cores", None), ("2 cores", "0,1")]


def timed(cmd, cpus):
    prefix = ["taskset", "-c", cpus] if cpus else []
    start = time.monotonic()
    subprocess.run(prefix + cmd, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    return time.monotonic() - start


def load():
    with open("/proc/loadavg") as f:
        return " ".join(f.read().split()[:3])


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("zmfrc")
    ap.add_argument("work")
    ap.add_argument("--frames", type=int, default=60, help="input frames at 30 a second")
    ap.add_argument("--runs", type=int, default=3)
    ap.add_argument("--clip", help="a 1080p video to convert instead of FFmpeg's testsrc2")
    args = ap.parse_args()
    scratch = tempfile.mkdtemp(prefix="zm-zmfrc-speed-", dir="/dev/shm" if os.path.isdir("/dev/shm") else args.work)
    try:
        src = os.path.join(scratch, "in.y4m")
        source = ["-i", args.clip] if args.clip else ["-f", "lavfi", "-i", "testsrc2=size=1920x1080:rate=30"]
        subprocess.run(["ffmpeg", "-v", "error", "-y", *source, "-frames:v", str(args.frames), "-r", "30",
                        "-pix_fmt", "yuv422p", "-strict", "-1", src], check=True)
        out = os.path.join(scratch, "out.y4m")
        made = 2 * args.frames  # output frames of 30 -> 60
        programs = {
            "zmfrc motion": [args.zmfrc, src, out, "--fps", "60", "--mode", "motion", "--quiet"],
            "zmfrc blend": [args.zmfrc, src, out, "--fps", "60", "--mode", "blend", "--quiet"],
            "minterpolate": ["ffmpeg", "-v", "error", "-y", "-i", src, "-vf", MINTERPOLATE, "-f", "null", "-"],
        }
        before = load()
        seconds = {}
        for cores, cpus in CPU_SETS:
            names = list(programs)
            for run in range(args.runs):
                for name in names[run % len(names):] + names[:run % len(names)]:
                    seconds.setdefault((cores, name), []).append(timed(programs[name], cpus))
                    if os.path.exists(out):
                        os.remove(out)
        after = load()
    finally:
        subprocess.run(["rm", "-rf", scratch])
    print(f"1080p 4:2:2 30 -> 60, {args.frames} input frames, output frames a second (median of {args.runs}):")
    print()
    print("| cores | zmfrc motion | zmfrc blend | minterpolate | motion / minterpolate |")
    print("|---|---|---|---|---|")
    for cores, _ in CPU_SETS:
        fps = {name: made / statistics.median(seconds[cores, name]) for name in programs}
        print(f"| {cores} | {fps['zmfrc motion']:.1f} | {fps['zmfrc blend']:.1f} | {fps['minterpolate']:.2f} | "
              f"{fps['zmfrc motion'] / fps['minterpolate']:.1f} |")
    print()
    print(f"load average before {before}, after {after}; {os.cpu_count()} CPUs")
    return 0


if __name__ == "__main__":
    sys.exit(main())
