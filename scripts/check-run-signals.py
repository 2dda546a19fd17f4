#!/usr/bin/env python3
"""Ends scripts/run.sh as a desktop user does, from an interactive bash in a pseudo-terminal, with
the application in a window of a virtual X server, and checks that what the script started (the
application and the fake server) goes with it and nothing is left in the temporary folder:

- the terminal closing (a hang-up from the kernel, then another from the shell passing it on to
  its job) ends the application through its quit path, every time;
- Ctrl+Z stops everything the script started, `fg` resumes it all, and Ctrl+C then ends it
  through its quit path; the shell sees the script end by SIGINT;
- Ctrl+C twice ends it all by SIGINT;
- SIGKILL to the script leaves nothing running;
- SIGTERM to the script, as a process manager sends it, ends the application through its quit
  path, and the shell sees the script end by SIGTERM.

The application says on its standard error that its quit path ran ("quit on SIGHUP"); the script's
standard error goes to a file for that, the rest of it stays on the terminal.
    scripts/check-run-signals.py BUILD_DIR
"""
import os
import pty
import select
import shutil
import signal
import subprocess
import sys
import tempfile
import threading
import time

SOURCE_DIR = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
# Generous bounds, for a busy machine: each is only reached when the check fails.
START_SECONDS = 180  # the script (a build with nothing to do) and the application's start
END_SECONDS = 60
HANG_UPS = 3


class Failure(Exception):
    pass


def within(seconds, condition):
    """Polls the condition until it holds, for at most `seconds`."""
    deadline = time.monotonic() + seconds
    while not condition():
        if time.monotonic() > deadline:
            return False
        time.sleep(0.05)
    return True


def stat_of(pid):
    """(state letter, parent pid, program name) of the process, or None once it is gone."""
    try:
        with open(f"/proc/{pid}/stat") as f:
            text = f.read()
    except OSError:
        return None
    name = text[text.index("(") + 1:text.rindex(")")]
    fields = text[text.rindex(")") + 2:].split()
    return fields[0], int(fields[1]), name


def ended(pid):
    stat = stat_of(pid)
    return stat is None or stat[0] in "ZX"


def stopped(pid):
    stat = stat_of(pid)
    return stat is not None and stat[0] == "T"


def descendants(root):
    children = {}
    for entry in os.listdir("/proc"):
        if entry.isdigit():
            stat = stat_of(int(entry))
            if stat:
                children.setdefault(stat[1], []).append((int(entry), stat[2]))
    found, todo = {}, [root]
    while todo:
        for pid, name in children.get(todo.pop(), []):
            found[pid] = name
            todo.append(pid)
    return found


def catches_quit_signals(pid):
    """Whether the process has its handlers for SIGTERM, SIGHUP and SIGINT, all of them."""
    try:
        with open(f"/proc/{pid}/status") as f:
            for line in f:
                if line.startswith("SigCgt:"):
                    caught = int(line.split()[1], 16)
                    return all((caught >> (s - 1)) & 1 for s in (signal.SIGTERM, signal.SIGHUP, signal.SIGINT))
    except OSError:
        pass
    return False


