#!/usr/bin/env python3
"""The interpolation's evaluation: clips with known truth, converted 30 -> 60 by our blend and
motion and by FFmpeg's fps, framerate and minterpolate, scored on the made frames (PSNR and
SSIM of luma); then the speed of motion at 1080p against minterpolate's, on all cores and on
two. Prints a Markdown report and one line per target with whether it holds.

usage: evaluate.py INTERPOLATION_EVAL WORKDIR [--frames N] [--speed-pairs N]
"""
import argparse
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time

CLIPS = ["pan", "zoom", "objects", "fast-pan", "scene-cut", "cut-similar", "fade", "fade-cut", "fence", "balls",
         "credits", "leaving"]
WIDTH, HEIGHT = 512, 288
MINTERPOLATE = "minterpolate=fps=60:mi_mode=mci:mc_mode=aobmc:me_mode=bidir:vsbmc=1"
PEERS = {"fps": "fps=60", "framerate": "framerate=fps=60", "minterpolate": MINTERPOLATE}
# The photographs: scikit-image's sample pictures, from Debian's python3-skimage package.
PHOTOS = ["motorcycle_left.png", "coffee.png", "rocket.jpg"]
SKIMAGE_DATA = "usr/lib/python3/dist-packages/skimage/data"


def run(cmd, **kw):
    return subprocess.run(cmd, check=True, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True, **kw)


def photo_dir(cache):
    """scikit-image's data folder: the installed one, or one unpacked from the package."""
    installed = "/" + SKIMAGE_DATA
    if all(os.path.exists(os.path.join(installed, p)) for p in PHOTOS):
        return installed
    unpacked = os.path.join(cache, SKIMAGE_DATA)
    if not all(os.path.exists(os.path.join(unpacked, p)) for p in PHOTOS):
        os.makedirs(cache, exist_ok=True)
        run(["apt-get", "download", "python3-skimage"], cwd=cache)
        deb = [f for f in os.listdir(cache) if f.startswith("python3-skimage_") and f.endswith(".deb")][0]
        run(["dpkg-deb", "-x", os.path.join(cache, deb), cache])
    return unpacked


def raw_photos(source, work):
    """Each photograph as raw 4:4:4 planes; returns PATH:WxH arguments."""
    args = []
    for name in PHOTOS:
        path = os.path.join(source, name)
        size = run(["ffprobe", "-v", "error", "-select_streams", "v", "-show_entries", "stream=width,height",
                    "-of", "csv=p=0", path]).stdout.strip().split(",")
        out = os.path.join(work, name + ".yuv")
        run(["ffmpeg", "-v", "error", "-y", "-i", path, "-pix_fmt", "yuv444p", "-f", "rawvideo", out])
        args.append(f"{out}:{size[0]}x{size[1]}")
    return args


def raw_input(path, rate, width=WIDTH, height=HEIGHT):
    return ["-f", "rawvideo", "-pix_fmt", "yuv420p", "-s", f"{width}x{height}", "-r", str(rate), "-i", path]


def peer(filter_, src, dst, width=WIDTH, height=HEIGHT, prefix=()):
    cmd = [*prefix, "ffmpeg", "-v", "error", "-y", *raw_input(src, 30, width, height), "-vf", filter_,
           "-f", "rawvideo", "-pix_fmt", "yuv420p", dst]
    start = time.monotonic()
    run(cmd)
    return time.monotonic() - start


def score(truth, test, frames, work):
    """Over the made frames (the odd ones between two kept frames): mean luma PSNR, mean luma SSIM,
    the worst frame's luma PSNR and the mean chroma PSNR (of U and V)."""
    made = f"select='mod(n\\,2)*lt(n\\,{frames - 2})',setpts=N/60/TB"
    psnr = {"y": [], "u": [], "v": []}
    ssim = []
    for metric in ("psnr", "ssim"):
        log = os.path.join(work, metric + ".log")
        run(["ffmpeg", "-v", "error", *raw_input(truth, 60), *raw_input(test, 60), "-lavfi",
             f"[0:v]{made}[a];[1:v]{made}[b];[a][b]{metric}=stats_file={log}", "-f", "null", "-"])
        with open(log) as f:
            for line in f:
                if metric == "psnr":
                    for c in psnr:
                        m = re.search(rf"psnr_{c}:(\S+)", line)
                        psnr[c].append(99.0 if m.group(1) == "inf" else min(99.0, float(m.group(1))))
                else:
                    ssim.append(float(re.search(r"Y:(\S+)", line).group(1)))
    mean = lambda values: sum(values) / len(values)
    return {"psnr": mean(psnr["y"]), "ssim": mean(ssim), "worst": min(psnr["y"]),
            "chroma": (mean(psnr["u"]) + mean(psnr["v"])) / 2}


