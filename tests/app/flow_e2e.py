"""The installer driven as a user would, under the harness's display: clicks
at the widgets' rectangles (from the window's place on the screen), with the
local cloud serving the stand-in product. The oracles are what the collector
received, what the stand-in setup program and product logged, the registry,
config.ini and the files.

    flow_e2e.py

The second run meets the product the first one installed; the machine is
cleaned before and after.

Screenshots of every page land in <build>/artifacts/flow-<case>-<page>.png.
"""

import hashlib
import json
import os
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

# flow puts the shared tools on the path.
from flow import (INSTALL_FOLDER, clean_machine, event_names, in_order, read_config, shot, stand_in_runs,  # noqa: E402
                  start_installer, wait_exit, wait_until, wine)
import desktop  # noqa: E402
import standin  # noqa: E402
from collector import Collector  # noqa: E402
from e2e import HOST, PORT, check, cloud, events, unix_path  # noqa: E402
from pages import BEGIN_INSTALL, DIALOG_WIDTH, FINISHED_START, PAGE_WIDTH, REMINDER_CLOSE, REMINDER_OPEN, TITLE  # noqa: E402


def happy():
    clean_machine()
    cloud("reset")
    cloud("set?product=ok")
    with Collector(HOST, PORT) as collector:
        process = start_installer()
        window = desktop.find_window(TITLE, width=PAGE_WIDTH)
        time.sleep(0.5)
        shot(window, "happy", "1-first")
        window.click_rect(BEGIN_INSTALL)
        time.sleep(0.5)
        shot(window, "happy", "3-progress")
        wait_until(lambda: events(collector.records(), "pSoftInstallResult"), 90, "the installation to succeed")
        time.sleep(1.0)
        shot(window, "happy", "4-finished")
        window.click_rect(FINISHED_START)
        wait_exit(process, 20)
        collector.wait_for(lambda r: events(r, "vSoftQuit"), 5)
        records = collector.records()

    setups = stand_in_runs("install")
    check(len(setups) == 1, "setup runs: %r" % setups)
    config = read_config()
    package = config.get("path", "")
    expected = '"%s" /SILENT /VERYSILENT /SP- /noicons -nowelcome /DIR="%s"' % (package, INSTALL_FOLDER)
    check(setups[0]["command_line"] == expected, "command line %r, expected %r" % (setups[0]["command_line"], expected))
    check(setups[0]["exit"] == 0, "setup exit %r" % setups[0])
    check(os.path.exists(unix_path(INSTALL_FOLDER + "\\" + standin.PRODUCT_FILE)), "no product in " + INSTALL_FOLDER)
    check(wine("reg", "query", standin.PRODUCT_KEY, "/reg:32") == 0, "no uninstall entry in the 32-bit view")
    names = event_names(records)
    check(in_order(names, ["pSoftInstall", "vInstallPage", "pConfirmInstall", "vJoinPlan", "vSoftDownloadStart",
                           "pSoftDownloadResult", "vSoftInstallStart", "pSoftInstallResult", "vSoftQuit"]),
          "events: %r" % names)
    products = stand_in_runs("product")
    check(len(products) == 1, "the product was not started once: %r" % products)
    check_finish_keys(read_config())
    check_attribution()
    print("happy path: ok")


def check_attribution():
    """The channel asks for attribution: one form, its parts in name order."""
    posts = [e for e in json.loads(cloud("log")) if e.get("path") == "/v1/install/tolmar"]
    check(len(posts) >= 1, "no attribution report reached the cloud")
    if posts:
        form = posts[0].get("form", [])
        print("attribution form:", form)
        names = [name for name, _ in form]
        check(names == ["app_id", "app_version", "cam", "mid", "product_name", "uid", "url_channel"],
              "attribution parts %r" % names)
        check(dict(form).get("url_channel") == "web", "url_channel %r" % dict(form).get("url_channel"))


def check_finish_keys(config):
    """What the finish step records, and the welcome address's session id: the
    MD5 of the address up to and including its time stamp."""
    print("config.ini:", config)
    expected = {"install": "1", "app_id": "81974195", "app_version": "3.1.0.0", "is_sem": "1",
                "channel_id": "web", "advertising_account_name": "local-account"}
    for key, value in expected.items():
        check(config.get(key) == value, "config %s = %r, expected %r" % (key, config.get(key), value))
    for key in ("end_timestamp", "mid", "session_id", "welcome_url", "md5", "path"):
        check(key in config, "config.ini lacks %s" % key)
    url = config.get("welcome_url", "")
    print("welcome address:", url)
    head, sep, _ = url.partition("&session_id=")
    check(sep != "" and hashlib.md5(head.encode()).hexdigest() == config.get("session_id"),
          "session id %r is not the MD5 of %r" % (config.get("session_id"), head))
    keys = [part.split("=", 1)[0] for part in url.split("?", 1)[-1].split("&")]
    order = ["_channel", "_mid", "cam", "app_version", "time_stamp", "session_id", "ad_account", "def_welcom_url"]
    check([k for k in keys if k in order] == order, "welcome address keys %r" % keys)


def reminder_run(choice, rect):
    """One run that meets the installed product: the 400 x 200 reminder page and
    a click on one of its choices; the events of the run."""
    with Collector(HOST, PORT) as collector:
        process = start_installer()
        window = desktop.find_window(TITLE, width=DIALOG_WIDTH)
        time.sleep(0.5)
        shot(window, "reinstall", "0-reminder")
        window.click_rect(rect)
        wait_exit(process, 20)
        collector.wait_for(lambda r: events(r, "vReInstallOpera"), 5)
        return collector.records()


def reinstall():
    """After the happy path the product is at the server's version."""
    check(wine("reg", "query", standin.PRODUCT_KEY, "/reg:32") == 0, "run the happy case first")
    cloud("reset")
    cloud("set?product=ok")
    for choice, rect, value in (("open", REMINDER_OPEN, None), ("close", REMINDER_CLOSE, None)):
        before = len(stand_in_runs("product"))
        records = reminder_run(choice, rect)
        names = event_names(records)
        check(in_order(names, ["pSoftInstall", "vReInstall", "vReInstallOpera", "vSoftQuit"]),
              "%s: events %r" % (choice, names))
        operas = events(records, "vReInstallOpera")
        print(choice, "vReInstallOpera:", operas)
        products = stand_in_runs("product")
        if choice == "open":
            check(len(products) == before + 1 and products[-1]["show_command"] == 0,
                  "open: the product was not started hidden: %r" % products[before:])
        else:
            check(len(products) == before, "close started the product")
    print("reinstall: ok")


if __name__ == "__main__":
    try:
        happy()
        reinstall()
    finally:
        clean_machine()
