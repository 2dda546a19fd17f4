#!/usr/bin/env python3
"""Cold start of the program to its first frame with the home tab's data and pictures.

    scripts/cold_start.py [--runs N] [--build DIR]

Starts the fake API server on loopback with the sample data, then runs
`reward-app --first-frame` N times, each a whole new process whose sandbox is emptied before
it starts (no reply or picture comes from an earlier run; the font library's cache stays, as on
any machine that has run a program before) and prints the median and slowest wall time and
the peak resident memory.
"""
import argparse
import os
import re
import resource
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

ROOT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--runs", type=int, default=15)
    parser.add_argument("--build", default=os.path.join(ROOT, "build"))
    args = parser.parse_args()
    app = os.path.join(args.build, "app", "program", "reward-app")
    server_program = os.path.join(args.build, "tests", "support", "fakeserver", "fakeserver")
    fixtures = os.path.join(ROOT, "tests", "support", "fixtures")
    server = subprocess.Popen([server_program, "--port", "0", "--fixtures", fixtures], stdout=subprocess.PIPE, text=True)
    home = None
    try:
        api = None
        while api is None:
            line = server.stdout.readline()
            if not line:
                sys.exit("cold_start: the fake API server did not start")
            found = re.search(r"http://127\.0\.0\.1:\d+", line)
            api = found.group(0) if found else None
        times, peaks = [], []
        home = tempfile.mkdtemp(prefix="cold-start-")
        for _ in range(args.runs + 1):
            for name in os.listdir(home):
                if name != ".cache":
                    shutil.rmtree(os.path.join(home, name), ignore_errors=True)
            for name in os.listdir(os.path.join(home, ".cache")) if os.path.isdir(os.path.join(home, ".cache")) else []:
                if name != "fontconfig":
                    shutil.rmtree(os.path.join(home, ".cache", name), ignore_errors=True)
            env = {"HOME": home, "PATH": os.environ.get("PATH", "/usr/bin:/bin"), "QT_QPA_PLATFORM": "offscreen"}
            before = resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss
            start = time.monotonic()
            done = subprocess.run([app, "--api", api, "--first-frame", "--snapshot", os.path.join(home, "shots")],
                                  env=env, capture_output=True, text=True)
            times.append((time.monotonic() - start) * 1000)
            # ru_maxrss of the children is the largest of them so far: a new peak shows as a rise.
            peaks.append(max(before, resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss))
            if done.returncode != 0 or ".png" not in done.stdout:
                sys.exit("cold_start: no first frame:\n" + done.stderr)
        times, peaks = times[1:], peaks[1:]  # the first run fills the font cache
        print("runs %d  median %.0f ms  slowest %.0f ms  fastest %.0f ms  peak memory %.1f MB" %
              (len(times), statistics.median(times), max(times), min(times), max(peaks) / 1024))
    finally:
        server.terminate()
        server.wait()
        if home:
            shutil.rmtree(home, ignore_errors=True)


if __name__ == "__main__":
    main()
