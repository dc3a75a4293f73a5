"""The installer driven as a user would, under the harness's display: clicks
at the widgets' rectangles (from the window's place on the screen), with the
local cloud serving the stand-in product and the stand-in browser registered
as the user's browser. The oracles are what the collector and the cloud
received, what the stand-in setup program, product and browser logged, the
registry, config.ini and the files.

    flow_e2e.py

The later runs meet the product the first one installed: its reminder's three
choices, the last one installing again for a channel that asks for no
attribution. The machine is cleaned before and after.

Screenshots of every page land in <build>/artifacts/flow-<case>-<page>.png.
"""

import hashlib
import json
import os
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

# flow puts the shared tools on the path.
from flow import (INSTALL_FOLDER, StandInBrowser, clean_machine, event_names, in_order, read_config, shot,  # noqa: E402
                  installer_window, stand_in_runs, start_installer, wait_exit, wait_until, wine)
import standin  # noqa: E402
from collector import Collector  # noqa: E402
from e2e import HOST, PORT, check, cloud, events, unix_path  # noqa: E402
from pages import (BEGIN_INSTALL, DIALOG_WIDTH, FINISHED_CLOSE, FINISHED_START, PAGE_WIDTH,  # noqa: E402
                   REMINDER_CLOSE, REMINDER_INSTALL, REMINDER_OPEN)


def happy(browser):
    """A first installation while the user's default browser runs since before
    the download: the welcome address goes to that browser."""
    clean_machine()
    cloud("reset")
    cloud("set?product=ok")
    browser.start_running()
    with Collector(HOST, PORT) as collector:
        process = start_installer()
        window = installer_window(width=PAGE_WIDTH)
        time.sleep(0.5)
        shot(window, "happy", "1-first")
        window.click_rect(BEGIN_INSTALL)
        time.sleep(0.5)
        shot(window, "happy", "3-progress")
        wait_until(lambda: events(collector.records(), "pSoftInstallResult"), 90, "the installation to succeed")
        wait_until(browser.opened, 20, "the welcome address to reach the browser")
        shot(window, "happy", "4-finished")
        window.click_rect(FINISHED_START)
        wait_exit(process, 20)
        collector.wait_for(lambda r: events(r, "vSoftQuit"), 5)
        records = collector.records()
    browser.stop_running()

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
    check_finish_keys(config, "web")
    check_opened(browser.opened(), config)
    check(events(records, "vOpenUrl") == [{"launch_app_type": 2, "browser_num": 1, "browser_name": "chrome.exe "}],
          "the running default browser was not chosen: %r" % events(records, "vOpenUrl"))
    line = browser.launches()[0][0]
    check(line.lower().startswith('"%s"' % standin.BROWSER_PATH.lower()),
          "not the registered default browser's program: %r" % line)
    check_attribution()
    print("happy path: ok")


def check_attribution():
    """The channel asks for attribution: one form, its parts in name order."""
    posts = attribution_posts()
    check(len(posts) >= 1, "no attribution report reached the cloud")
    if posts:
        form = posts[0].get("form", [])
        print("attribution form:", form)
        names = [name for name, _ in form]
        check(names == ["app_id", "app_version", "cam", "mid", "product_name", "uid", "url_channel"],
              "attribution parts %r" % names)
        check(dict(form).get("url_channel") == "web", "url_channel %r" % dict(form).get("url_channel"))


def attribution_posts():
    return [e for e in json.loads(cloud("log")) if e.get("path") == "/v1/install/tolmar"]


def check_opened(opened, config):
    """The browser was handed the welcome address once, as config.ini records it."""
    check(opened == [config.get("welcome_url")],
          "the browser opened %r, config.ini's welcome_url is %r" % (opened, config.get("welcome_url")))


def check_finish_keys(config, channel):
    """What the finish step records, and the welcome address's session id: the
    MD5 of the address up to and including its time stamp."""
    print("config.ini:", config)
    expected = {"install": "1", "app_id": "81974195", "app_version": "3.1.0.0", "is_sem": "1",
                "channel_id": channel, "advertising_account_name": "local-account"}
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
    check(keys == order, "welcome address keys %r" % keys)
    check("_channel=%s&" % channel in url, "the welcome address does not name channel %s" % channel)


