#!/usr/bin/env python3
"""Prints one line per copy target: the ratio of its bytes per second to memcpy's, same run."""
import json
import sys

TARGETS = {"block": 0.9, "flip": 0.75, "stride_mismatch": 0.75, "weave": 0.75}


def main(path):
    with open(path) as f:
        runs = json.load(f)["benchmarks"]
    rate = {r["name"].split("/min_time")[0]: r["bytes_per_second"] for r in runs}
    ok = True
    for name, value in sorted(rate.items()):
        kind, fmt = name.split("/")[:2]
        if kind not in TARGETS:
            continue
        ratio = value / rate[f"memcpy/{fmt}"]
        holds = ratio >= TARGETS[kind]
        ok &= holds
        print(f"{kind:16s} {fmt:16s} {ratio:5.2f} of memcpy (target {TARGETS[kind]:.2f}) "
              f"{'holds' if holds else 'MISSES'}")
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
