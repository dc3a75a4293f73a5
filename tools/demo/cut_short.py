"""The resume scenario's first run: once the installer's download is under
way (the demo's user presses "立即安装" when nobody is at the display), and
its saved progress covers a few MiB, the installer is ended as the task
manager ends a program. What the second run needs to tell the two runs apart
goes to <demo folder>/first-run.json, the collector's records of the first
run to first-run.jsonl, and the CDN is set to its full pace again.

    cut_short.py <build root> <installer path> <collector records file>
"""

import json
import os
import shutil
import subprocess
import sys
import time

here = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(here, "..", "cloud"))
sys.path.insert(0, os.path.join(here, "..", "desktop"))
sys.path.insert(0, os.path.join(here, "..", "product"))

import desktop  # noqa: E402
import installed  # noqa: E402
from loopback import cloud_control, read_env  # noqa: E402
from pages import BEGIN_INSTALL, TITLE  # noqa: E402

STATE = "C:\\ProgramData\\DraymontPkg\\download.state"
# The installer saves its progress after every 4 MiB.
SAVED_BEFORE_KILL = 5 << 20
WAIT_SECONDS = 120


def saved_bytes(drive_c):
    """Bytes the saved state says are on disk; 0 without a whole state."""
    try:
        with open(installed.prefix_path(drive_c, STATE), encoding="ascii") as f:
            lines = f.read().split("\n")
    except (OSError, UnicodeDecodeError):
        return 0
    if lines[-2:] != ["end", ""]:
        return 0
    segments = [[int(n) for n in line.split(" ")[1:]] for line in lines if line.startswith("segment ")]
    return sum(n - first for first, n, _ in segments)


def package_gets(port):
    return [e for e in json.loads(cloud_control(port, "log"))
            if e.get("role") == "cdn" and e.get("method") == "GET" and e.get("path", "").startswith("/pkg/")]


def main():
    build, installer, records = sys.argv[1], sys.argv[2], sys.argv[3]
    drive_c = os.path.join(build, "win", "wineprefix", "drive_c")
    port = int(read_env(os.path.join(build, "win", "endpoints.env"))["TARVEL_HTTP_PORT"])
    demo = os.path.join(build, "demo")
    if os.environ.get("TARVEL_DEMO_DRIVE"):
        window = desktop.find_window(TITLE, timeout=60)
        time.sleep(1.0)
        window.click_rect(BEGIN_INSTALL)
    else:
        print("demo: press 立即安装; the demo ends the installer once its download is under way")
    deadline = time.monotonic() + WAIT_SECONDS
    while saved_bytes(drive_c) < SAVED_BEFORE_KILL:
        if time.monotonic() > deadline:
            print("demo: the download did not get under way within %d s" % WAIT_SECONDS)
            return 1
        time.sleep(0.2)
    subprocess.run([os.path.join(build, "win", "wine-run"), "taskkill", "/F", "/IM", os.path.basename(installer)],
                   stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=60)
    print("demo: the installer was ended mid-download, as the task manager ends a program")
    time.sleep(1.0)
    with open(os.path.join(demo, "first-run.json"), "w", encoding="utf-8") as f:
        json.dump({"package_gets": len(package_gets(port)), "saved_bytes": saved_bytes(drive_c)}, f)
    # The collector appends to the file it holds open: copy, then empty it.
    shutil.copy(records, os.path.join(demo, "first-run.jsonl"))
    open(records, "w").close()
    cloud_control(port, "set?rate=0")
    return 0


if __name__ == "__main__":
    sys.exit(main())
