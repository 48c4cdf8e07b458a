#!/usr/bin/python3
"""Times whole commands, taking turns, and gives each one's minimum and
median wall time and their ratio to the first command's.

    alternate_runs.py [--runs N] [--warmup N] -- CMD1 -- CMD2 [-- CMD3 ...]

Each CMD is a shell command. The machine may be shared: runs alternate so
that a burst of load falls on every command alike, and the minimum is the
figure least touched by it.
"""
import argparse
import statistics
import subprocess
import sys
import time


def time_once(command: str) -> float:
    start = time.perf_counter()
    subprocess.run(command, shell=True, stdout=subprocess.DEVNULL, check=False)
    return time.perf_counter() - start


def main() -> int:
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--runs", type=int, default=7)
    parser.add_argument("--warmup", type=int, default=1)
    parser.add_argument("commands", nargs="+")
    args = parser.parse_args()
    commands = [c for c in " ".join(args.commands).split(" -- ") if c.strip()]
    if len(commands) < 2:
        parser.error("give at least two commands, separated by --")
    for _ in range(args.warmup):
        for command in commands:
            time_once(command)
    times = [[] for _ in commands]
    for _ in range(args.runs):
        for i, command in enumerate(commands):
            times[i].append(time_once(command))
    base_min, base_median = min(times[0]), statistics.median(times[0])
    for command, runs in zip(commands, times):
        low, mid = min(runs), statistics.median(runs)
        print(f"{low * 1000:8.1f} ms min {mid * 1000:8.1f} ms median"
              f"  x{low / base_min:.2f} min x{mid / base_median:.2f} median  {command}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
