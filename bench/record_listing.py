#!/usr/bin/python3
"""What a listing of records costs over a listing of their numbers, in one
run: the command line's --show and --json, the read and stat calls they
make, the Python module's records(), and a slow pipe's first match.

    record_listing.py [--build DIR] [--runs N] [--records N] [--folder DIR]

DIR is the build folder (default build): its bin/fleetscan, its shared kit
and the source's python/ are used. Files are made with fleetscan create in
FOLDER (default a temporary folder), every record of them matching "e".
Runs alternate, so that a burst of load on a shared machine falls on every
measure alike; each ratio is given at the minimum and at the median. Needs
strace for the count of calls.
"""
import argparse
import os
import pathlib
import re
import statistics
import subprocess
import sys
import tempfile
import threading
import time

SOURCE = pathlib.Path(__file__).resolve().parent.parent


def timed(command: list[str], **options) -> float:
    start = time.perf_counter()
    subprocess.run(command, stdout=subprocess.DEVNULL, check=True, **options)
    return time.perf_counter() - start


def report(name: str, runs: list[float], base: list[float], target: str) -> None:
    print(f"  {name:<52} x{min(runs) / min(base):5.2f} min  x{statistics.median(runs) / statistics.median(base):5.2f}"
          f" median  ({min(runs) * 1000:.0f} / {statistics.median(runs) * 1000:.0f} ms; target {target})")


def make_file(fleetscan: str, path: pathlib.Path, records: int) -> pathlib.Path:
    if not path.exists():
        subprocess.run([fleetscan, "create", str(path), "--records", str(records), "--last", "LAST",
                        "--seed", "7", "--quiet"], check=True)
    return path


def listing(fleetscan: str, path: pathlib.Path, runs: int) -> None:
    matches = subprocess.run([fleetscan, "scan", str(path), "e", "--count"], capture_output=True, text=True,
                             check=True).stdout.strip()
    print(f"\nscan FILE e over {int(matches):,} matches, output to /dev/null, {runs} alternating runs")
    commands = {"numbers": [], "--show": [], "--json": []}
    for _ in range(runs + 1):  # the first round warms the page cache
        for option, times in commands.items():
            times.append(timed([fleetscan, "scan", str(path), "e", *([] if option == "numbers" else [option])]))
    base = commands["numbers"][1:]
    print(f"  numbers alone: {min(base) * 1000:.0f} ms min, {statistics.median(base) * 1000:.0f} ms median")
    for option in ("--show", "--json"):
        report(f"scan FILE e {option} over scan FILE e", commands[option][1:], base, "<= 4")


def calls(fleetscan: str, path: pathlib.Path) -> None:
    print("\nread and stat calls of scan FILE e --json over 100,000 matches (strace -c -f)")
    counted = subprocess.run(["strace", "-f", "-c", "-e", "trace=read,pread64,readv,preadv,fstat,newfstatat,"
                              "stat,lstat,statx", fleetscan, "scan", str(path), "e", "--json"],
                             stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True, check=True).stderr
    total = 0
    for line in counted.splitlines():
        fields = line.split()
        if len(fields) >= 5 and re.fullmatch(r"[\d.]+", fields[0]) and fields[-1] != "total":
            print(f"  {fields[-1]:<12} {fields[3]:>8}")
            total += int(fields[3])
    print(f"  {'all':<12} {total:>8}   (target <= 5,000)")


PYTHON_CHILD = """
import sys, time, fleetscan
path, which = sys.argv[1], sys.argv[2]
with fleetscan.scan(path, "e") as scan:
    start = time.perf_counter()
    if which == "numbers":
        for _ in scan:
            pass
    else:
        for _ in scan.records():
            pass
    print(time.perf_counter() - start)
"""


def python_records(build: pathlib.Path, path: pathlib.Path, runs: int) -> None:
    print(f"\nPython: iterating 1,000,000 matches, records() over the numbers alone, {runs} alternating runs")
    environment = dict(os.environ, PYTHONPATH=str(SOURCE / "python"),
                       FLEETSCAN_SEARCHKIT_LIBRARY=str(build / "searchkit" / "libfleetscan-searchkit.so.1"))
    times = {"numbers": [], "records": []}
    for _ in range(runs):
        for which, runs_of in times.items():
            out = subprocess.run(["/usr/bin/python3", "-c", PYTHON_CHILD, str(path), which], env=environment,
                                 capture_output=True, text=True, check=True).stdout
            runs_of.append(float(out))
    print(f"  numbers alone: {min(times['numbers']) * 1000:.0f} ms min")
    report("records() over iterating the numbers", times["records"], times["numbers"], "<= 5")


def slow_pipe(fleetscan: str, path: pathlib.Path, runs: int) -> None:
    print("\nA pipe: its first 40,000 bytes, then the rest 3 s later; scan - e --limit 1 until it ends")
    data = path.read_bytes()
    ended = []
    for _ in range(runs):
        child = subprocess.Popen([fleetscan, "scan", "-", "e", "--limit", "1"], stdin=subprocess.PIPE,
                                 stdout=subprocess.DEVNULL)
        start = time.perf_counter()
        child.stdin.write(data[:40000])
        child.stdin.flush()

        def rest(pipe=child.stdin):
            time.sleep(3)
            try:
                pipe.write(data[40000:])
                pipe.close()
            except (BrokenPipeError, ValueError):
                pass

        late = threading.Thread(target=rest)
        late.start()
        child.wait()
        ended.append(time.perf_counter() - start)
        late.join()
    print(f"  ended after {min(ended) * 1000:.0f} ms min, {statistics.median(ended) * 1000:.0f} ms median"
          f"  (target: within 1,000 ms)")


def main() -> int:
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build", type=pathlib.Path, default=SOURCE / "build")
    parser.add_argument("--runs", type=int, default=7)
    parser.add_argument("--records", type=int, default=10_000_000)
    parser.add_argument("--folder", type=pathlib.Path)
    args = parser.parse_args()
    fleetscan = str(args.build / "bin" / "fleetscan")
    with tempfile.TemporaryDirectory(prefix="record-listing-") as temporary:
        folder = args.folder or pathlib.Path(temporary)
        large = make_file(fleetscan, folder / f"listing-{args.records}.dat", args.records)
        listing(fleetscan, large, args.runs)
        calls(fleetscan, make_file(fleetscan, folder / "listing-100000.dat", 100_000))
        python_records(args.build, make_file(fleetscan, folder / "listing-1000000.dat", 1_000_000), args.runs)
        slow_pipe(fleetscan, make_file(fleetscan, folder / "listing-20000.dat", 20_000), min(args.runs, 3))
    return 0


if __name__ == "__main__":
    sys.exit(main())
