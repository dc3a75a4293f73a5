"""A download cut short by ending the installer as the task manager ends a
program, then the installer started again and "立即安装" pressed, as a user
would under the harness's display. The first run fetches the large stand-in
setup program at a slow pace; it is ended once its saved progress covers a
few MiB.

    resume_e2e.py same       the gateway names the same package again: the
                             second run asks only for the bytes not on disk
    resume_e2e.py another    the gateway names another package: everything
                             starts over

The oracles are the cloud's request log (where each ranged GET began), the
package file, the stand-in setup program's log and the collector's events.
"""

import hashlib
import json
import os
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

# flow puts the shared tools on the path.
from flow import clean_machine, event_names, in_order, installer_name, shot, stand_in_runs, wait_exit  # noqa: E402
from flow import installer_window, start_installer, wait_until, wine  # noqa: E402
from collector import Collector  # noqa: E402
from e2e import HOST, PORT, check, cloud, events, unix_path  # noqa: E402
from pages import BEGIN_INSTALL, FINISHED_START, PAGE_WIDTH  # noqa: E402

PACKAGE_FOLDER = "C:\\ProgramData\\DraymontPkg"
PACKAGE = PACKAGE_FOLDER + "\\tarvel_setup.exe"
STATE = PACKAGE_FOLDER + "\\download.state"
# Bytes a second per connection: the first run's two halves would take about
# nine seconds.
SLOW_RATE = 1 << 20
# The installer saves its progress after every 4 MiB; the run is ended once
# the saved state covers at least this much.
SAVED_BEFORE_KILL = 5 << 20
TASKKILL_SECONDS = 20


def package_gets():
    return [e for e in json.loads(cloud("log"))
            if e.get("role") == "cdn" and e.get("method") == "GET" and e.get("path", "").startswith("/pkg/")]


def read_state():
    """The saved state as {"md5", "size", "url", "segments": [(first, next, last)]}; None when there is none."""
    try:
        with open(unix_path(STATE), encoding="ascii") as f:
            lines = f.read().split("\n")
    except (OSError, UnicodeDecodeError):
        return None
    state = {"segments": []}
    for line in lines:
        key, _, value = line.partition(" ")
        if key in ("md5", "url"):
            state[key] = value
        elif key == "size":
            state[key] = int(value)
        elif key == "segment":
            state["segments"].append(tuple(int(n) for n in value.split(" ")))
    return state if lines[-2:] == ["end", ""] else None


def saved_bytes_of(state):
    return sum(n - first for first, n, _ in state["segments"]) if state else 0


def remove_earlier_packages():
    for windows_path in (PACKAGE, STATE):
        path = unix_path(windows_path)
        if os.path.exists(path):
            os.remove(path)


def cut_short(case):
    """The first run, ended mid-download; the state it left."""
    clean_machine()
    remove_earlier_packages()
    cloud("reset")
    cloud("set?product=large&tolmar=0&rate=%d" % SLOW_RATE)
    served = cloud("package")
    with Collector(HOST, PORT) as collector:
        process = start_installer()
        window = installer_window(width=PAGE_WIDTH)
        time.sleep(0.5)
        window.click_rect(BEGIN_INSTALL)
        wait_until(lambda: saved_bytes_of(read_state()) >= SAVED_BEFORE_KILL, 60, "the saved progress to reach 5 MiB")
        shot(window, "resume-" + case, "1-cut-short")
        check(wine("taskkill", "/F", "/IM", installer_name()) == 0, "taskkill failed")
        process.wait(timeout=TASKKILL_SECONDS)
        records = collector.records()
    check(not events(records, "pSoftDownloadResult"), "the first run ended its download before it was cut short")
    state = read_state()
    check(state is not None, "no state was left behind")
    check(state["md5"] == hashlib.md5(served).hexdigest() and state["size"] == len(served),
          "the state names another package: %r" % state)
    print("first run: ended with %d of %d bytes saved: %r" % (saved_bytes_of(state), len(served), state["segments"]))
    return state


def install_again():
    """The second run from the first page to the finished page; its events."""
    with Collector(HOST, PORT) as collector:
        process = start_installer()
        window = installer_window(width=PAGE_WIDTH)
        time.sleep(0.5)
        window.click_rect(BEGIN_INSTALL)
        wait_until(lambda: events(collector.records(), "pSoftInstallResult"), 90, "the installation to succeed")
        time.sleep(0.5)
        window.click_rect(FINISHED_START)
        wait_exit(process, 20)
        collector.wait_for(lambda r: events(r, "vSoftQuit"), 5)
        return collector.records()


def check_second_run(records, starts, served):
    names = event_names(records)
    check(in_order(names, ["vSoftDownloadStart", "pSoftDownloadResult", "vSoftInstallStart", "pSoftInstallResult"]),
          "events: %r" % names)
    check(names.count("vSoftDownloadStart") == 1, "events: %r" % names)
    results = events(records, "pSoftDownloadResult")
    check([r["soft_download_status"] for r in results] == ["下载成功"], "pSoftDownloadResult %r" % results)
    check(not events(records, "vSoftDownloadError"), "errors %r" % events(records, "vSoftDownloadError"))
    gets = sorted(int(g["range"][len("bytes="):].split("-")[0]) for g in package_gets()[starts:])
    with open(unix_path(PACKAGE), "rb") as f:
        check(f.read() == served, "the package differs from the served one")
    check(not os.path.exists(unix_path(STATE)), "the state outlived the verified package")
    setups = stand_in_runs("install")
    check(len(setups) == 1 and setups[0]["exit"] == 0, "setup runs: %r" % setups)
    return gets


def same():
    state = cut_short("same")
    before = len(package_gets())
    cloud("set?rate=0")
    served = cloud("package")
    records = install_again()
    gets = check_second_run(records, before, served)
    expected = [n for _, n, last in state["segments"] if n <= last]
    check(gets == expected, "the second run's GETs began at %r, the saved offsets are %r" % (gets, state["segments"]))
    print("same package: the second run began at %r and did not fetch %d bytes again" % (gets, saved_bytes_of(state)))


def another():
    cut_short("another")
    before = len(package_gets())
    cloud("set?product=ok&rate=0")
    served = cloud("package")
    records = install_again()
    gets = check_second_run(records, before, served)
    check(gets == [0, len(served) // 2], "another package: the GETs began at %r" % gets)
    print("another package: fetched from 0 and the half")


if __name__ == "__main__":
    cases = {"same": same, "another": another}
    if len(sys.argv) != 2 or sys.argv[1] not in cases:
        sys.exit("resume_e2e.py same | another")
    try:
        cases[sys.argv[1]]()
    finally:
        clean_machine()
        remove_earlier_packages()
