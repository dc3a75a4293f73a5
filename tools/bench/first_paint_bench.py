"""Time to the first painted page: the installer against one painted window,
started the same way under the same Wine, in one run.

    tools/bench/first_paint_bench.py [build root] [--runs N]

Contestants (each the median of --runs runs, interleaved):
  window_peak.exe   opens one window and paints it (its first WM_PAINT)
  installer         TarvelSetup_web.exe to its main window's first paint with
                    the skin drawn, the local cloud answering at once
                    (default scenario) and the collector receiving the events

The installer also writes how long each of its start-up steps took
(TARVEL_STARTUP_STEPS_FILE); the bench prints their medians, and the rest of
the time to the first paint as Wine's start of the process.

Start is the moment this script calls Popen on wine-run; the end is the time
the program itself writes at its first paint into the file named by
TARVEL_FIRST_PAINT_FILE (wall clock, the clock time.time() reads, which Wine
hands to GetSystemTimeAsFileTime). Nothing polls the screen or the program
while it starts: the script only waits for the file. The installer is then
ended the way its pages end it (quit_installer.exe posts the quit message),
and its prefix has no product installed, so it opens its first page.

Runs inside a loopback-only network namespace with its own display. Not part
of `make test`; `make bench` runs it.
"""

import argparse
import json
import os
import shutil
import statistics
import subprocess
import sys
import time

REPO = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
sys.path.insert(0, os.path.join(REPO, "tools", "cloud"))
sys.path.insert(0, os.path.join(REPO, "tools", "product"))

import installed  # noqa: E402
from isolation import reenter_isolated  # noqa: E402
from machine_load import MachineLoad  # noqa: E402
from loopback import read_env  # noqa: E402

TARGET = 1.5
INSTALLER_NAME = "TarvelSetup_web.exe"
WINE_OUT = "C:\\tarvel-bench"
PAINT_WAIT = 60
STEPS_NAME = "steps-installer.txt"
WINE_START_STEP = "Wine's start of the process (the rest)"
EXIT_WAIT = 60


