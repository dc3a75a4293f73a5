"""What the scripts that drive the installer through its windows share:
starting it under a channel's file name, waiting, screenshots, the machine
before and after, and the order of the events the collector received.
"""

import os
import shutil
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.environ["TARVEL_SOURCE_DIR"], "tools", "cloud"))
sys.path.insert(0, os.path.join(os.environ["TARVEL_SOURCE_DIR"], "tools", "desktop"))
sys.path.insert(0, os.path.join(os.environ["TARVEL_SOURCE_DIR"], "tools", "product"))

import installed  # noqa: E402
import standin  # noqa: E402
from e2e import BINARY, PREFIX_DRIVE_C, WINE_RUN, fail, unix_path  # noqa: E402
from installed import INSTALL_FOLDER  # noqa: E402,F401

BUILT_INSTALLER = os.path.join(BINARY, "TarvelSetup.exe")
ARTIFACTS = os.path.join(BINARY, "artifacts")


def wine(*args):
    return subprocess.run([WINE_RUN, *args], stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                          stderr=subprocess.DEVNULL, timeout=60).returncode


def start_installer(channel="web"):
    """The installer started as downloaded from a channel's page: the file name
    carries the channel."""
    path = os.path.join(BINARY, "tests", "app", "flow", installer_name(channel))
    os.makedirs(os.path.dirname(path), exist_ok=True)
    shutil.copy(BUILT_INSTALLER, path)
    return subprocess.Popen([WINE_RUN, path], stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                            stderr=subprocess.DEVNULL)


def installer_name(channel="web"):
    """The installer's file name as downloaded from a channel's page."""
    return "TarvelSetup_%s.exe" % channel


def wait_exit(process, timeout):
    try:
        return process.wait(timeout=timeout)
    except subprocess.TimeoutExpired:
        process.kill()
        fail("the installer did not end within %d s" % timeout)


def shot(window, case, page):
    """Saves <build>/artifacts/flow-<case>-<page>.png."""
    os.makedirs(ARTIFACTS, exist_ok=True)
    window.screenshot(os.path.join(ARTIFACTS, "flow-%s-%s.png" % (case, page)))


def read_config():
    return installed.read_config(PREFIX_DRIVE_C)


def clean_machine():
    """No product, no stand-in log and no config.ini."""
    for view in ("/reg:32", "/reg:64"):
        wine("reg", "delete", standin.PRODUCT_KEY, "/f", view)
    for path in (unix_path(standin.LOG), unix_path(INSTALL_FOLDER + "\\" + standin.PRODUCT_FILE)):
        if os.path.exists(path):
            os.remove(path)
    path = installed.config_path(PREFIX_DRIVE_C)
    if path:
        os.remove(path)


def stand_in_runs(program):
    """The stand-in log's entries of one program ("install" or "product")."""
    return [entry for entry in standin.read_log(unix_path(standin.LOG)) if entry["program"] == program]


def wait_until(condition, timeout, what):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        value = condition()
        if value:
            return value
        time.sleep(0.2)
    fail("waited %d s for %s" % (timeout, what))


def event_names(records):
    return [r.get("event") for r in records if r.get("record") == "event"]


def in_order(names, expected):
    """expected appears in names in this order, other events between them allowed."""
    at = 0
    for name in names:
        if at < len(expected) and name == expected[at]:
            at += 1
    return at == len(expected)
