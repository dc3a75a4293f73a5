"""The demo's user when nobody is at the display: drives the installer as a
person would (install now, then start the product on the finished page; on
the reminder page, open the product; in a failure dialog, retry twice, then
give up) and saves a picture of each page and dialog. With
TARVEL_DEMO_PICTURES set it first looks at the custom-install page and the
cancel prompt too (and keeps the first page), for the README's pictures.

    drive.py <demo folder> <collector records file>
"""

import json
import os
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "desktop"))

import desktop  # noqa: E402
from pages import (BEGIN_CLOSE, BEGIN_CUSTOM, BEGIN_INSTALL, CUSTOM_BACK, DIALOG_WIDTH, FINISHED_START,  # noqa: E402
                   FIRST_BUTTON, REMINDER_OPEN, SECOND_BUTTON, TITLE)


def recorded(records, name):
    if not os.path.exists(records):
        return False
    with open(records, encoding="utf-8") as f:
        return any(json.loads(line).get("event") == name for line in f if line.strip())


def dialog():
    """The failure dialog now showing over the progress page, or None."""
    try:
        return desktop.find_window(TITLE, timeout=0.5, width=DIALOG_WIDTH)
    except TimeoutError:
        return None


def follow_progress(folder, records, timeout):
    """Until the installation succeeds ("finished"), the user gives up in the
    third failure dialog ("gave up") or time runs out ("timeout"). The first
    two dialogs offer a retry, the third only a manual way, which the demo
    declines."""
    deadline = time.monotonic() + timeout
    dialogs = 0
    while time.monotonic() < deadline:
        if recorded(records, "pSoftInstallResult"):
            return "finished"
        shown = dialog()
        if shown is None:
            continue
        time.sleep(0.5)
        try:
            shown.screenshot(os.path.join(folder, "dialog-%d.png" % (dialogs + 1)))
            shown.click_rect(FIRST_BUTTON if dialogs < 2 else SECOND_BUTTON)
        except RuntimeError:
            # A window that came and went is no dialog the user could answer.
            continue
        dialogs += 1
        print("demo: a failure dialog (%d), answered with %s" % (dialogs, "retry" if dialogs < 3 else "cancel"))
        if dialogs == 3:
            return "gave up"
        desktop.wait_gone(shown)
    print("demo: the installation did not end within %d s" % timeout)
    return "timeout"


def visit_custom_page_and_cancel_prompt(folder, window):
    """The custom-install page and back, the cancel prompt and "取消": the
    first page is up again afterwards."""
    window.click_rect(BEGIN_CUSTOM)
    time.sleep(1.0)
    window.screenshot(os.path.join(folder, "page-2-custom.png"))
    window.click_rect(CUSTOM_BACK)
    time.sleep(1.0)
    window.click_rect(BEGIN_CLOSE)
    desktop.find_window(TITLE, timeout=10, width=DIALOG_WIDTH)
    # Wine may replace a window's X window while it makes it layered.
    time.sleep(0.5)
    prompt = desktop.find_window(TITLE, timeout=10, width=DIALOG_WIDTH)
    prompt.screenshot(os.path.join(folder, "dialog-cancel.png"))
    prompt.click_rect(SECOND_BUTTON)
    desktop.wait_gone(prompt)
    time.sleep(0.5)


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
    if os.environ.get("TARVEL_DEMO_PICTURES"):
        visit_custom_page_and_cancel_prompt(folder, window)
    window.click_rect(BEGIN_INSTALL)
    time.sleep(1.0)
    window.screenshot(os.path.join(folder, "page-3-progress.png"))
    outcome = follow_progress(folder, records, 240)
    if outcome != "finished":
        return 1 if outcome == "timeout" else 0
    time.sleep(1.0)
    window.screenshot(os.path.join(folder, "page-4-finished.png"))
    window.click_rect(FINISHED_START)
    return 0


if __name__ == "__main__":
    sys.exit(main())
