"""The installation of flow_e2e.py on a display of another DPI: the installer
runs in a copy of the prefix whose LogPixels is that DPI (the wine-run in
TARVEL_WINE_RUN), its window is the design size scaled by the display, and
every click lands at the design's rectangle scaled the same way. A page that
ignored the scale would leave the clicks beside its buttons.

    flow_dpi_e2e.py <dpi>

Screenshots of every page land in <build>/artifacts/flow-dpi<dpi>-<page>.png.
"""

import os
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

# flow puts the shared tools on the path.
from flow import (StandInBrowser, clean_machine, event_names, in_order, shot, stand_in_runs,  # noqa: E402
                  installer_window, start_installer, wait_exit, wait_until)
from collector import Collector  # noqa: E402
from e2e import HOST, PORT, WINE_RUN, check, cloud, events, fail  # noqa: E402
from pages import BEGIN_INSTALL, FINISHED_START, PAGE_HEIGHT, PAGE_WIDTH, scaled  # noqa: E402


def happy(dpi):
    case = "dpi%d" % dpi
    with Collector(HOST, PORT) as collector, StandInBrowser() as browser:
        process = start_installer()
        width, height = scaled((PAGE_WIDTH, PAGE_HEIGHT), dpi)
        window = installer_window(width=width)
        size = window.geometry()[2:]
        check(size == (width, height), "window size %r" % (size,))
        time.sleep(0.5)
        shot(window, case, "1-first")
        window.click_rect(scaled(BEGIN_INSTALL, dpi))
        time.sleep(1.0)
        shot(window, case, "3-progress")
        wait_until(lambda: events(collector.records(), "pSoftInstallResult"), 90, "the installation to succeed")
        time.sleep(1.0)
        shot(window, case, "4-finished")
        window.click_rect(scaled(FINISHED_START, dpi))
        wait_exit(process, 20)
        collector.wait_for(lambda r: events(r, "vSoftQuit"), 5)
        records = collector.records()
        # The welcome address goes to the stand-in browser.
        wait_until(lambda: browser.opened(), 10, "the welcome address to be opened")

    names = event_names(records)
    check(in_order(names, ["pSoftInstall", "vInstallPage", "pConfirmInstall", "vJoinPlan", "vSoftDownloadStart",
                           "pSoftDownloadResult", "vSoftInstallStart", "pSoftInstallResult", "vSoftQuit"]),
          "events: %r" % names)
    check(len(stand_in_runs("install")) == 1, "setup runs: %r" % stand_in_runs("install"))
    check(len(stand_in_runs("product")) == 1, "the product was not started once: %r" % stand_in_runs("product"))
    print("happy path at %d dpi: ok" % dpi)


def server(command):
    subprocess.run([WINE_RUN, command], stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                   stderr=subprocess.DEVNULL, timeout=60)


if __name__ == "__main__":
    if len(sys.argv) != 2 or not sys.argv[1].isdigit():
        fail("usage: flow_dpi_e2e.py <dpi>")
    # The copy's own wineserver, started here so that it writes to no pipe
    # of CTest's, and stopped when the run ends.
    server("--start-server")
    try:
        clean_machine()
        cloud("reset")
        cloud("set?product=ok")
        happy(int(sys.argv[1]))
    finally:
        clean_machine()
        server("--stop-server")