class Terminal:
    """An interactive bash in a pseudo-terminal, as a terminal emulator runs it."""

    def __init__(self, env):
        self.pid, self.fd = pty.fork()
        if self.pid == 0:
            os.chdir(SOURCE_DIR)
            os.execvpe("bash", ["bash", "--norc", "--noprofile", "-i"], env)
        self.output = bytearray()
        self.lock = threading.Lock()
        self.closing = threading.Event()
        self.reader = threading.Thread(target=self._read, daemon=True)
        self.reader.start()

    def _read(self):
        # Reads all the terminal shows, so that nothing writing to it ever waits for room.
        while not self.closing.is_set():
            ready, _, _ = select.select([self.fd], [], [], 0.05)
            if not ready:
                continue
            try:
                data = os.read(self.fd, 4096)
            except OSError:
                return
            if not data:
                return
            with self.lock:
                self.output += data

    def shows(self, text):
        with self.lock:
            return text.encode() in self.output

    def last_lines(self, count=10):
        with self.lock:
            return "\n".join(self.output.decode(errors="replace").splitlines()[-count:])

    def type(self, keys):
        os.write(self.fd, keys.encode())

    def hang_up(self):
        """Closes the terminal: the last hold on its master side goes, and the kernel hangs up."""
        self.closing.set()
        self.reader.join()
        if self.fd >= 0:
            os.close(self.fd)
            self.fd = -1
        self.reap_shell()

    def reap_shell(self):
        if self.pid:
            os.waitpid(self.pid, 0)
            self.pid = 0

    def job(self):
        """The terminal's foreground process group: the job the shell runs now."""
        return os.tcgetpgrp(self.fd)


class Check:
    def __init__(self, build_dir, work, display):
        self.build_dir, self.work, self.display = build_dir, work, display
        self.runs = 0
        self.failures = []
        self.terminal = None
        self.started = {}  # what the script started, pid to program name

    def start(self, name):
        """An interactive shell in a new terminal runs the script; returns once the application
        handles the quit signals (it does from the start of its main, so a signal may come while
        it starts up, which it handles alike) and the fake server runs."""
        self.runs += 1
        run = os.path.join(self.work, f"{self.runs}-{name}")
        self.tmp = os.path.join(run, "tmp")
        self.log = os.path.join(run, "stderr")
        os.makedirs(os.path.join(run, "sandbox"))
        os.makedirs(self.tmp)
        os.mkdir(os.path.join(run, "runtime"), 0o700)
        env = {k: v for k, v in os.environ.items()
               if k not in ("QT_QPA_PLATFORM", "WAYLAND_DISPLAY", "APP_API_BASE_URL")}
        env.update(DISPLAY=self.display, APP_BUILD_DIR=self.build_dir,
                   APP_SANDBOX_ROOT=os.path.join(run, "sandbox"),
                   XDG_RUNTIME_DIR=os.path.join(run, "runtime"), TMPDIR=self.tmp,
                   PS1="$ ", HISTFILE="/dev/null", TERM="dumb")
        self.terminal = Terminal(env)
        self.terminal.type(f"scripts/run.sh 2>'{self.log}'\n")

        def application_ready():
            self.started = descendants(self.terminal.pid)
            return any(name == "reward-app" and catches_quit_signals(pid) for pid, name in self.started.items()) \
                and "fakeserver" in self.started.values()
        if not within(START_SECONDS, application_ready):
            raise Failure(f"{name}: the application did not start:\n{self.read_log()}")
        self.started = descendants(self.terminal.pid)

    def read_log(self):
        try:
            with open(self.log, errors="replace") as f:
                return f.read()
        except OSError:
            return ""

    def expect_all_ended(self, name):
        if not within(END_SECONDS, lambda: all(ended(pid) for pid in self.started)):
            left = {pid: (n, stat_of(pid)) for pid, n in self.started.items() if not ended(pid)}
            raise Failure(f"{name}: still running: {left}; the script's standard error:\n{self.read_log()}")

    def expect_quit_path(self, name, signame=""):
        """The application ended through its quit path (on that signal)."""
        if f"quit on {signame}" not in self.read_log():
            raise Failure(f"{name}: the application did not end through its quit path{' on ' + signame if signame else ''}; "
                          f"its standard error:\n{self.read_log()}")

    def expect_shell_status(self, name, status):
        self.terminal.type('echo "status=$?"\n')
        if not within(END_SECONDS, lambda: self.terminal.shows(f"status={status}")):
            raise Failure(f"{name}: the shell did not see the script end with {status}; the terminal's "
                          f"last lines:\n{self.terminal.last_lines()}")

    def finish(self, name):
        """Whatever the case left goes; the temporary folder must be empty."""
        for pid in self.started:
            if not ended(pid):
                try:
                    os.kill(pid, signal.SIGKILL)
                except ProcessLookupError:
                    pass
        if self.terminal:
            self.terminal.hang_up()
            self.terminal = None
        left = os.listdir(self.tmp)
        if left:
            raise Failure(f"{name}: left in the temporary folder: {left}")

    def case(self, name, body):
        for step in (lambda: (self.start(name), body(name)), lambda: self.finish(name)):
            try:
                step()
            except Failure as failure:
                self.failures.append(str(failure))
                print(f"check-run-signals: {failure}", file=sys.stderr)

    # ----- the cases -----

    def terminal_closes(self, name):
        self.terminal.hang_up()
        self.terminal = None
        self.expect_all_ended(name)
        self.expect_quit_path(name)

    def stopped_and_resumed(self, name):
        self.terminal.type("\x1a")  # Ctrl+Z
        if not within(END_SECONDS, lambda: all(stopped(pid) for pid in self.started)):
            running = {pid: n for pid, n in self.started.items() if not stopped(pid)}
            raise Failure(f"{name}: Ctrl+Z left running: {running}")
        self.terminal.type("fg\n")
        if not within(END_SECONDS, lambda: not any(stopped(pid) for pid in self.started)):
            raise Failure(f"{name}: fg left stopped: {[p for p in self.started if stopped(p)]}")
        self.terminal.type("\x03")  # Ctrl+C
        self.expect_all_ended(name)
        self.expect_quit_path(name, "SIGINT")
        self.expect_shell_status(name, 128 + signal.SIGINT)

    def interrupted_twice(self, name):
        self.terminal.type("\x03\x03")
        self.expect_all_ended(name)
        self.expect_shell_status(name, 128 + signal.SIGINT)

    def script_killed(self, name):
        os.kill(self.terminal.job(), signal.SIGKILL)
        self.expect_all_ended(name)

    def script_terminated(self, name):
        os.kill(self.terminal.job(), signal.SIGTERM)
        self.expect_all_ended(name)
        self.expect_quit_path(name, "SIGTERM")
        self.expect_shell_status(name, 128 + signal.SIGTERM)


