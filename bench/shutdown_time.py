#!/usr/bin/python3
"""How soon the program ends once asked to: Ctrl+Q on its frame (a close
request through the window system, as its close button makes) and SIGTERM,
each as a ratio against SIGKILL, the time the system alone takes to end and
reap the process, measured in the same run. The Ctrl+Q figure includes the
start-up of the tool that types the key, shown on its own in the last row.
Minimum and median of several runs; the machine may be busy.

  bench/shutdown_time.py build/bin/fleetscan-demo [--runs N]

Needs Xvfb and xdotool; runs the program on a display of its own, in a
scratch folder, with a window manager if openbox is installed.
"""
import argparse
import os
import shutil
import signal
import statistics
import subprocess
import tempfile
import time


def wait_for_frame(env):
    for _ in range(400):
        found = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "Fleetscan for Windows Demo"],
                               env=env, capture_output=True, text=True).stdout.split()
        if found:
            return found[-1]
        time.sleep(0.025)
    raise RuntimeError("the frame did not appear")


def one_run(program, env, how):
    folder = tempfile.mkdtemp(prefix="fleetscan-shutdown-")
    os.chmod(folder, 0o700)
    try:
        process = subprocess.Popen([program], env=dict(env, XDG_RUNTIME_DIR=folder), cwd=folder)
        frame = wait_for_frame(env)
        subprocess.run(["xdotool", "windowactivate", "--sync", frame], env=env, capture_output=True)
        time.sleep(0.3)  # settled: nothing of the start-up left to do
        began = time.monotonic()
        if how == "xdotool":
            # The tool alone, with a key that asks nothing: what of the
            # Ctrl+Q figure is the tool's own start-up.
            subprocess.run(["xdotool", "key", "--clearmodifiers", "shift"], env=env, check=True)
            elapsed = (time.monotonic() - began) * 1000
            process.kill()
            process.wait()
            return elapsed
        if how == "Ctrl+Q":
            # Timed from before the tool starts: an upper bound.
            subprocess.Popen(["xdotool", "key", "--clearmodifiers", "ctrl+q"], env=env)
        else:
            process.send_signal(signal.SIGTERM if how == "SIGTERM" else signal.SIGKILL)
        process.wait(timeout=20)
        return (time.monotonic() - began) * 1000
    finally:
        shutil.rmtree(folder, ignore_errors=True)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("program")
    parser.add_argument("--runs", type=int, default=7)
    arguments = parser.parse_args()
    program = os.path.abspath(arguments.program)  # started in a scratch folder
    display = ":%d" % (90 + os.getpid() % 100)
    server = subprocess.Popen(["Xvfb", display, "-screen", "0", "1280x1024x24", "-nolisten", "tcp"],
                              stderr=subprocess.DEVNULL)
    env = dict(os.environ, DISPLAY=display, QT_QPA_PLATFORM="xcb")
    time.sleep(1)
    manager = None
    if shutil.which("openbox"):
        manager = subprocess.Popen(["openbox"], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        time.sleep(0.5)
    try:
        figures = {}
        for how in ("SIGKILL", "SIGTERM", "Ctrl+Q", "xdotool"):
            figures[how] = [one_run(program, env, how) for _ in range(arguments.runs)]
    finally:
        if manager:
            manager.terminate()
        server.terminate()
    base = statistics.median(figures["SIGKILL"])
    for how, times in figures.items():
        print("%-8s min %6.1f ms  median %6.1f ms  (%.1fx the SIGKILL median)"
              % (how, min(times), statistics.median(times), statistics.median(times) / base))


if __name__ == "__main__":
    main()
