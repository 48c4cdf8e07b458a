"""A child for the Ctrl-C test: counts the matches of an absent string in
FILE (or, given "scanfile", seeks the first with SCANFILE) and reports how
the call ended.

    interrupted_scan.py FILE [scanfile]

Prints "scanning" once the scan runs, then on
KeyboardInterrupt "interrupted MONOTONIC_TIME CLOSED" (CLOSED "-" for
SCANFILE), or "ended".
"""
import sys
import threading
import time

import fleetscan


def say_when_scanning() -> None:
    # A scan has read past its header; SCANFILE's call has its thread.
    while (matches.bytes_read < 1000 if matches is not None
           else not any(t.name == "fleetscan" for t in threading.enumerate())):
        time.sleep(0.001)
    print("scanning", flush=True)


scanfile = sys.argv[2:] == ["scanfile"]
matches = None if scanfile else fleetscan.scan(sys.argv[1], "absent string")
threading.Thread(target=say_when_scanning, daemon=True).start()
try:
    if matches is None:
        fleetscan.scanfile(sys.argv[1], "absent string", "", "", "", "All", 0)
    else:
        matches.count()
except KeyboardInterrupt:
    print("interrupted", time.monotonic(), "-" if matches is None else matches.closed, flush=True)
    sys.exit(0)
print("ended", flush=True)