def ours(tool, mode, src, dst, width=WIDTH, height=HEIGHT, threads=0, prefix=()):
    start = time.monotonic()
    run([*prefix, tool, "convert", mode, src, dst, str(width), str(height), str(threads)])
    return time.monotonic() - start


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("tool")
    ap.add_argument("work")
    ap.add_argument("--frames", type=int, default=120, help="60 fps frames of each clip")
    ap.add_argument("--speed-frames", type=int, default=32, help="60 fps frames of the 1080p clip")
    ap.add_argument("--clips", default=",".join(CLIPS), help="the clips to score, comma separated")
    ap.add_argument("--no-speed", action="store_true", help="scores only")
    args = ap.parse_args()
    clips = [c for c in CLIPS if c in args.clips.split(",")]
    os.makedirs(args.work, exist_ok=True)
    scratch = tempfile.mkdtemp(prefix="zm-interpolation-", dir="/dev/shm" if os.path.isdir("/dev/shm") else None)
    try:
        photos = raw_photos(photo_dir(os.path.join(args.work, "photos")), scratch)
        for clip in clips:
            run([args.tool, "render", scratch, str(WIDTH), str(HEIGHT), str(args.frames), clip, *photos])
        methods = ["fps", "framerate", "minterpolate", "blend", "motion"]
        table = {}
        for clip in clips:
            src = os.path.join(scratch, clip + ".30.yuv")
            truth = os.path.join(scratch, clip + ".60.yuv")
            for method in methods:
                out = os.path.join(scratch, f"{clip}.{method}.yuv")
                if method in PEERS:
                    peer(PEERS[method], src, out)
                else:
                    ours(args.tool, method, src, out)
                table[clip, method] = score(truth, out, args.frames, scratch)
                os.remove(out)

        speeds = {}
        if args.no_speed:
            return report(clips, methods, table, speeds, args)
        # Speed at 1080p: the objects clip, our conversion against minterpolate, end to end from
        # and to raw files on tmpfs, all cores and two.
        run([args.tool, "render", scratch, "1920", "1080", str(args.speed_frames), "objects", *photos])
        src = os.path.join(scratch, "objects.30.yuv")
        dst = os.path.join(scratch, "speed.yuv")
        made = args.speed_frames  # output frames of the 30 -> 60 conversion
        for cores, prefix, threads in (("all", (), 0), ("2", ("taskset", "-c", "0,1"), 2)):
            best = min(ours(args.tool, "motion", src, dst, 1920, 1080, threads, prefix) for _ in range(3))
            peer_seconds = peer(MINTERPOLATE, src, dst, 1920, 1080, prefix)
            in_memory = max(float(run([*prefix, args.tool, "speed", "objects", "1920", "1080",
                                       str(args.speed_frames // 2), str(threads), *photos]).stdout)
                            for _ in range(3))
            speeds[cores] = (made / best, made / peer_seconds, in_memory)
    finally:
        shutil.rmtree(scratch, ignore_errors=True)

    return report(clips, methods, table, speeds, args)


def report(clips, methods, table, speeds, args):
    lines = []
    lines.append(f"Clips of {WIDTH}x{HEIGHT}, {args.frames} frames at 60 fps, every other frame kept, converted back to 60; "
                 "mean luma PSNR (dB) / SSIM over the made frames.")
    lines.append("")
    lines.append("| clip | " + " | ".join(methods) + " |")
    lines.append("|---|" + "---|" * len(methods))
    for clip in clips:
        cells = [f"{table[clip, m]['psnr']:.2f} / {table[clip, m]['ssim']:.4f}" for m in methods]
        lines.append(f"| {clip} | " + " | ".join(cells) + " |")
    means = {m: sum(table[c, m]["psnr"] for c in clips) / len(clips) for m in methods}
    lines.append("| mean PSNR | " + " | ".join(f"{means[m]:.2f}" for m in methods) + " |")
    lines.append("")
    lines.append("The worst made frame's luma PSNR, and the mean chroma PSNR (U and V), in dB:")
    lines.append("")
    lines.append("| clip | " + " | ".join(f"{m} worst" for m in methods) + " | motion chroma | motion chroma - luma |")
    lines.append("|---|" + "---|" * (len(methods) + 2))
    for clip in clips:
        cells = [f"{table[clip, m]['worst']:.2f}" for m in methods]
        motion = table[clip, "motion"]
        lines.append(f"| {clip} | " + " | ".join(cells) + f" | {motion['chroma']:.2f} | {motion['chroma'] - motion['psnr']:+.2f} |")
    if speeds:
        lines.append("")
        lines.append("1080p 30 -> 60, motion, output frames per second (raw files on tmpfs):")
        lines.append("")
        lines.append("| cores | ours | minterpolate | ratio | ours, engine alone in memory |")
        lines.append("|---|---|---|---|---|")
        for cores, (ours_fps, peer_fps, in_memory) in speeds.items():
            lines.append(f"| {cores} | {ours_fps:.1f} | {peer_fps:.2f} | {ours_fps / peer_fps:.1f} | {in_memory:.1f} |")
    print("\n".join(lines))
    print()

    def better_peer(clip, key):
        return max(table[clip, "framerate"][key], table[clip, "minterpolate"][key])

    below = [c for c in clips if table[c, "motion"]["psnr"] < better_peer(c, "psnr")
             or table[c, "motion"]["ssim"] < better_peer(c, "ssim")]
    worse = [c for c in clips if table[c, "motion"]["worst"] < table[c, "blend"]["worst"] - 1]
    targets = [
        ("clips where motion is below the better of framerate and minterpolate (PSNR or SSIM)", len(below), not below,
         below),
        ("clips whose worst motion frame is more than 1 dB below the blend's worst", len(worse), not worse, worse),
        ("motion mean PSNR >= blend's + 2 dB", means["motion"] - means["blend"], means["motion"] >= means["blend"] + 2, []),
    ]
    if speeds:
        targets += [
            ("1080p motion >= 60 output fps, all cores", speeds["all"][0], speeds["all"][0] >= 60, []),
            ("1080p motion >= 60 output fps, two cores", speeds["2"][0], speeds["2"][0] >= 60, []),
        ]
    status = 0
    for name, value, holds, which in targets:
        print(f"{name}: {value:.2f} {'holds' if holds else 'does not hold'}" + (f" ({', '.join(which)})" if which else ""))
        status |= 0 if holds else 1
    return status


if __name__ == "__main__":
    sys.exit(main())
