#!/usr/bin/env python3
"""zmfrc side by side with FFmpeg's fps filter and GStreamer's videorate, and against the I/O floor.

Every row converts 1920x1080 YUY2 uncompressed AVI (made once by FFmpeg) into the same container
and pixel format. The three programs run in rotating order, so that none always follows another;
each figure is the median of the runs. Wall and CPU (user + system) times are the child's own,
from wait4. The I/O floor is `cat` of the input plus `dd` writing zmfrc's output byte count into
the same filesystem, measured in the same run. zmfrc names each output's source only for a
report that shows it; the row with --stats measures the cost of naming them.

On tmpfs (--tmpfs, /dev/shm by default), every row on all cores and on two (taskset -c 0,1):
  wall    zmfrc / the faster of FFmpeg and GStreamer   <= 0.70
  floor   zmfrc / I/O floor                            <= 1.15
  cpu     zmfrc / GStreamer, user + system             <= 1.10
On the disk of WORKDIR, the frame-rate rows into a new file and into an existing one (each
program writing over its own earlier output), all cores:
  disk    zmfrc / the faster peer                      <= 0.80
Prints one line per target with its ratio and whether it holds, and under a wall line the time
that dd alone takes to write the output when that is more than the target allows (a single
writer cannot go below it); --markdown also prints the tables of seconds.

usage: compare_peers.py ZMFRC WORKDIR [--tmpfs DIR] [--frames N] [--runs N] [--markdown]
"""
import argparse
import os
import statistics
import subprocess
import sys
import time

ROWS = [  # name, input rate, output rate, zmfrc's options
    ("29.97 -> 23.976", "30000/1001", "24000/1001", []),
    ("29.97 -> 59.94", "30000/1001", "60000/1001", []),
    ("25 -> 50 by fields", "25", "50", ["--mode", "field"]),
    ("29.97 pass-through", "30000/1001", "30000/1001", []),
    # Without a report zmfrc names no sources; with --stats it digests every picture to name them.
    ("29.97 -> 59.94 with --stats", "30000/1001", "60000/1001", ["--stats", "{target}.json"]),
]
DISK_ROWS = ROWS[:2]
CPU_SETS = [("all cores", None), ("2 cores", "0,1")]
WALL_TARGET = 0.70
FLOOR_TARGET = 1.15
CPU_TARGET = 1.10
DISK_TARGET = 0.80
PROGRAMS = ("zmfrc", "ffmpeg", "gstreamer")