def reminder_run(choice, rect):
    """One run that meets the installed product: the 400 x 200 reminder page and
    a click on one of its choices; the events of the run."""
    with Collector(HOST, PORT) as collector:
        process = start_installer()
        window = installer_window(width=DIALOG_WIDTH)
        time.sleep(0.5)
        shot(window, "reinstall", "0-reminder")
        window.click_rect(rect)
        wait_exit(process, 20)
        collector.wait_for(lambda r: events(r, "vReInstallOpera"), 5)
        return collector.records()


def reinstall(browser):
    """After the happy path the product is at the server's version: each of
    the reminder's choices, the last one installing again."""
    check(wine("reg", "query", standin.PRODUCT_KEY, "/reg:32") == 0, "run the happy case first")
    cloud("reset")
    cloud("set?product=ok")
    for choice, rect, event_name in (("open", REMINDER_OPEN, "打开软件"), ("close", REMINDER_CLOSE, "关闭")):
        before = len(stand_in_runs("product"))
        records = reminder_run(choice, rect)
        names = event_names(records)
        check(in_order(names, ["pSoftInstall", "vReInstall", "vReInstallOpera", "vSoftQuit"]),
              "%s: events %r" % (choice, names))
        operas = events(records, "vReInstallOpera")
        check(operas == [{"event_name": event_name}], "%s: vReInstallOpera %r" % (choice, operas))
        products = stand_in_runs("product")
        if choice == "open":
            check(len(products) == before + 1 and products[-1]["show_command"] == 0,
                  "open: the product was not started hidden: %r" % products[before:])
        else:
            check(len(products) == before, "close started the product")
    install_again(browser)
    print("reinstall: ok")


def install_again(browser):
    """The reminder's "安装": the first page in the 600-wide window, then an
    installation over the product for a channel that asks for no attribution,
    with no browser running: the welcome address goes to the shell's handler
    of web addresses."""
    cloud("reset")
    cloud("set?product=ok&tolmar=0")
    opened_before = len(browser.opened())
    with Collector(HOST, PORT) as collector:
        process = start_installer(channel="direct")
        window = installer_window(width=DIALOG_WIDTH, channel="direct")
        time.sleep(0.5)
        window.click_rect(REMINDER_INSTALL)
        window = installer_window(width=PAGE_WIDTH, timeout=10, channel="direct")
        time.sleep(0.5)
        shot(window, "reinstall", "1-first")
        window.click_rect(BEGIN_INSTALL)
        wait_until(lambda: events(collector.records(), "pSoftInstallResult"), 90, "the installation to succeed")
        wait_until(lambda: len(browser.opened()) > opened_before, 20, "the welcome address to reach the browser")
        window.click_rect(FINISHED_CLOSE)
        wait_exit(process, 20)
        collector.wait_for(lambda r: events(r, "vSoftQuit"), 5)
        records = collector.records()

    print("event log of the run that installs again:")
    for record in records:
        if record.get("record") == "event":
            print("  ", record["event"], {p["key"]: p["value"] for p in record["properties"]})
    names = event_names(records)
    check(in_order(names, ["pSoftInstall", "vReInstall", "vInstallPage", "vReInstallOpera", "vInstallPage",
                           "vJoinPlan", "pSoftInstallResult", "vOpenUrl", "pCloseStartPage", "vSoftQuit"]),
          "events: %r" % names)
    check(events(records, "vReInstallOpera") == [{"event_name": "直接安装"}],
          "vReInstallOpera %r" % events(records, "vReInstallOpera"))
    pages = events(records, "vInstallPage")
    expected = [{"is_reinstall": True, "windows_name": "覆盖安装"},
                {"is_reinstall": True, "windows_name": "立即安装"}]
    check(pages == expected, "vInstallPage %r" % pages)
    results = events(records, "pSoftInstallResult")
    check(len(results) == 1 and results[0]["is_reinstall"] is True and results[0]["is_first_install"] is False,
          "pSoftInstallResult %r" % results)
    check([e["launch_app_type"] for e in events(records, "vOpenUrl")] == [0],
          "not the shell's handler: %r" % events(records, "vOpenUrl"))
    check(attribution_posts() == [], "a channel without attribution sent the attribution form")
    print("browser runs:", [line for line, _ in browser.launches()])
    config = read_config()
    check_finish_keys(config, "direct")
    check_opened(browser.opened()[opened_before:], config)


if __name__ == "__main__":
    try:
        with StandInBrowser() as registered:
            happy(registered)
            reinstall(registered)
    finally:
        clean_machine()
