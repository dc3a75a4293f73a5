"""The installer's failure paths driven through its windows: a download or an
installation that fails three times. The first two failures offer a retry in
the network error dialog, which the user takes; the third offers the manual
download or installation, whose first button the user clicks, and the
installer ends. The oracles are the events and click records the collector
received, the cloud's request log, the stand-in setup program's log and the
addresses the prefix's browser was asked to open.

    failure_e2e.py download | install | later | untrusted

later: the user answers the first two download failures with "稍后重试" and
installs again from the first page each time; the third failure of the run
still offers the manual download.

Screenshots of every dialog land in <build>/artifacts/flow-fail-<case>-<n>.png.
"""

import json
import os
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

# flow puts the shared tools on the path.
from flow import (StandInBrowser, clean_machine, clicks, event_names, in_order, shot, stand_in_runs,  # noqa: E402
                  installer_window, start_installer, wait_exit, wait_until)
import desktop  # noqa: E402
from collector import Collector  # noqa: E402
from e2e import BINARY, HOST, PORT, check, cloud, events, fail  # noqa: E402
from loopback import read_env  # noqa: E402
from pages import BEGIN_INSTALL, DIALOG_WIDTH, FIRST_BUTTON, PAGE_WIDTH, SECOND_BUTTON  # noqa: E402

ATTEMPTS = 3
# The click records of a run: install now on the first page, then the first
# button of the network error dialog of that kind twice and of the manual
# dialog once.
INSTALL_NOW = ("0001", "0002")
CLICKS = {
    "download": [INSTALL_NOW, ("0007", "0001"), ("0007", "0001"), ("0010", "0001")],
    "install": [INSTALL_NOW, ("0008", "0001"), ("0008", "0001"), ("0011", "0001")],
    "untrusted": [INSTALL_NOW, ("0008", "0001"), ("0008", "0001"), ("0011", "0001")],
}
# A program that exits with 0, signed by a signer under the test root that the
# endpoint profile does not pin: had it run, the installation would succeed.
OTHER_SIGNER = os.path.join(BINARY, "tests", "sys", "signed", "other.exe")
# What vSoftInstallError reports for a package that is not the one verified
# and signed as the profile requires (TRUST_E_SUBJECT_NOT_TRUSTED).
NOT_TRUSTED = "2148204548"
# A failure of either kind ends in its dialog within this many seconds.
FAILURE_SECONDS = 60


def centre(geometry):
    x, y, width, height = geometry
    return x + width // 2, y + height // 2


def next_dialog(main, previous):
    """The dialog that follows a failure, once the previous one has gone."""
    if previous is not None and not desktop.wait_gone(previous, 10):
        fail("the dialog stayed after its button was clicked")
    installer_window(width=DIALOG_WIDTH, timeout=FAILURE_SECONDS)
    time.sleep(0.5)
    # Wine may swap the dialog's X window while it makes it layered.
    dialog = installer_window(width=DIALOG_WIDTH, timeout=10)
    got, expected = centre(dialog.geometry()), centre(main.geometry())
    check(all(abs(a - b) <= 1 for a, b in zip(got, expected)),
          "dialog centred at %r, the main window at %r" % (got, expected))
    return dialog


def fail_three_times(case):
    """Starts an installation and answers every failure dialog with its first
    button; the collected records once the installer has ended."""
    with Collector(HOST, PORT) as collector:
        process = start_installer()
        main = installer_window(width=PAGE_WIDTH)
        time.sleep(0.5)
        main.click_rect(BEGIN_INSTALL)
        dialog = None
        for attempt in range(1, ATTEMPTS + 1):
            dialog = next_dialog(main, dialog)
            shot(dialog, "fail-" + case, str(attempt))
            check(process.poll() is None, "the installer ended before its dialog was answered")
            dialog.click_rect(FIRST_BUTTON)
        if not desktop.wait_gone(dialog, 10):
            shot(dialog, "fail-" + case, "stayed")
            fail("the manual dialog stayed after its first button was clicked")
        wait_exit(process, 60)
        collector.wait_for(lambda r: events(r, "vSoftQuit"), 5)
        return collector.records()


def package_gets():
    return [e for e in json.loads(cloud("log")) if e.get("role") == "cdn" and e.get("method") == "GET"
            and e.get("path", "").startswith("/pkg/")]


def range_starts(gets):
    return [int(e["range"].partition("=")[2].partition("-")[0] or 0) for e in gets]


def setup_runs_beyond(count):
    runs = stand_in_runs("install")
    return runs if len(runs) > count else None


def check_common(case, records):
    names = event_names(records)
    print("events:", names)
    check(clicks(records) == CLICKS[case], "click records %r, expected %r" % (clicks(records), CLICKS[case]))
    check(names.count("vSoftQuit") == 1 and names[-1] == "vSoftQuit", "vSoftQuit is not the last event: %r" % names)
    return names


def download():
    """Every download of a package whose announced MD5 never matches fails at
    its check; each retry downloads the whole package again."""
    with StandInBrowser() as browser:
        records = fail_three_times("download")
        # The browser is started after the click, and the installer need
        # not wait for it.
        wait_until(lambda: browser.opened(), 10, "the manual download to open an address")
        urls = browser.opened()
    names = check_common("download", records)
    check(in_order(names, ["pSoftInstall", "vJoinPlan"] + ["vSoftDownloadStart", "pSoftDownloadResult"] * ATTEMPTS +
                   ["vSoftQuit"]), "events %r" % names)
    results = events(records, "pSoftDownloadResult")
    check(results == [{"soft_download_status": "下载失败", "download_time": -1}] * ATTEMPTS,
          "pSoftDownloadResult %r" % results)
    check("vSoftInstallStart" not in names, "a failed download ran the setup program")
    check(stand_in_runs("install") == [], "a setup program ran: %r" % stand_in_runs("install"))

    starts = range_starts(package_gets())
    check(starts.count(0) == ATTEMPTS, "package GETs from byte 0: %r" % starts)
    endpoints = read_env(os.path.join(BINARY, "endpoints.env"))
    address = "http://%s:%s/pkg/tarvel_setup.exe" % (endpoints["TARVEL_CDN_HOST"], endpoints["TARVEL_HTTP_PORT"])
    print("opened:", urls)
    check(urls == [address], "the manual download opened %r, expected %r" % (urls, address))
    print("download failures: ok")


