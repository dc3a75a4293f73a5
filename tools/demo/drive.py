"""The demo's user when nobody is at the display: drives the installer's happy
path as a person would (install now, then start the product on the finished
page) and saves a picture of each page.

    drive.py <demo folder> <collector records file>
"""

import json
import os
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "desktop"))

import desktop  # noqa: E402
from pages import BEGIN_INSTALL, DIALOG_WIDTH, FINISHED_START, REMINDER_OPEN, TITLE  # noqa: E402


def recorded(records, name):
    if not os.path.exists(records):
        return False
    with open(records, encoding="utf-8") as f:
        return any(json.loads(line).get("event") == name for line in f if line.strip())


def wait_for_event(records, name, timeout):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        if recorded(records, name):
            return True
        time.sleep(0.3)
    return False


def main():
    folder, records = sys.argv[1], sys.argv[2]
    window = desktop.find_window(TITLE, timeout=60)
    time.sleep(1.0)
    if window.geometry()[2] == DIALOG_WIDTH:
        window.screenshot(os.path.join(folder, "page-0-reminder.png"))
        print("demo: the product is already installed: the reminder page; opening the product")
        window.click_rect(REMINDER_OPEN)
        return 0
    window.screenshot(os.path.join(folder, "page-1-first.png"))
    window.click_rect(BEGIN_INSTALL)
    time.sleep(1.0)
    window.screenshot(os.path.join(folder, "page-3-progress.png"))
    if not wait_for_event(records, "pSoftInstallResult", 180):
        print("demo: the installation did not finish within 180 s")
        return 1
    time.sleep(1.0)
    window.screenshot(os.path.join(folder, "page-4-finished.png"))
    window.click_rect(FINISHED_START)
    return 0


if __name__ == "__main__":
    sys.exit(main())