class Bench:
    def __init__(self, build, runs):
        self.win = os.path.join(build, "win")
        self.env = read_env(os.path.join(self.win, "endpoints.env"))
        if self.env.get("TARVEL_ENDPOINTS") != "local":
            raise SystemExit("first_paint_bench: %s is not a local-profile build" % self.win)
        self.runs = runs
        self.wine_run = os.path.join(self.win, "wine-run")
        self.drive_c = os.path.join(self.win, "wineprefix", "drive_c")
        self.work = os.path.join(self.win, "bench")
        self.pidfile = os.path.join(self.work, "paint-cloud.pid")
        self.records = os.path.join(self.work, "paint-records.jsonl")
        self.window = os.path.join(self.win, "tests", "download", "window_peak.exe")
        self.quitter = os.path.join(self.win, "tests", "app", "quit_installer.exe")
        self.installer = os.path.join(self.work, INSTALLER_NAME)
        self.times = {"one painted window": [], "installer": []}
        self.steps = {}  # step name -> milliseconds of each installer run
        self.event_runs = []
        # No proxy from the environment may come between the installer and loopback.
        self.clean_env = {k: v for k, v in os.environ.items() if not k.lower().endswith("_proxy")}

    def wine_out_unix(self, name=""):
        return os.path.join(self.drive_c, WINE_OUT[3:], name)

    def prepare(self):
        for program in (self.window, self.quitter, os.path.join(self.win, "TarvelSetup.exe")):
            if not os.path.exists(program):
                raise SystemExit("first_paint_bench: %s is missing (make win builds it)" % program)
        os.makedirs(self.work, exist_ok=True)
        shutil.copy(os.path.join(self.win, "TarvelSetup.exe"), self.installer)
        os.makedirs(self.wine_out_unix(), exist_ok=True)
        if os.path.exists(self.records):
            os.remove(self.records)

    def start_servers(self):
        subprocess.run([self.wine_run, "--start-server"], check=True)
        installed.remove_installation(self.wine_run, self.drive_c)
        subprocess.run([sys.executable, os.path.join(REPO, "tools", "cloud", "cloud.py"), "start", "--pidfile",
                        self.pidfile, "--env", os.path.join(self.win, "endpoints.env"), "--collector",
                        self.records], check=True)

    def stop_servers(self):
        subprocess.run([sys.executable, os.path.join(REPO, "tools", "cloud", "cloud.py"), "stop", "--pidfile",
                        self.pidfile], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        subprocess.run([self.wine_run, "--stop-server"])

    def start(self, program, mark_name, extra_env=None):
        """(process, start time, unix path of its mark file)."""
        mark = self.wine_out_unix(mark_name)
        if os.path.exists(mark):
            os.remove(mark)
        env = dict(self.clean_env, TARVEL_FIRST_PAINT_FILE=WINE_OUT + "\\" + mark_name, **(extra_env or {}))
        start = time.time()
        process = subprocess.Popen([self.wine_run, program], stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                   stderr=subprocess.DEVNULL, env=env)
        return process, start, mark

    def wait_for_mark(self, process, mark, who):
        deadline = time.monotonic() + PAINT_WAIT
        while time.monotonic() < deadline:
            try:
                with open(mark) as f:
                    text = f.read()
                if text.endswith("\n"):
                    return int(text.split()[0]) / 1e6
            except FileNotFoundError:
                pass
            if process.poll() is not None and not os.path.exists(mark):
                raise SystemExit("first_paint_bench: %s ended (%d) without painting" % (who, process.returncode))
            time.sleep(0.005)
        process.kill()
        raise SystemExit("first_paint_bench: %s did not paint within %d s" % (who, PAINT_WAIT))

    def run_window(self):
        process, start, mark = self.start(self.window, "paint-window.txt")
        painted = self.wait_for_mark(process, mark, "window_peak.exe")
        if process.wait(timeout=EXIT_WAIT) != 0:
            raise SystemExit("first_paint_bench: window_peak.exe failed")
        self.times["one painted window"].append(painted - start)

    def run_installer(self):
        seen = self.record_count()
        steps = self.wine_out_unix(STEPS_NAME)
        if os.path.exists(steps):
            os.remove(steps)
        process, start, mark = self.start(self.installer, "paint-installer.txt",
                                          {"TARVEL_STARTUP_STEPS_FILE": WINE_OUT + "\\" + STEPS_NAME})
        painted = self.wait_for_mark(process, mark, "the installer")
        subprocess.run([self.wine_run, self.quitter, str(EXIT_WAIT * 1000)], stdin=subprocess.DEVNULL,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=EXIT_WAIT + 10)
        try:
            process.wait(timeout=EXIT_WAIT)
        except subprocess.TimeoutExpired:
            process.kill()
            raise SystemExit("first_paint_bench: the installer did not end after the quit message")
        self.times["installer"].append(painted - start)
        self.event_runs.append(self.events_since(seen))
        self.read_steps(steps, painted - start)

    def read_steps(self, path, total):
        """Adds one run's steps; what they leave of the total is Wine's start of the process."""
        try:
            with open(path) as f:
                lines = [line.split(" ", 1) for line in f.read().splitlines() if line.strip()]
        except FileNotFoundError:
            raise SystemExit("first_paint_bench: the installer wrote no start-up steps")
        run = [(name, float(ms)) for ms, name in lines]
        run.insert(0, (WINE_START_STEP, max(0.0, total * 1000 - sum(ms for _, ms in run))))
        for name, ms in run:
            self.steps.setdefault(name, []).append(ms)

    def record_lines(self):
        if not os.path.exists(self.records):
            return []
        with open(self.records, encoding="utf-8") as f:
            return [json.loads(line) for line in f if line.strip()]

    def record_count(self):
        return len(self.record_lines())

    def events_since(self, seen):
        """The event names of one run: the quit is reported last, so it is awaited."""
        deadline = time.monotonic() + 10
        while True:
            names = [r.get("event") for r in self.record_lines()[seen:] if r.get("record") == "event"]
            if "vSoftQuit" in names or time.monotonic() > deadline:
                return names
            time.sleep(0.1)

    def run(self):
        self.prepare()
        self.load = MachineLoad()
        self.load.settle()
        self.start_servers()
        try:
            for index in range(self.runs):
                # Interleaved, and each going first in turn, so that a change in
                # the machine's load or a warm cache favours neither.
                if index % 2 == 0:
                    self.run_window()
                    self.run_installer()
                else:
                    self.run_installer()
                    self.run_window()
            self.load.finish()
        finally:
            self.stop_servers()
            shutil.rmtree(self.wine_out_unix(), ignore_errors=True)
        self.report()

    def report(self):
        print("time from Popen on wine-run to the first painted page; median of %d interleaved runs" % self.runs)
        print(self.load.summary())
        for name, values in self.times.items():
            print("  %-20s median %6.3f s  (min %.3f, max %.3f)" % (name, statistics.median(values), min(values),
                                                                     max(values)))
        installer = statistics.median(self.times["installer"])
        window = statistics.median(self.times["one painted window"])
        print("  installer / one painted window: %s  target <= %.1f" % (self.load.ratio(installer / window), TARGET))
        print("the installer's start-up steps, milliseconds (median; min, max):")
        for name, values in self.steps.items():
            print("  %-45s %7.1f  (%.1f, %.1f)" % (name, statistics.median(values), min(values), max(values)))
        sequences = {tuple(names) for names in self.event_runs}
        print("events of each installer run%s: %s" % (
            "" if len(sequences) == 1 else " (runs differ: %d sequences)" % len(sequences),
            " ".join(self.event_runs[-1])))


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("build", nargs="?", default=os.path.join(REPO, "build"))
    parser.add_argument("--runs", type=int, default=11)
    args = parser.parse_args()
    reenter_isolated(args.build)
    Bench(os.path.abspath(args.build), args.runs).run()


if __name__ == "__main__":
    main()
