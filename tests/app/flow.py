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
    path = os.path.join(BINARY, "tests", "app", "flow", "TarvelSetup_%s.exe" % channel)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    shutil.copy(BUILT_INSTALLER, path)
    return subprocess.Popen([WINE_RUN, path], stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                            stderr=subprocess.DEVNULL)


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


def clicks(records):
    """(page code, action code) of every click record, in order."""
    texts = ([f.get("text") for f in r.get("fields", [])] for r in records if r.get("record") == "click")
    return [tuple(t[:2]) for t in texts]


class OpenedUrls:
    """While active, the prefix's web browser is a recorder: ShellExecute hands
    a web address to winebrowser, which runs the first program the prefix
    names, and the recorder only writes the address down. So no address the
    installer opens reaches a browser, and a test can read what was opened."""

    KEY = "HKCU\\Software\\Wine\\WineBrowser"

    def __init__(self, name):
        folder = os.path.join(BINARY, "tests", "app", "flow")
        self.script = os.path.join(folder, "open-url-%s.sh" % name)
        self.log = os.path.join(folder, "opened-%s.txt" % name)
        # winebrowser splits its list of programs at commas.
        if "," in self.script:
            fail("the recorder's path holds a comma: " + self.script)

    def __enter__(self):
        os.makedirs(os.path.dirname(self.script), exist_ok=True)
        if os.path.exists(self.log):
            os.remove(self.log)
        with open(self.script, "w") as f:
            f.write("#!/bin/sh\nprintf '%%s\\n' \"$1\" >>'%s'\n" % self.log)
        os.chmod(self.script, 0o755)
        if wine("reg", "add", self.KEY, "/v", "Browsers", "/d", self.script, "/f") != 0:
            fail("could not make the recorder the prefix's browser")
        return self

    def __exit__(self, *exc):
        wine("reg", "delete", self.KEY, "/v", "Browsers", "/f")

    def urls(self):
        if not os.path.exists(self.log):
            return []
        with open(self.log, encoding="utf-8") as f:
            return f.read().splitlines()