def run(command, cpus=None):
    """Wall and CPU seconds of one run of command (pinned to cpus when given)."""
    if cpus:
        command = ["taskset", "-c", cpus] + command
    started = time.perf_counter()
    child = subprocess.Popen(command, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    _, status, usage = os.wait4(child.pid, 0)
    wall = time.perf_counter() - started
    errors = child.stderr.read().decode(errors="replace")
    child.stderr.close()
    child.returncode = os.waitstatus_to_exitcode(status)
    if child.returncode != 0:
        raise RuntimeError(f"{' '.join(command)} failed ({child.returncode}): {errors.strip()}")
    return wall, usage.ru_utime + usage.ru_stime


def remove(*paths):
    """Removes the files and the reports beside them."""
    for path in paths:
        for name in (path, path + ".json"):
            if os.path.exists(name):
                os.remove(name)


def make_input(path, rate, frames):
    if os.path.exists(path):
        return
    subprocess.run(["ffmpeg", "-hide_banner", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
                    f"testsrc2=size=1920x1080:rate={rate}", "-frames:v", str(frames), "-c:v", "rawvideo",
                    "-pix_fmt", "yuyv422", "-vtag", "YUY2", "-f", "avi", path + ".part"], check=True)
    os.rename(path + ".part", path)


def commands(zmfrc, source, target, rate, options):
    return {
        "zmfrc": [zmfrc, source, target, "--fps", rate, "--quiet"] + [o.replace("{target}", target) for o in options],
        "ffmpeg": ["ffmpeg", "-hide_banner", "-loglevel", "error", "-y", "-i", source, "-vf", f"fps={rate}",
                   "-c:v", "rawvideo", "-pix_fmt", "yuyv422", "-vtag", "YUY2", target],
        "gstreamer": ["gst-launch-1.0", "-q", "filesrc", f"location={source}", "!", "avidemux", "!", "videorate",
                      "!", f"video/x-raw,framerate={rate if '/' in rate else rate + '/1'}", "!", "avimux", "!", "filesink", f"location={target}"],
    }


def floor(source, target, size, cpus):
    """The I/O floor: reading the input, then writing size bytes into target; wall and CPU seconds
    of the two together, and the wall seconds of the write alone."""
    read, read_cpu = run(["cat", source], cpus)
    write, write_cpu = run(["dd", "if=/dev/zero", f"of={target}", "bs=4M", f"count={size}", "iflag=count_bytes",
                            "status=none"], cpus)
    remove(target)
    return read + write, read_cpu + write_cpu, write


def measure(zmfrc, directory, source, row, runs, cpus=None, existing=False, disk=False):
    """Median wall and CPU seconds of each program and of the floor, as {name: (wall, cpu)}."""
    _, _, rate, options = row
    targets = {name: os.path.join(directory, f"{name}.avi") for name in PROGRAMS}
    floor_target = os.path.join(directory, "floor.bin")
    run_of = {name: command for name, command in
              ((n, commands(zmfrc, source, targets[n], rate, options)[n]) for n in PROGRAMS)}
    run(run_of["zmfrc"], cpus)  # untimed: the output's size, and the page cache warm
    size = os.path.getsize(targets["zmfrc"])
    if existing:
        for name in PROGRAMS[1:]:
            run(run_of[name], cpus)
    else:
        remove(targets["zmfrc"])
    times = {name: [] for name in PROGRAMS + ("floor",)}
    for n in range(runs):
        order = list(PROGRAMS + ("floor",))
        order = order[n % len(order):] + order[:n % len(order)]
        for name in order:
            subprocess.run(["cat", source], check=True, stdout=subprocess.DEVNULL)
            if disk:
                subprocess.run(["sync"], check=True)  # no run pays for another's writeback
            if name == "floor":
                times[name].append(floor(source, floor_target, size, cpus))
            else:
                times[name].append(run(run_of[name], cpus))
                if not existing:
                    remove(targets[name])
    remove(*targets.values())
    medians = {name: (statistics.median(v[0] for v in values), statistics.median(v[1] for v in values))
               for name, values in times.items()}
    medians["write"] = (statistics.median(v[2] for v in times["floor"]), None)
    return medians


def verdict(label, ratio, target):
    holds = ratio <= target
    print(f"{label:62s} {ratio:5.2f} (target <= {target:.2f}) {'holds' if holds else 'MISSES'}")
    return holds


def seconds_row(name, t):
    return (f"| {name} | {t['zmfrc'][0]:.2f} / {t['zmfrc'][1]:.2f} | {t['ffmpeg'][0]:.2f} / {t['ffmpeg'][1]:.2f} | "
            f"{t['gstreamer'][0]:.2f} / {t['gstreamer'][1]:.2f} | {t['floor'][0]:.2f} |")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("zmfrc")
    parser.add_argument("workdir", help="on the disk measured; the inputs are made here")
    parser.add_argument("--tmpfs", default="/dev/shm")
    parser.add_argument("--frames", type=int, default=300)
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--markdown", action="store_true", help="also print the tables of seconds")
    args = parser.parse_args()
    os.makedirs(args.workdir, exist_ok=True)
    memory = os.path.join(args.tmpfs, f"zmfrc-bench-{os.getpid()}")
    os.makedirs(memory)
    ok = True
    tables = {"tmpfs": [], "disk": []}
    try:
        sources = {}
        for _, input_rate, _, _ in ROWS:
            name = f"in_{input_rate.replace('/', '_')}_{args.frames}.avi"
            sources[input_rate] = os.path.join(memory, name)
            make_input(os.path.join(args.workdir, name), input_rate, args.frames)
            if not os.path.exists(sources[input_rate]):
                subprocess.run(["cp", os.path.join(args.workdir, name), sources[input_rate]], check=True)
        for cpu_name, cpus in CPU_SETS:
            for row in ROWS:
                t = measure(args.zmfrc, memory, sources[row[1]], row, args.runs, cpus)
                label = f"tmpfs {cpu_name}, {row[0]}:"
                faster = min(t["ffmpeg"][0], t["gstreamer"][0])
                ok &= verdict(f"{label} wall zmfrc / faster peer", t["zmfrc"][0] / faster, WALL_TARGET)
                if WALL_TARGET * faster < t["write"][0]:
                    print(f"{'':62s} ({WALL_TARGET:.2f} x the faster peer = {WALL_TARGET * faster:.2f} s is less "
                          f"than dd writing the output alone, {t['write'][0]:.2f} s)")
                ok &= verdict(f"{label} wall zmfrc / I/O floor", t["zmfrc"][0] / t["floor"][0], FLOOR_TARGET)
                ok &= verdict(f"{label} CPU zmfrc / GStreamer", t["zmfrc"][1] / t["gstreamer"][1], CPU_TARGET)
                tables["tmpfs"].append(seconds_row(f"{row[0]}, {cpu_name}", t))
        for existing in (False, True):
            into = "an existing file" if existing else "a new file"
            for row in DISK_ROWS:
                disk = os.path.join(args.workdir, "disk")
                os.makedirs(disk, exist_ok=True)
                source = os.path.join(args.workdir, f"in_{row[1].replace('/', '_')}_{args.frames}.avi")
                t = measure(args.zmfrc, disk, source, row, args.runs, existing=existing, disk=True)
                faster = min(t["ffmpeg"][0], t["gstreamer"][0])
                ok &= verdict(f"disk into {into}, {row[0]}: wall zmfrc / faster peer", t["zmfrc"][0] / faster,
                              DISK_TARGET)
                tables["disk"].append(seconds_row(f"{row[0]}, into {into}", t))
    finally:
        subprocess.run(["rm", "-rf", memory], check=True)
    if args.markdown:
        for where, rows in tables.items():
            print(f"\n{where}: seconds, wall / CPU (user + system); the floor's wall")
            print("| conversion | zmfrc | FFmpeg | GStreamer | I/O floor |")
            print("|---|---|---|---|---|")
            print("\n".join(rows))
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())
