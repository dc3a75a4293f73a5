"""The product data folder and its parents are the user's own: a standard
user can replace TARVELAPP with a link to a folder of their choice before the
elevated installer runs. A full installation must then write nothing through
the link: neither config.ini's keys nor the package reach its target, and the
product is still installed.

    planted_link_e2e.py

A Unix symbolic link to a folder of the prefix's drive is what Wine shows as
a directory junction (a directory with a reparse point).
"""

import glob
import os
import shutil
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

# flow puts the shared tools on the path.
from flow import (INSTALL_FOLDER, clean_machine, installer_window, shot, stand_in_runs, start_installer,  # noqa: E402
                  wait_exit, wait_until)
import standin  # noqa: E402
from collector import Collector  # noqa: E402
from e2e import HOST, PORT, PREFIX_DRIVE_C, check, cloud, events, fail, unix_path  # noqa: E402
from pages import BEGIN_INSTALL, FINISHED_CLOSE, PAGE_WIDTH  # noqa: E402

VICTIM = os.path.join(PREFIX_DRIVE_C, "planted-link-victim")
VICTIM_CONFIG = b"[General]\r\nowner=victim\r\n"


def data_root():
    """The installing user's DraymontPkg folder."""
    roots = [path for path in glob.glob(os.path.join(PREFIX_DRIVE_C, "users", "*", "AppData", "Roaming"))
             if os.path.basename(os.path.dirname(os.path.dirname(path))).lower() != "public"]
    if len(roots) != 1:
        fail("not one user's roaming folder: %r" % roots)
    return os.path.join(roots[0], "DraymontPkg")


def make_victim():
    shutil.rmtree(VICTIM, ignore_errors=True)
    os.makedirs(VICTIM)
    with open(os.path.join(VICTIM, "config.ini"), "wb") as f:
        f.write(VICTIM_CONFIG)


def victim_contents():
    contents = {}
    for name in os.listdir(VICTIM):
        with open(os.path.join(VICTIM, name), "rb") as f:
            contents[name] = f.read()
    return contents


def install_through(product_folder):
    """A full installation with product_folder a link to the victim."""
    cloud("reset")
    cloud("set?product=ok")
    with Collector(HOST, PORT) as collector:
        process = start_installer()
        window = installer_window(width=PAGE_WIDTH)
        time.sleep(0.5)
        window.click_rect(BEGIN_INSTALL)
        wait_until(lambda: events(collector.records(), "pSoftInstallResult"), 90, "the installation to succeed")
        time.sleep(0.5)
        shot(window, "planted-link", "4-finished")
        window.click_rect(FINISHED_CLOSE)
        wait_exit(process, 20)
        results = events(collector.records(), "pSoftInstallResult")
    check(os.path.islink(product_folder), "the link at %s was replaced" % product_folder)
    check(victim_contents() == {"config.ini": VICTIM_CONFIG},
          "the link's target was written: %r" % sorted(victim_contents()))
    setups = stand_in_runs("install")
    check(len(setups) == 1 and setups[0]["exit"] == 0, "setup runs: %r" % setups)
    check(os.path.exists(unix_path(INSTALL_FOLDER + "\\" + standin.PRODUCT_FILE)), "no product in " + INSTALL_FOLDER)
    print("installed with TARVELAPP a link: its target untouched; result %r" % results)


def main():
    # Before the link: the clean-up would delete config.ini through it.
    clean_machine()
    root = data_root()
    os.makedirs(root, exist_ok=True)
    product_folder = os.path.join(root, "TARVELAPP")
    kept = product_folder + ".kept-by-test"
    if os.path.lexists(kept):
        fail("%s is left from an earlier run" % kept)
    if os.path.lexists(product_folder):
        os.rename(product_folder, kept)
    make_victim()
    os.symlink(os.path.relpath(VICTIM, root), product_folder)
    try:
        install_through(product_folder)
    finally:
        if os.path.islink(product_folder):
            os.unlink(product_folder)
        if os.path.lexists(kept):
            os.rename(kept, product_folder)
        shutil.rmtree(VICTIM, ignore_errors=True)
        clean_machine()


if __name__ == "__main__":
    main()
