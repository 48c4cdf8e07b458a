"""A child for the interrupt test: opens, counts and closes scans of FILE
while a timer raises KeyboardInterrupt at random moments in them, then
reports what that left.

    interrupt_storm.py FILE ROUNDS

Prints "FIRED CAUGHT LEFT": the interrupts raised, those that reached the
loop, and the descriptors still open once every dropped scan is closed.
"""
import os
import random
import signal
import sys
import time

import fleetscan

path, rounds = sys.argv[1], int(sys.argv[2])
fired = caught = 0


def interrupt(*_: object) -> None:
    global fired
    fired += 1
    raise KeyboardInterrupt


def descriptors() -> int:
    return len(os.listdir("/proc/self/fd"))


fleetscan.scan(path, "ab").close()  # the module's threads, started once
signal.signal(signal.SIGALRM, interrupt)
before = descriptors()
random.seed(25)
for round_ in range(rounds):
    try:
        signal.setitimer(signal.ITIMER_REAL, random.uniform(0, 0.0005))
        matches = fleetscan.scan(path, "ab")
        if round_ % 2:
            matches.count()
        matches.close()
        signal.setitimer(signal.ITIMER_REAL, 0)
    except KeyboardInterrupt:
        caught += 1
    matches = None
signal.setitimer(signal.ITIMER_REAL, 0)
deadline = time.monotonic() + 30  # dropped scans close on the module's thread
while descriptors() > before and time.monotonic() < deadline:
    time.sleep(0.01)
print(fired, caught, descriptors() - before, flush=True)
