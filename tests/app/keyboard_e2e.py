"""The installer driven with the keyboard alone, under the harness's display:
no click reaches it, only keys sent with xdotool to its window.

    keyboard_e2e.py happy     Enter installs, Enter on the finished page starts the product
    keyboard_e2e.py custom    Tab to the custom-install link, Enter; Tab into the edit box and
                              type a folder; Tab on to the opt-in box, Space unticks it; Enter installs

The oracles are the stand-in setup program's command line, the product's
start and the collector's events. Screenshots land in
<build>/artifacts/flow-keys-<case>-<page>.png.
"""

import os
import shutil
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

# flow puts the shared tools on the path.
from flow import (INSTALL_FOLDER, clean_machine, event_names, in_order, installer_window, read_config, shot,  # noqa: E402
                  stand_in_runs, start_installer, wait_exit, wait_until)
import desktop  # noqa: E402
from collector import Collector  # noqa: E402
from e2e import HOST, PORT, check, cloud, unix_path  # noqa: E402
from pages import PAGE_WIDTH  # noqa: E402

CUSTOM_PARENT = "C:\\TarvelKeys"
CUSTOM_FOLDER = CUSTOM_PARENT + "\\Draymont\\Tarvel"
# The first page's focus order: close button, install button, agreement box,
# agreement link, custom-install link. The custom page's: back button, edit
# box, browse link, opt-in box, install button.
TABS_TO_CUSTOM_LINK = 5
TABS_TO_EDIT_BOX = 2
TABS_FROM_EDIT_BOX_TO_OPT_IN = 2
INSTALL_SECONDS = 90


def keys(window, *names):
    """Keys as a user types them into the installer's window, which has the
    keyboard: with no window manager on the display, the test gives it the
    focus as the shell would when the window shows."""
    desktop.xdotool("windowfocus", "--sync", window.id, check=False, timeout=10)
    for name in names:
        desktop.key(name)
        time.sleep(0.15)


def finished():
    """The finish step has written its keys: the finished page is up."""
    return read_config().get("install") == "1"


def run(case, drive):
    """Starts the installer, lets drive(window) bring it to the installation,
    then starts the product from the finished page with Enter; the records."""
    clean_machine()
    cloud("reset")
    cloud("set?product=ok")
    with Collector(HOST, PORT) as collector:
        process = start_installer()
        window = installer_window(width=PAGE_WIDTH)
        time.sleep(0.5)
        drive(window)
        wait_until(finished, INSTALL_SECONDS, "the finished page")
        time.sleep(1.0)
        shot(window, "keys-" + case, "4-finished")
        keys(window, "Return")
        wait_exit(process, 20)
        collector.wait_for(lambda r: "vSoftQuit" in event_names(r), 5)
        return collector.records()


def check_installed(records, expected_events, folder, switches):
    names = event_names(records)
    check(in_order(names, expected_events), "events: %r" % names)
    setups = stand_in_runs("install")
    check(len(setups) == 1, "setup runs: %r" % setups)
    expected = '"%s" /SILENT /VERYSILENT /SP- /noicons %s/DIR="%s"' % (read_config().get("path", ""), switches, folder)
    check(setups[0]["command_line"] == expected, "command line %r, expected %r" % (setups[0]["command_line"], expected))
    check(len(stand_in_runs("product")) == 1, "Enter on the finished page did not start the product once")


def happy():
    def drive(window):
        shot(window, "keys-happy", "1-first")
        keys(window, "Return")

    records = run("happy", drive)
    check_installed(records, ["pSoftInstall", "pConfirmInstall", "vSoftDownloadStart", "pSoftInstallResult",
                              "pImmediateUse"], INSTALL_FOLDER, "-nowelcome ")
    print("keyboard, happy path: ok")


def custom():
    def drive(window):
        keys(window, *["Tab"] * TABS_TO_CUSTOM_LINK)
        shot(window, "keys-custom", "1-first-focused")
        keys(window, "Return")
        time.sleep(0.8)
        keys(window, *["Tab"] * TABS_TO_EDIT_BOX)
        keys(window, "End", "shift+Home")
        desktop.type_text(CUSTOM_PARENT)
        keys(window, *["Tab"] * TABS_FROM_EDIT_BOX_TO_OPT_IN, "space")
        time.sleep(0.5)
        shot(window, "keys-custom", "2-custom")
        keys(window, "Return")

    try:
        records = run("custom", drive)
        # Leaving the experience programme ends the reporting at that choice.
        check_installed(records, ["pSoftInstall", "pConfirmInstall", "vJoinPlan"], CUSTOM_FOLDER,
                        "-noexperience -nowelcome ")
    finally:
        shutil.rmtree(unix_path(CUSTOM_PARENT), ignore_errors=True)
    print("keyboard, custom path: ok")


CASES = {"happy": happy, "custom": custom}

if __name__ == "__main__":
    if len(sys.argv) != 2 or sys.argv[1] not in CASES:
        sys.exit("usage: keyboard_e2e.py %s" % "|".join(CASES))
    try:
        CASES[sys.argv[1]]()
    finally:
        clean_machine()
