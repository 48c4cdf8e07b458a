"""A child for the Ctrl-C test: counts the matches of an absent string in
FILE and reports how the count ended.

    interrupted_scan.py FILE

Prints "scanning" once the scan runs on its thread, then on
KeyboardInterrupt "interrupted MONOTONIC_TIME CLOSED", or "ended".
"""
import sys
import threading
import time

import fleetscan


def say_when_scanning() -> None:
    while not any(t.name == "fleetscan" for t in threading.enumerate()):
        time.sleep(0.001)
    print("scanning", flush=True)


matches = fleetscan.scan(sys.argv[1], "absent string")
threading.Thread(target=say_when_scanning, daemon=True).start()
try:
    matches.count()
except KeyboardInterrupt:
    print("interrupted", time.monotonic(), matches.closed, flush=True)
    sys.exit(0)
print("ended", flush=True)
