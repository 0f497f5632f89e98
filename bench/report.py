#!/usr/bin/env python3
"""Prints one line per benchmark target with its ratio and whether it holds.

Arguments: the JSON of picture_copy_bench, then (optional) that of graph_bench, both run with
repetitions; the median of each benchmark is taken. Ratios are against rows of the same run.
"""
import json
import sys

COPY_TARGETS = {"block": 0.9, "flip": 0.75, "stride_mismatch": 0.75, "weave": 0.75}
PASSTHROUGH_TARGET = 0.8


def medians(path, key):
    with open(path) as f:
        runs = json.load(f)["benchmarks"]
    rows = [r for r in runs if r.get("aggregate_name", "median") == "median" and key in r]
    return {r["run_name"].split("/min_time")[0]: r[key] for r in rows}


def line(name, ratio, target, reference):
    holds = ratio >= target
    print(f"{name:38s} {ratio:5.2f} of {reference} (target {target:.2f}) {'holds' if holds else 'MISSES'}")
    return holds


def main(args):
    ok = True
    rate = medians(args[0], "bytes_per_second")
    for name in sorted(rate):
        kind, fmt = name.split("/")[:2]
        if kind in COPY_TARGETS:
            ok &= line(f"copy {kind} {fmt}", rate[name] / rate[f"memcpy/{fmt}"], COPY_TARGETS[kind], "memcpy")
    if len(args) > 1:
        samples = medians(args[1], "items_per_second")
        ok &= line("passthrough 3840x2160", samples["passthrough/3840x2160"] / samples["passthrough/16x16"],
                   PASSTHROUGH_TARGET, "16x16")
        for road in ("passthrough", "conversion"):
            per_second = samples[f"{road}/16x16"]
            name = f"overhead {road} 16x16"
            print(f"{name:38s} {per_second / 1000:7.1f}k samples/s "
                  f"({1e6 / per_second:.1f} us a sample, source to sink)")
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
