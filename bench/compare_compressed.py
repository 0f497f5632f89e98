#!/usr/bin/env python3
"""zmfrc on compressed files beside FFmpeg's fps filter, with the same decoder, encoder and options.

Each row converts an H.264/AAC MP4 (made once by FFmpeg) into MKV with libx264 at the same preset
and quality, the audio copied, by `zmfrc IN OUT --fps R --codec libx264 --codec-opt ...` and by
`ffmpeg -i IN -vf fps=R -c:v libx264 ... -c:a copy OUT`. Both are bound by the same decoder and
encoder, so their wall times should be close. The two run in alternating order; each figure is
the median of the runs, measured in the same run of this script.
  wall    zmfrc / FFmpeg                               <= 1.05
Prints one line per row with its ratio and whether it holds.

usage: compare_compressed.py ZMFRC WORKDIR [--frames N] [--runs N] [--size WxH]
"""
import argparse
import os
import statistics
import subprocess
import sys
import time

ROWS = [  # name, input rate, output rate, zmfrc's options (FFmpeg's fps filter repeats and drops whole frames)
    ("29.97 -> 23.976", "30000/1001", "24000/1001", []),
    ("23.976 -> 25", "24000/1001", "25", []),
]
ENCODER = [("preset", "veryfast"), ("crf", "23")]
TARGET = 1.05


def run(command):
    started = time.perf_counter()
    result = subprocess.run(command, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    if result.returncode != 0:
        raise RuntimeError(f"{' '.join(command)} failed: {result.stderr.decode(errors='replace').strip()}")
    return time.perf_counter() - started


def make_input(path, rate, frames, size):
    if os.path.exists(path):
        return
    subprocess.run(["ffmpeg", "-hide_banner", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
                    f"testsrc2=size={size}:rate={rate}", "-f", "lavfi", "-i", "sine=frequency=440",
                    "-frames:v", str(frames), "-c:v", "libx264", "-preset", "veryfast", "-pix_fmt", "yuv420p", "-c:a", "aac", "-shortest",
                    "-f", "mp4", path + ".part"], check=True)
    os.rename(path + ".part", path)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("zmfrc")
    parser.add_argument("workdir")
    parser.add_argument("--frames", type=int, default=300)
    parser.add_argument("--runs", type=int, default=3)
    parser.add_argument("--size", default="1280x720")
    args = parser.parse_args()
    os.makedirs(args.workdir, exist_ok=True)
    ok = True
    for name, input_rate, rate, options in ROWS:
        source = os.path.join(args.workdir, f"in_{input_rate.replace('/', '_')}_{args.size}_{args.frames}.mp4")
        make_input(source, input_rate, args.frames, args.size)
        targets = {p: os.path.join(args.workdir, f"{p}.mkv") for p in ("zmfrc", "ffmpeg")}
        zmfrc = [args.zmfrc, source, targets["zmfrc"], "--fps", rate, "--quiet", "--codec", "libx264"] + options
        ffmpeg = ["ffmpeg", "-hide_banner", "-loglevel", "error", "-y", "-i", source, "-vf", f"fps={rate}",
                  "-c:v", "libx264", "-c:a", "copy"]
        for key, value in ENCODER:
            zmfrc += ["--codec-opt", f"{key}={value}"]
            ffmpeg += [f"-{key}", value]
        ffmpeg.append(targets["ffmpeg"])
        commands = {"zmfrc": zmfrc, "ffmpeg": ffmpeg}
        times = {p: [] for p in commands}
        for n in range(args.runs):
            order = list(commands) if n % 2 == 0 else list(reversed(commands))
            for p in order:
                times[p].append(run(commands[p]))
                os.remove(targets[p])
        ratio = statistics.median(times["zmfrc"]) / statistics.median(times["ffmpeg"])
        holds = ratio <= TARGET
        print(f"{'compressed ' + args.size + ', ' + name + ': wall zmfrc / FFmpeg fps':62s} {ratio:5.2f} "
              f"(target <= {TARGET:.2f}) {'holds' if holds else 'MISSES'}")
        ok &= holds
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())
