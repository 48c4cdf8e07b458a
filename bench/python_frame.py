#!/usr/bin/python3
"""fleetscan.frame() against `fleetscan scan --json` read by
pandas.read_json(lines=True): the same matches as a DataFrame, taking
turns, with the minimum and median of each and their ratio.

    python_frame.py [--runs N] [--records N] [--fleetscan PATH]

Makes a demo data file whose every record matches "-" (its number field),
so that --records gives the matches. Set PYTHONPATH and
FLEETSCAN_SEARCHKIT_LIBRARY as the tests do.
"""
import argparse
import io
import os
import pathlib
import statistics
import subprocess
import sys
import tempfile
import time

import pandas

import fleetscan


def main() -> int:
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--runs", type=int, default=7)
    parser.add_argument("--records", type=int, default=1_000_000)
    parser.add_argument("--fleetscan", default=os.environ.get("FLEETSCAN_COMMAND", "fleetscan"))
    args = parser.parse_args()
    with tempfile.TemporaryDirectory() as folder:
        path = pathlib.Path(folder) / "DEMOFILE.DAT"
        subprocess.run([args.fleetscan, "create", path, "--records", str(args.records), "--last", "x",
                        "--quiet"], check=True)

        def by_json() -> int:
            listed = subprocess.run([args.fleetscan, "scan", path, "-", "--json"], capture_output=True,
                                    check=True)
            return len(pandas.read_json(io.BytesIO(listed.stdout), lines=True))

        def by_frame() -> int:
            return len(fleetscan.frame(path, "-"))

        times = {"json": [], "frame": []}
        for run in range(args.runs + 1):  # the first of each warms the caches
            for name, build in [("json", by_json), ("frame", by_frame)]:
                start = time.perf_counter()
                rows = build()
                if run:
                    times[name].append(time.perf_counter() - start)
                if rows != args.records:
                    print(f"{name}: {rows} rows, not {args.records}")
                    return 1
    for name, runs in times.items():
        print(f"{name:6} min {min(runs) * 1000:8.1f} ms  median {statistics.median(runs) * 1000:8.1f} ms")
    print(f"frame() is x{min(times['json']) / min(times['frame']):.2f} faster (min), "
          f"x{statistics.median(times['json']) / statistics.median(times['frame']):.2f} (median), "
          f"{args.records} matches, {args.runs} runs")
    return 0


if __name__ == "__main__":
    sys.exit(main())