def install():
    """A setup program that exits 5: each retry runs the same downloaded file
    again, and the manual installation starts it with its own user interface."""
    records = fail_three_times("install")
    names = check_common("install", records)
    check(in_order(names, ["pSoftInstall", "vSoftDownloadStart", "pSoftDownloadResult"] +
                   ["vSoftInstallStart", "vSoftInstallError"] * ATTEMPTS + ["vSoftQuit"]), "events %r" % names)
    check(names.count("vSoftDownloadStart") == 1, "a retry downloaded again: %r" % names)
    errors = events(records, "vSoftInstallError")
    check(errors == [{"error_status": "5"}] * ATTEMPTS, "vSoftInstallError %r" % errors)
    check("pSoftInstallResult" not in names, "a failed installation reported success")

    starts = range_starts(package_gets())
    check(starts.count(0) == 1 and len(starts) == len(set(starts)), "package GETs from %r: downloaded again" % starts)

    # The manual installation's setup run is started by the shell after the
    # click; the installer may have ended before it writes its log line.
    runs = wait_until(lambda: setup_runs_beyond(ATTEMPTS), 20, "the manual installation to run the setup program")
    print("setup runs:", [r["command_line"] for r in runs])
    check(len(runs) == ATTEMPTS + 1, "setup runs %r" % runs)
    silent, manual = runs[:ATTEMPTS], runs[ATTEMPTS]
    package = silent[0]["command_line"].split('"')[1]
    for run in silent:
        check(run["command_line"].split('"')[1] == package and "/VERYSILENT" in run["command_line"],
              "a retry ran another file or not silently: %r" % run["command_line"])
        check(run["exit"] == 5, "setup exit %r" % run)
    check(package.lower() in manual["command_line"].lower() and "/SILENT" not in manual["command_line"].upper()
          and manual["dir"] == "", "the manual installation ran %r" % manual["command_line"])
    print("installation failures: ok")


def later():
    """"稍后重试" leads back to the first page; each new attempt from there
    counts on from the failures before it."""
    with Collector(HOST, PORT) as collector:
        process = start_installer()
        main = installer_window(width=PAGE_WIDTH)
        time.sleep(0.5)
        dialog = None
        for attempt in range(1, ATTEMPTS + 1):
            main.click_rect(BEGIN_INSTALL)
            dialog = next_dialog(main, dialog)
            shot(dialog, "fail-later", str(attempt))
            dialog.click_rect(SECOND_BUTTON)
            if attempt < ATTEMPTS:
                check(desktop.wait_gone(dialog, 10), "the dialog stayed after 稍后重试")
                time.sleep(1.0)
                check(process.poll() is None and main.visible(), "the installer left after 稍后重试")
                shot(main, "fail-later", "%d-first-page" % attempt)
        wait_exit(process, 60)
        collector.wait_for(lambda r: events(r, "vSoftQuit"), 5)
        records = collector.records()
    names = event_names(records)
    print("events:", names)
    pages = [page for page, _ in clicks(records)]
    # The first page, the network error dialog twice, then the manual
    # download dialog on the third failure.
    expected = [INSTALL_NOW[0], "0007", INSTALL_NOW[0], "0007", INSTALL_NOW[0], "0010"]
    check(pages == expected, "click records' pages %r, expected %r" % (pages, expected))
    check(names.count("vSoftDownloadStart") == ATTEMPTS, "download starts: %r" % names)
    check(names.count("pConfirmInstall") == ATTEMPTS, "installs confirmed: %r" % names)
    check(len(package_gets()) >= ATTEMPTS, "package GETs: %r" % package_gets())
    check(stand_in_runs("install") == [], "a setup program ran: %r" % stand_in_runs("install"))
    print("retry later: ok")


def untrusted():
    """A package whose MD5 is the gateway's but whose signer is not the
    profile's never runs: each attempt is a failed installation with its own
    code, and the manual installation is offered nothing to run."""
    records = fail_three_times("untrusted")
    names = check_common("untrusted", records)
    check(in_order(names, ["pSoftInstall", "vSoftDownloadStart", "pSoftDownloadResult"] +
                   ["vSoftInstallStart", "vSoftInstallError"] * ATTEMPTS + ["vSoftQuit"]), "events %r" % names)
    errors = events(records, "vSoftInstallError")
    check(errors == [{"error_status": NOT_TRUSTED}] * ATTEMPTS, "vSoftInstallError %r" % errors)
    check("pSoftInstallResult" not in names, "the refused package ran: %r" % names)
    print("untrusted packages: ok")


SCENARIOS = {
    "download": (download, "md5=wrong"),
    "install": (install, "product=fail5"),
    "later": (later, "md5=wrong"),
    "untrusted": (untrusted, "package_file=" + OTHER_SIGNER),
}

if __name__ == "__main__":
    if len(sys.argv) != 2 or sys.argv[1] not in SCENARIOS:
        fail("usage: failure_e2e.py %s" % " | ".join(SCENARIOS))
    run_case, scenario = SCENARIOS[sys.argv[1]]
    try:
        clean_machine()
        cloud("reset")
        cloud("set?" + scenario)
        run_case()
    finally:
        clean_machine()
