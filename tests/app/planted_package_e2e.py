"""config.ini lies in the user's own roaming folder. A program of the user's
choice that it names, with its MD5 as "md5", is never what the elevated
installer runs: not when the gateway's version matches it, and not when the
package address cannot be resolved and an earlier download would be reused.

    planted_package_e2e.py version | failure

The planted program is a copy of the stand-in setup program (signed by the
profile's signer, so only its place keeps it from running): the stand-in log
would show it.
"""

import glob
import hashlib
import json
import os
import shutil
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

# flow puts the shared tools on the path.
from flow import clean_machine, installer_window, stand_in_runs, start_installer, wait_until  # noqa: E402
from e2e import BINARY, PREFIX_DRIVE_C, check, cloud, fail  # noqa: E402
from pages import BEGIN_INSTALL, DIALOG_WIDTH, PAGE_WIDTH  # noqa: E402

PLANTED = "C:\\users\\Public\\planted\\setup.exe"
PLANTED_UNIX = os.path.join(PREFIX_DRIVE_C, "users", "Public", "planted", "setup.exe")
STAND_IN_SETUP = os.path.join(BINARY, "tools", "product", "ok", "install.exe")
SETUP_SECONDS = 60


def plant():
    """The program, and config.ini naming it with its own MD5."""
    os.makedirs(os.path.dirname(PLANTED_UNIX), exist_ok=True)
    shutil.copy(STAND_IN_SETUP, PLANTED_UNIX)
    with open(PLANTED_UNIX, "rb") as f:
        digest = hashlib.md5(f.read()).hexdigest()
    roaming = [p for p in glob.glob(os.path.join(PREFIX_DRIVE_C, "users", "*", "AppData", "Roaming"))
               if os.path.basename(os.path.dirname(os.path.dirname(p))).lower() != "public"]
    if not roaming:
        fail("no roaming folder in the prefix")
    folder = os.path.join(roaming[0], "DraymontPkg", "TARVELAPP")
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, "config.ini"), "w", newline="\r\n") as f:
        f.write("[General]\nmd5=%s\npath=%s\n" % (digest, PLANTED))


def package_gets():
    return [e for e in json.loads(cloud("log")) if e.get("role") == "cdn" and e.get("method") == "GET"]


def install_now():
    process = start_installer()
    main = installer_window(width=PAGE_WIDTH)
    time.sleep(0.5)
    main.click_rect(BEGIN_INSTALL)
    return process


def version():
    """The gateway announces the planted program's version: the package is
    downloaded into the installer's own folder, and that is what runs."""
    install_now()
    runs = wait_until(lambda: stand_in_runs("install"), SETUP_SECONDS, "the setup program to run")
    print("setup runs:", [r["command_line"] for r in runs])
    check(all(PLANTED.lower() not in r["command_line"].lower() for r in runs), "the planted program ran")
    check(runs[0]["command_line"].startswith('"C:\\ProgramData\\DraymontPkg'), "ran %r" % runs[0]["command_line"])
    check(package_gets(), "the package was not downloaded")
    print("planted program on the version path: never run")


def failure():
    """No package address can be resolved and no product is installed: the
    planted program would be reused; the download fails instead."""
    install_now()
    installer_window(width=DIALOG_WIDTH, timeout=SETUP_SECONDS)
    time.sleep(1)
    check(stand_in_runs("install") == [], "a setup program ran: %r" % stand_in_runs("install"))
    print("planted program on the reuse-on-failure path: never run")


SCENARIOS = {
    "version": (version, "product=ok"),
    "failure": (failure, "product=ok&head_status=404"),
}

if __name__ == "__main__":
    if len(sys.argv) != 2 or sys.argv[1] not in SCENARIOS:
        fail("usage: planted_package_e2e.py %s" % " | ".join(SCENARIOS))
    run_case, scenario = SCENARIOS[sys.argv[1]]
    try:
        clean_machine()
        cloud("reset")
        cloud("set?" + scenario)
        plant()
        run_case()
    finally:
        clean_machine()
        shutil.rmtree(os.path.dirname(PLANTED_UNIX), ignore_errors=True)
