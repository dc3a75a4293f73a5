"""Start-up facts of a built installer as its peers receive them: the channel
in the gateway's welcome query (the version resource's channel overrides the
file name's), the first-install flag from the product's uninstall key in the
32-bit registry view, and the download time from the installer's own file
times (always 0 here: Wine reports a file's last write as its creation time).

    startup_e2e.py
"""

import json
import os
import shutil
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.environ["TARVEL_SOURCE_DIR"], "tools", "cloud"))

from collector import Collector  # noqa: E402
from e2e import BINARY, HOST, PORT, WINE_RUN, cloud, quit_at_window  # noqa: E402

CHANNEL_INSTALLER = os.path.join(BINARY, "tests", "app", "TarvelSetup_abc.exe")
ORDINARY_BUILD = os.path.join(BINARY, "TarvelSetup.exe")
WELCOME_PATH = "/applicationService/channel/welcome"
PRODUCT_KEY = ("HKLM\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\"
               "{CC98B63F-FEE3-45C3-89F5-C17B49A61F94}_is1")
RUN_TIMEOUT = 60
RECORD_WAIT = 5

failures = []


def check(condition, message):
    if not condition:
        failures.append(message)
        print("FAIL: " + message)


def wine(*args):
    """The exit code. No pipes: a Wine helper process that inherited them
    would hold the run open long after the program itself has ended."""
    return subprocess.run([WINE_RUN, *args], stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                          stderr=subprocess.DEVNULL, timeout=RUN_TIMEOUT).returncode


def start_event(installer, welcome=False):
    """The properties of the run's "pSoftInstall" event. With welcome, the
    installer quits only once its welcome query has reached the gateway."""
    with Collector(HOST, PORT) as collector:
        process = subprocess.Popen([WINE_RUN, installer], stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                   stderr=subprocess.DEVNULL)
        if welcome:
            wait_for_welcome_query(process)
        rc = quit_at_window(process, RUN_TIMEOUT)
        check(rc == 0, "%s exit code %d" % (os.path.basename(installer), rc))
        collector.wait_for(lambda r: any(x.get("event") == "pSoftInstall" for x in r), RECORD_WAIT)
        records = collector.records()
    for record in records:
        if record.get("event") == "pSoftInstall":
            return {p["key"]: p["value"] for p in record["properties"]}
    check(False, "no pSoftInstall from " + installer)
    return {}


def welcome_channels():
    entries = json.loads(cloud("log"))
    return [e["query"] for e in entries if e.get("role", "").startswith("gateway") and e.get("path") == WELCOME_PATH]


def wait_for_welcome_query(process):
    deadline = time.monotonic() + RUN_TIMEOUT
    while not welcome_channels() and process.poll() is None and time.monotonic() < deadline:
        time.sleep(0.1)


def check_welcome_channel(expected, what):
    """The run's welcome queries (a retry repeats one) all name the channel."""
    channels = welcome_channels()
    check(channels and set(channels) == {"channel=" + expected}, "welcome queries of %s: %r" % (what, channels))


def reg(command, *args, view="/reg:32"):
    """A product-key command, by default in the 32-bit view, where a 32-bit
    setup program writes."""
    return wine("reg", command, PRODUCT_KEY, *args, "/f", view)


def main():
    # Whatever an earlier test installed: this run starts without the product.
    for view in ("/reg:32", "/reg:64"):
        reg("delete", view=view)
    cloud("reset")
    values = start_event(CHANNEL_INSTALLER, welcome=True)
    check_welcome_channel("vive3600", os.path.basename(CHANNEL_INSTALLER))
    print("without the uninstall key:", values)
    check(values.get("is_first_install") is True, "is_first_install without the key: %r" % values)
    check(values.get("soft_package_name") == "TarvelSetup_abc", "soft_package_name %r" % values)
    check(values.get("download_time") == 0, "download_time: %r" % values)

    # The ordinary build's version resource leaves the channel of its name.
    folder = os.path.join(BINARY, "tests", "app", "ordinary")
    os.makedirs(folder, exist_ok=True)
    ordinary = shutil.copy(ORDINARY_BUILD, os.path.join(folder, "TarvelSetup_abc.exe"))
    cloud("reset")
    start_event(ordinary, welcome=True)
    check_welcome_channel("abc", "the ordinary build")

    # A key of the same name that only a 64-bit program wrote is not the product's.
    check(reg("add", "/v", "DisplayIcon", "/d", "C:\\Gone\\Tarvel.exe", view="/reg:64") == 0, "reg add /reg:64")
    try:
        values = start_event(CHANNEL_INSTALLER)
        print("with the key in the 64-bit view only:", values)
        check(values.get("is_first_install") is True, "is_first_install with a 64-bit key: %r" % values)
    finally:
        reg("delete", view="/reg:64")

    # The key exists but names a file that is gone: the product counts as not
    # installed, yet it has been installed before.
    check(reg("add", "/v", "DisplayIcon", "/d", "C:\\Gone\\Tarvel.exe") == 0, "reg add /reg:32")
    try:
        values = start_event(CHANNEL_INSTALLER)
        print("with the uninstall key:", values)
        check(values.get("is_first_install") is False, "is_first_install with the key: %r" % values)
    finally:
        reg("delete")

    # Started from a folder no drive letter covers, as a user may start it from
    # a share: Wine then names the program "unix\tmp\...\TarvelSetup_U1234567.exe".
    check_driveless_start()

    if failures:
        sys.exit(1)
    print("start-up facts: ok")


def check_driveless_start():
    folder = tempfile.mkdtemp(prefix="tarvel-share-", dir="/tmp")
    try:
        installer = shutil.copy(ORDINARY_BUILD, os.path.join(folder, "TarvelSetup_U1234567.exe"))
        cloud("reset")
        values = start_event(installer, welcome=True)
        print("started outside every drive:", values)
        check(values.get("soft_package_name") == "TarvelSetup_U1234567", "soft_package_name %r" % values)
        check_welcome_channel("1234567", "the installer outside every drive")
    finally:
        shutil.rmtree(folder, ignore_errors=True)


main()
