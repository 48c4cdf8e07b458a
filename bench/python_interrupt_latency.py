#!/usr/bin/python3
"""How long a Python scan takes to stop after Ctrl-C: from the signal sent to
the moment the child has caught KeyboardInterrupt with its scan closed.

    python_interrupt_latency.py [--runs N] [--size BYTES]

Runs python/tests/interrupted_scan.py on a sparse demo data file (a hole
of zero bytes, read at the kit's full speed), sends SIGINT a moment into
the scan and prints the minimum, median and maximum. Set PYTHONPATH and
FLEETSCAN_SEARCHKIT_LIBRARY as the tests do.
"""
import argparse
import os
import pathlib
import signal
import statistics
import subprocess
import sys
import tempfile
import time

CHILD = pathlib.Path(__file__).resolve().parent.parent / "python" / "tests" / "interrupted_scan.py"


def main() -> int:
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--runs", type=int, default=9)
    parser.add_argument("--size", type=int, default=1 << 38)
    args = parser.parse_args()
    latencies = []
    with tempfile.TemporaryDirectory() as folder:
        path = pathlib.Path(folder) / "sparse.dat"
        path.write_bytes(b"H" * 19 + (32640).to_bytes(2, "little") + (20).to_bytes(2, "little") + b"HH")
        os.truncate(path, args.size)
        for _ in range(args.runs):
            child = subprocess.Popen([sys.executable, str(CHILD), str(path)], stdout=subprocess.PIPE, text=True)
            assert child.stdout.readline() == "scanning\n"
            time.sleep(0.3)  # well into the scan, on every thread
            sent = time.monotonic()
            child.send_signal(signal.SIGINT)
            words = child.stdout.readline().split()
            child.wait()
            if words[:1] != ["interrupted"] or words[2] != "True":
                print("the scan did not stop as it should:", words)
                return 1
            latencies.append(float(words[1]) - sent)
    print(f"Ctrl-C to a closed scan: min {min(latencies) * 1000:.1f} ms, "
          f"median {statistics.median(latencies) * 1000:.1f} ms, max {max(latencies) * 1000:.1f} ms "
          f"({args.runs} runs)")
    return 0


if __name__ == "__main__":
    sys.exit(main())
