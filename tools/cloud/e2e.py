"""What the end-to-end test scripts share: the build under test (from the
environment CTest sets: TARVEL_SOURCE_DIR, TARVEL_BINARY_DIR, TARVEL_WINE_RUN),
the local collector's address, paths inside the Wine prefix, the cloud's
control address and the events in collected records.
"""

import os
import subprocess
import sys
import time

from collector import read_endpoints
from loopback import cloud_control

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "product"))

from installed import prefix_path  # noqa: E402

SOURCE = os.environ["TARVEL_SOURCE_DIR"]
BINARY = os.environ["TARVEL_BINARY_DIR"]
WINE_RUN = os.environ["TARVEL_WINE_RUN"]


def prefix_of(wine_run):
    """The Wine prefix a wine-run script runs its programs in: the one it
    names, unless the test runs in the second world of the test run, whose
    copy of the prefix every wine-run then takes (tools/test/run-tests.sh)."""
    if os.environ.get("TARVEL_WINE_RUN_PREFIX"):
        return os.environ["TARVEL_WINE_RUN_PREFIX"]
    with open(wine_run, encoding="utf-8") as f:
        for line in f:
            if line.startswith("export WINEPREFIX="):
                return line.split("=", 1)[1].strip().strip('"')
    raise RuntimeError("no WINEPREFIX in " + wine_run)


# A test that runs under another wine-run (a prefix at another DPI) meets the
# product, its log and config.ini in that prefix.
PREFIX_DRIVE_C = os.path.join(prefix_of(WINE_RUN), "drive_c")
HOST, PORT = read_endpoints(os.path.join(BINARY, "endpoints.env"))
QUIT_INSTALLER = os.path.join(BINARY, "tests", "app", "quit_installer.exe")


def fail(message):
    print("FAIL: " + message)
    sys.exit(1)


def check(condition, message):
    if not condition:
        fail(message)


def events(records, name):
    """The properties of every `name` event, in order, each as a dict."""
    return [{p["key"]: p["value"] for p in r["properties"]}
            for r in records if r.get("record") == "event" and r.get("event") == name]


def wine_path(path):
    """The repository is drive R: under Wine."""
    return "R:\\" + os.path.relpath(path, SOURCE).replace("/", "\\")


def unix_path(windows_path):
    """A C: path of the prefix on this machine, matching names case-insensitively."""
    try:
        return prefix_path(PREFIX_DRIVE_C, windows_path)
    except ValueError as error:
        fail(str(error))


def cloud(command):
    """Sends a command to the local vendor cloud's control address; the reply body."""
    try:
        return cloud_control(PORT, command)
    except (OSError, RuntimeError) as error:
        fail(str(error))


def quit_at_window(process, timeout=60):
    """Ends a started installer's interactive phase the way its pages do, with
    the quit message, once its window shows; its exit code. No pipes: a Wine
    helper process that inherited them would hold the run open."""
    quitter = subprocess.Popen([WINE_RUN, QUIT_INSTALLER, str(timeout * 1000)], stdin=subprocess.DEVNULL,
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        return process.wait(timeout=timeout)
    except subprocess.TimeoutExpired:
        process.kill()
        fail("the installer did not end within %d s" % timeout)
    finally:
        if quitter.poll() is None:
            quitter.kill()
        quitter.wait()


def run_installer(path, timeout=60):
    """Runs an installer to its window and quits it there; (exit code, seconds)."""
    start = time.monotonic()
    process = subprocess.Popen([WINE_RUN, path], stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                               stderr=subprocess.DEVNULL)
    return quit_at_window(process, timeout), time.monotonic() - start