def main():
    if len(sys.argv) != 2:
        print("usage: scripts/check-run-signals.py BUILD_DIR", file=sys.stderr)
        return 2
    build_dir = os.path.abspath(sys.argv[1])
    if not shutil.which("Xvfb") or not shutil.which("setpriv"):
        print("check-run-signals: Xvfb or setpriv is not installed", file=sys.stderr)
        return 77
    work = tempfile.mkdtemp()
    xvfb = None
    try:
        read_end, write_end = os.pipe()
        xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(write_end), "-screen", "0", "640x800x24",
                                 "-nolisten", "tcp"], pass_fds=[write_end], stderr=subprocess.DEVNULL)
        os.close(write_end)
        with os.fdopen(read_end) as f:
            number = f.readline().strip()
        if not number:
            print("check-run-signals: the virtual display did not start", file=sys.stderr)
            return 1
        check = Check(build_dir, work, f":{number}")
        for _ in range(HANG_UPS):
            check.case("the terminal closes", check.terminal_closes)
        check.case("Ctrl+Z, fg, Ctrl+C", check.stopped_and_resumed)
        check.case("Ctrl+C twice", check.interrupted_twice)
        check.case("SIGKILL to the script", check.script_killed)
        check.case("SIGTERM to the script", check.script_terminated)
        if check.failures:
            return 1
        print("check-run-signals: what run.sh started ends with it and leaves nothing behind, through "
              "the application's quit path on a closed terminal, Ctrl+C and SIGTERM; Ctrl+Z stops it all "
              "and fg resumes it")
        return 0
    finally:
        if xvfb:
            xvfb.terminate()
            xvfb.wait()
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
