"""The installer's pages off the straight path, driven as a user would under
the harness's display, with the local cloud serving the stand-in product:

    pages_e2e.py custom      a typed folder and no experience programme
    pages_e2e.py update      an older product installed: its folder, then a typed one
    pages_e2e.py late        the package information later than the window waits for it
    pages_e2e.py slow        a setup program that takes its time: the installing phase
    pages_e2e.py cancel      the cancel prompt from the first and the custom page
    pages_e2e.py diskspace   a product larger than the free space
    pages_e2e.py tray        hiding to the notification area during the download

The oracles are what the collector received (events with their properties and
the click records), the stand-in setup program's log, the cloud's request
log, the registry and the files. Screenshots of every page and dialog met land
in <build>/artifacts/flow-<case>-<step>.png.
"""

import json
import os
import shutil
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

# flow puts the shared tools on the path.
from flow import (INSTALL_FOLDER, clean_machine, event_names, in_order, read_config, shot, stand_in_runs,  # noqa: E402
                  wait_exit, wait_until, wine)
import flow  # noqa: E402
import desktop  # noqa: E402
import standin  # noqa: E402
from collector import Collector  # noqa: E402
from e2e import BINARY, HOST, PORT, WINE_RUN, check, cloud, events, unix_path  # noqa: E402
from pages import (BEGIN_CLOSE, BEGIN_CUSTOM, BEGIN_INSTALL, CUSTOM_BACK, CUSTOM_EDIT, CUSTOM_INSTALL,  # noqa: E402
                   CUSTOM_OPT_IN, DIALOG_CLOSE, DIALOG_WIDTH, FINISHED_START, FIRST_BUTTON, PAGE_WIDTH, PROGRESS_HIDE,
                   SECOND_BUTTON, TITLE)

POST_TO_INSTALLER = os.path.join(BINARY, "tests", "app", "post_to_installer.exe")
# The first icon of the notification area's window.
TRAY_ICON = (10, 10)
CUSTOM_PARENT = "C:\\TarvelCustom"
CUSTOM_FOLDER = CUSTOM_PARENT + "\\Draymont\\Tarvel"
# Where an older product was installed, and the stand-in product put there.
OLD_FOLDER = "C:\\TarvelOld"
BUILT_PRODUCT = os.path.join(BINARY, "tools", "product", standin.PRODUCT_FILE)
# A point of the custom page's title: pressing there takes the focus from the
# edit box, which then hands its text to the page.
CUSTOM_TITLE_POINT = (300, 94)
# A quit the user asked for ends the process within this many seconds, plus
# what Wine adds: with no window manager to confirm it, Wine waits about 2 s
# whenever it shows or hides a top-level window, on the window's own thread.
QUIT_SECONDS = 2.0
WINE_WINDOW_SECONDS = 2.0
# A point of the progress bar that fills at 90 % (the bar runs from x 48 to
# 552 on row 360).
NINETY_PERCENT = (502, 360)
# A patch of the lower part of a 600 x 400 page, black until it is painted.
PAINTED_PROBE = (280, 360, 320, 390)
# The page codes of the click records.
BEGIN, CUSTOM, PROGRESS = "0001", "0002", "0003"
CANCEL_FROM_BEGIN, CANCEL_FROM_CUSTOM = "0005", "0006"


def prompts():
    return [w for w in desktop.visible_windows(TITLE, flow.installer_name()) if w.geometry()[2] == DIALOG_WIDTH]


def find_dialog():
    """The visible 400-pixel dialog. Wine may replace a window's X window
    while it makes it layered, so the one first seen is looked up again."""
    flow.installer_window(width=DIALOG_WIDTH, timeout=10)
    time.sleep(0.5)
    return flow.installer_window(width=DIALOG_WIDTH, timeout=10)


def clicks(records):
    """The click records as (page code, action code), in arrival order."""
    found = []
    for record in records:
        if record.get("record") != "click":
            continue
        texts = {f["field"]: f.get("text") for f in record.get("fields", [])}
        found.append((texts.get(10), texts.get(11)))
    return found


def post(*args):
    """The helper that sends the main window what the display cannot."""
    return subprocess.run([WINE_RUN, POST_TO_INSTALLER, *args], stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                          stderr=subprocess.DEVNULL, timeout=60).returncode


def pixels(window, rect):
    """The pixels of a rectangle of the window's client area, as raw RGB."""
    x, y, _, _ = window.geometry()
    left, top, right, bottom = rect
    return subprocess.run(["import", "-silent", "-window", "root", "-crop",
                           "%dx%d+%d+%d" % (right - left, bottom - top, x + left, y + top), "+repage", "rgb:-"],
                          check=True, stdin=subprocess.DEVNULL, capture_output=True, timeout=30).stdout


def wait_painted(window, what):
    """Shown again and painted: Wine maps the window at once, but its thread
    paints only once Wine has given up waiting for a window manager."""
    wait_until(lambda: window.visible() and any(pixels(window, PAINTED_PROBE)), 10, what)


def type_folder(window, text):
    """Replaces the edit box's text and presses elsewhere, which applies it;
    the edit box's pixels while the text was typed."""
    window.click_rect(CUSTOM_EDIT)
    time.sleep(0.2)
    desktop.key("End", "shift+Home")
    desktop.type_text(text)
    time.sleep(0.3)
    typed = pixels(window, CUSTOM_EDIT)
    window.click_at(*CUSTOM_TITLE_POINT)
    time.sleep(0.5)
    return typed


def quit_seconds(process, click):
    """Seconds from a quitting click to the end of the process."""
    start = time.monotonic()
    click()
    wait_exit(process, 20)
    return time.monotonic() - start


def finished():
    """The finish step has written its keys: the finished page is up."""
    return read_config().get("install") == "1"


def check_nothing_installed():
    check(stand_in_runs("install") == [], "a setup program ran: %r" % stand_in_runs("install"))
    gets = [e for e in cloud_log() if e.get("role") == "cdn" and e.get("method") == "GET"]
    check(gets == [], "the package was downloaded: %r" % [e.get("path") for e in gets])
    check(wine("reg", "query", standin.PRODUCT_KEY, "/reg:32") != 0, "an uninstall entry was written")


def cloud_log():
    return json.loads(cloud("log"))


def custom():
    """A folder typed into the edit box and the experience programme left: the
    setup program gets both, and the reporting ends with the choice."""
    clean_machine()
    cloud("reset")
    cloud("set?product=ok")
    with Collector(HOST, PORT) as collector:
        process = flow.start_installer()
        window = flow.installer_window(width=PAGE_WIDTH)
        time.sleep(0.5)
        shot(window, "custom", "1-first")
        window.click_rect(BEGIN_CUSTOM)
        time.sleep(0.8)
        shot(window, "custom", "2-custom")
        window.click_at(*CUSTOM_TITLE_POINT)
        time.sleep(0.3)
        shown = pixels(window, CUSTOM_EDIT)
        # A relative path, characters no file name may hold, an empty name.
        for text in ("TarvelCustom\\Sub", "C:\\Tar<vel>", "C:\\a\\\\b"):
            typed = type_folder(window, text)
            check(typed != shown, "typing %r changed nothing" % text)
            check(pixels(window, CUSTOM_EDIT) == shown, "the invalid folder %r did not give way to the previous" % text)
        type_folder(window, CUSTOM_PARENT)
        check(pixels(window, CUSTOM_EDIT) != shown, "the typed folder was not taken")
        window.click_rect(CUSTOM_OPT_IN)
        time.sleep(0.5)
        shot(window, "custom", "3-typed-opted-out")
        window.click_rect(CUSTOM_INSTALL)
        wait_until(finished, 90, "the finished page")
        time.sleep(0.5)
        shot(window, "custom", "4-finished")
        window.click_rect(FINISHED_START)
        wait_exit(process, 20)
        time.sleep(1.0)
        records = collector.records()

    names = event_names(records)
    print("events:", names)
    check(in_order(names, ["pSoftInstall", "vInstallPage", "vInstallPage", "pConfirmInstall", "vJoinPlan"]),
          "events: %r" % names)
    check(events(records, "vInstallPage") == [{"is_reinstall": False, "windows_name": "立即安装"},
                                              {"is_reinstall": False, "windows_name": "自定义安装"}],
          "vInstallPage: %r" % events(records, "vInstallPage"))
    check(events(records, "pConfirmInstall") == [{"confirm_entrance": "开始安装"}],
          "pConfirmInstall: %r" % events(records, "pConfirmInstall"))
    check(events(records, "vJoinPlan") == [{"choose_join_plan": False}], "vJoinPlan: %r" % events(records, "vJoinPlan"))
    # Leaving the programme releases the reporting: nothing of any kind follows
    # the choice, not even the end of the run.
    last = records[-1] if records else {}
    check(last.get("event") == "vJoinPlan", "reported after vJoinPlan: %r" % records[-3:])
    check(clicks(records) == [(BEGIN, "0005"), (CUSTOM, "0005")], "clicks: %r" % clicks(records))

    setups = stand_in_runs("install")
    check(len(setups) == 1, "setup runs: %r" % setups)
    package = read_config().get("path", "")
    expected = '"%s" /SILENT /VERYSILENT /SP- /noicons -noexperience -nowelcome /DIR="%s"' % (package, CUSTOM_FOLDER)
    check(setups[0]["command_line"] == expected, "command line %r, expected %r" % (setups[0]["command_line"], expected))
    check(setups[0]["unknown"] == [], "switches the setup program ignored: %r" % setups[0]["unknown"])
    check(os.path.exists(unix_path(CUSTOM_FOLDER + "\\" + standin.PRODUCT_FILE)), "no product in " + CUSTOM_FOLDER)
    check(not os.path.exists(unix_path(INSTALL_FOLDER + "\\" + standin.PRODUCT_FILE)),
          "a product in the default folder")
    check(wine("reg", "query", standin.PRODUCT_KEY, "/reg:32") == 0, "no uninstall entry")
    print("custom: ok")


def plant_product():
    """The stand-in product (version 3.1.0.0) installed in OLD_FOLDER."""
    os.makedirs(unix_path(OLD_FOLDER), exist_ok=True)
    shutil.copy(BUILT_PRODUCT, unix_path(OLD_FOLDER + "\\" + standin.PRODUCT_FILE))
    icon = OLD_FOLDER + "\\" + standin.PRODUCT_FILE
    check(wine("reg", "add", standin.PRODUCT_KEY, "/v", "DisplayIcon", "/d", icon, "/f", "/reg:32") == 0,
          "could not register the installed product")


def update():
    """An older product is installed outside the usual folder: the custom page
    shows its folder unchanged on every visit, and a folder typed after the
    second visit still gets the product's subfolder."""
    clean_machine()
    cloud("reset")
    cloud("set?product=ok&version_code=3.2.0.0")
    plant_product()
    with Collector(HOST, PORT) as collector:
        process = flow.start_installer()
        window = flow.installer_window(width=PAGE_WIDTH)
        time.sleep(0.5)
        shot(window, "update", "1-first")
        shown = []
        for visit in (1, 2):
            window.click_rect(BEGIN_CUSTOM)
            time.sleep(0.8)
            shot(window, "update", "%d-custom-visit%d" % (visit + 1, visit))
            shown.append(pixels(window, CUSTOM_EDIT))
            if visit == 1:
                window.click_rect(CUSTOM_BACK)
                time.sleep(0.8)
        check(shown[0] == shown[1], "the second visit showed another folder than the first")
        type_folder(window, CUSTOM_PARENT)
        shot(window, "update", "4-typed")
        window.click_rect(CUSTOM_INSTALL)
        wait_until(finished, 90, "the finished page")
        time.sleep(0.5)
        window.click_rect(FINISHED_START)
        wait_exit(process, 20)
        time.sleep(1.0)
        records = collector.records()

    check(events(records, "vReInstall") == [], "an older product counted as up to date")
    setups = stand_in_runs("install")
    check(len(setups) == 1, "setup runs: %r" % setups)
    check(setups and setups[0]["dir"] == CUSTOM_FOLDER,
          "the setup program's folder %r, expected %r" % (setups[0]["dir"] if setups else None, CUSTOM_FOLDER))
    check(os.path.exists(unix_path(CUSTOM_FOLDER + "\\" + standin.PRODUCT_FILE)), "no product in " + CUSTOM_FOLDER)
    check(not os.path.exists(unix_path(CUSTOM_PARENT + "\\" + standin.PRODUCT_FILE)),
          "the product landed in the chosen folder itself")
    print("update: ok")


def late():
    """The installed product is as new as the server's, but the package
    query answers only after the window's two seconds: the comparison goes on
    without it, and the first page offers the installation."""
    delay = 4.0
    clean_machine()
    cloud("reset")
    cloud("set?product=ok&pkg_delay=%s" % delay)
    plant_product()
    with Collector(HOST, PORT) as collector:
        process = flow.start_installer()
        window = flow.installer_window()
        time.sleep(0.5)
        shot(window, "late", "1-first")
        check(window.geometry()[2] == PAGE_WIDTH, "the window is %r wide, not the first page" % window.geometry()[2])
        window.click_rect(BEGIN_CLOSE)
        find_dialog().click_rect(FIRST_BUTTON)
        wait_exit(process, 20)
        collector.wait_for(lambda r: events(r, "vSoftQuit"), 5)
        records = collector.records()
    check(events(records, "vReInstall") == [], "the reminder was reported: %r" % event_names(records))
    check(events(records, "vInstallPage") == [{"is_reinstall": False, "windows_name": "立即安装"}],
          "vInstallPage: %r" % events(records, "vInstallPage"))
    print("late package information: ok")


def slow():
    """A setup program that takes 18 s: the page goes on from the
    download's 80 % while it runs, and the finished page follows its end."""
    clean_machine()
    cloud("reset")
    cloud("set?product=slow")
    with Collector(HOST, PORT) as collector:
        process = flow.start_installer()
        window = flow.installer_window(width=PAGE_WIDTH)
        time.sleep(0.5)
        window.click_rect(BEGIN_INSTALL)
        collector.wait_for(lambda r: events(r, "vSoftInstallStart"), 60)
        # The bar shows 90 % ten seconds into the installation, eight before the setup program ends.
        wait_until(lambda: bar_filled_at(window, NINETY_PERCENT), 16, "the bar to pass 90 % during the installation")
        shot(window, "slow", "1-installing")
        check(not finished() and stand_in_runs("install") == [], "the setup program ended before the bar's 90 %")
        wait_until(finished, 60, "the finished page")
        time.sleep(0.5)
        shot(window, "slow", "2-finished")
        window.click_rect(FINISHED_START)
        wait_exit(process, 20)
        records = collector.records()
    names = event_names(records)
    check(in_order(names, ["vSoftInstallStart", "pSoftInstallResult"]), "events: %r" % names)
    check(len(stand_in_runs("install")) == 1, "setup runs: %r" % stand_in_runs("install"))
    print("slow setup program: ok")


def bar_filled_at(window, point):
    """The bar's green at this point: red low, green high, in the first byte
    of each channel (the screen gives 8 or 16 bits per channel)."""
    x, y = point
    pixel = pixels(window, (x, y, x + 1, y + 1))
    width = len(pixel) // 3
    return pixel[0] < 100 and pixel[width] > 150


def cancel_from_begin():
    """The close button: the prompt's own close button and "取消" keep the page,
    "确认" ends the installer."""
    with Collector(HOST, PORT) as collector:
        process = flow.start_installer()
        window = flow.installer_window(width=PAGE_WIDTH)
        time.sleep(0.5)
        window.click_rect(BEGIN_CLOSE)
        dialog = find_dialog()
        shot(dialog, "cancel", "1-prompt-begin")
        for step, decline in (("closed", DIALOG_CLOSE), ("declined", SECOND_BUTTON)):
            dialog.click_rect(decline)
            check(desktop.wait_gone(dialog), "the prompt stayed after %s" % step)
            check(process.poll() is None and window.visible(), "the installer left after the prompt was %s" % step)
            time.sleep(0.3)
            shot(window, "cancel", "2-begin-" + step)
            window.click_rect(BEGIN_CLOSE)
            dialog = find_dialog()
        seconds = quit_seconds(process, lambda: dialog.click_rect(FIRST_BUTTON))
        collector.wait_for(lambda r: events(r, "vSoftQuit"), 5)
        records = collector.records()
    print("begin page: quit after %.2f s" % seconds)
    # The prompt and the main window are hidden on the way out.
    check(seconds < QUIT_SECONDS + 2 * WINE_WINDOW_SECONDS, "the installer took %.2f s to end" % seconds)
    check(clicks(records) == [(BEGIN, "0001"), (BEGIN, "0001"), (CANCEL_FROM_BEGIN, "0002"), (BEGIN, "0001"),
                              (CANCEL_FROM_BEGIN, "0001")], "clicks: %r" % clicks(records))
    check(events(records, "pCancelInstall") == [{"is_reinstall": False, "windows_name": "立即安装"}],
          "pCancelInstall: %r" % events(records, "pCancelInstall"))
    names = event_names(records)
    check(in_order(names, ["vInstallPage", "pCancelInstall", "vSoftQuit"]) and "pConfirmInstall" not in names,
          "events: %r" % names)


def cancel_from_custom():
    """The custom page has no close button: the system's close request opens
    the prompt, and a second request while it is open opens no other."""
    with Collector(HOST, PORT) as collector:
        process = flow.start_installer()
        window = flow.installer_window(width=PAGE_WIDTH)
        time.sleep(0.5)
        window.click_rect(BEGIN_CUSTOM)
        time.sleep(0.5)
        check(post("close") == 0, "no installer window to close")
        dialog = find_dialog()
        check(post("close") == 0, "no installer window to close")
        time.sleep(0.5)
        check(len(prompts()) == 1, "a second close request opened a second prompt")
        shot(dialog, "cancel", "3-prompt-custom")
        dialog.click_rect(SECOND_BUTTON)
        check(desktop.wait_gone(dialog), "the prompt stayed after 取消")
        time.sleep(0.3)
        check(process.poll() is None and window.visible(), "the installer left after 取消")
        shot(window, "cancel", "4-custom-declined")
        check(post("close") == 0, "no installer window to close")
        dialog = find_dialog()
        seconds = quit_seconds(process, lambda: dialog.click_rect(FIRST_BUTTON))
        collector.wait_for(lambda r: events(r, "vSoftQuit"), 5)
        records = collector.records()
    print("custom page: quit after %.2f s" % seconds)
    check(seconds < QUIT_SECONDS + 2 * WINE_WINDOW_SECONDS, "the installer took %.2f s to end" % seconds)
    check(clicks(records) == [(BEGIN, "0005"), (CANCEL_FROM_CUSTOM, "0002"), (CANCEL_FROM_CUSTOM, "0001")],
          "clicks: %r" % clicks(records))
    check(events(records, "pCancelInstall") == [{"is_reinstall": False, "windows_name": "自定义安装"}],
          "pCancelInstall: %r" % events(records, "pCancelInstall"))


def cancel():
    clean_machine()
    cloud("reset")
    cloud("set?product=ok")
    cancel_from_begin()
    cancel_from_custom()
    check_nothing_installed()
    print("cancel: ok")


def diskspace():
    """The product's size arrives after the first page is up and exceeds every
    volume: installing stops at the message box, the custom page warns, and
    the first page no longer installs."""
    delay = 2.0
    clean_machine()
    cloud("reset")
    cloud("set?product=ok&installation_size=%d&pkg_delay=%s" % (64 << 40, delay))
    with Collector(HOST, PORT) as collector:
        process = flow.start_installer()
        window = flow.installer_window(width=PAGE_WIDTH)
        asked = wait_until(lambda: [e for e in cloud_log() if e.get("path", "").endswith("/getAppVersion")], 20,
                           "the package query")
        time.sleep(max(0.0, asked[0]["time"] + delay + 1.0 - time.time()))
        shot(window, "diskspace", "1-first")
        window.click_rect(BEGIN_INSTALL)
        box = flow.installer_window(title="路径错误", timeout=10)
        time.sleep(0.5)
        shot(box, "diskspace", "2-message")
        check(window.visible(), "the main window is gone behind the message box")
        desktop.key("Return")
        check(desktop.wait_gone(box), "the message box stayed after Return")
        time.sleep(0.3)
        shot(window, "diskspace", "3-first-after")
        window.click_rect(BEGIN_CUSTOM)
        time.sleep(0.8)
        shot(window, "diskspace", "4-custom-warning")
        window.click_rect(CUSTOM_INSTALL)
        window.click_rect(CUSTOM_BACK)
        time.sleep(0.8)
        shot(window, "diskspace", "5-first-disabled")
        window.click_rect(BEGIN_INSTALL)
        time.sleep(1.0)
        check(process.poll() is None and window.visible(), "the installer left the first page")
        window.click_rect(BEGIN_CLOSE)
        dialog = find_dialog()
        dialog.click_rect(FIRST_BUTTON)
        wait_exit(process, 20)
        collector.wait_for(lambda r: events(r, "vSoftQuit"), 5)
        records = collector.records()
    names = event_names(records)
    print("events:", names)
    # One attempt only: the disabled buttons of the second try post nothing.
    check(events(records, "pConfirmInstall") == [{"confirm_entrance": "立即安装"}],
          "pConfirmInstall: %r" % events(records, "pConfirmInstall"))
    check(events(records, "vJoinPlan") == [{"choose_join_plan": True}], "vJoinPlan: %r" % events(records, "vJoinPlan"))
    check(events(records, "vInstallPathError") == [{"error_status": "磁盘空间不足"}],
          "vInstallPathError: %r" % events(records, "vInstallPathError"))
    check(in_order(names, ["pConfirmInstall", "vJoinPlan", "vInstallPathError", "vInstallPage", "pCancelInstall"]),
          "events: %r" % names)
    check("vSoftDownloadStart" not in names, "the download started")
    check_nothing_installed()
    print("diskspace: ok")


def tray():
    """The progress page hides to the notification area and comes back, a
    second start brings it back, and a close request cannot end the download."""
    clean_machine()
    cloud("reset")
    # The download connections go silent after every few kilobytes and end,
    # and the workers resume: the page stays up for the steps below.
    cloud("set?product=ok&stall_after=8192&stall_seconds=1.0&stall_count=24")
    with Collector(HOST, PORT) as collector:
        process = flow.start_installer()
        window = flow.installer_window(width=PAGE_WIDTH)
        time.sleep(0.5)
        window.click_rect(BEGIN_INSTALL)
        time.sleep(0.8)
        shot(window, "tray", "1-progress")

        window.click_rect(PROGRESS_HIDE)
        check(desktop.wait_gone(window), "the hide button left the window on the screen")
        # With no notification area on the display, Wine keeps the icons in a
        # window of its own; a click there reaches the installer as it would.
        tray = desktop.find_window("Wine System Tray", timeout=10)
        time.sleep(0.3)
        shot(tray, "tray", "2-icon")
        left, top, _, _ = tray.geometry()
        desktop.move_pointer(left + TRAY_ICON[0] - 2, top + TRAY_ICON[1] - 2)
        time.sleep(0.5)
        check(not window.visible(), "moving over the icon showed the window")
        tray.click_at(*TRAY_ICON)
        wait_painted(window, "the icon's click to show the window")
        check(desktop.wait_gone(tray), "the icon stayed after the window came back")
        shot(window, "tray", "3-back")

        window.click_rect(PROGRESS_HIDE)
        check(desktop.wait_gone(window), "the hide button left the window on the screen")
        tray = desktop.find_window("Wine System Tray", timeout=10)
        second = flow.start_installer()
        check(wait_exit(second, 30) == 0, "the second start failed")
        wait_painted(window, "the second start to show the window")
        check(desktop.wait_gone(tray), "the icon stayed after the second start")
        shot(window, "tray", "4-back-again")

        check(post("close") == 0, "no installer window to close")
        time.sleep(1.0)
        check(process.poll() is None and window.visible(), "a close request ended the download")
        check(prompts() == [], "a close request during the download opened the prompt")
        check(events(collector.records(), "pSoftDownloadResult") == [],
              "the download ended before the close request: make it slower")

        wait_until(finished, 90, "the finished page")
        time.sleep(0.5)
        seconds = quit_seconds(process, lambda: window.click_rect(FINISHED_START))
        collector.wait_for(lambda r: events(r, "vSoftQuit"), 5)
        records = collector.records()
    print("finished page: quit after %.2f s" % seconds)
    # The main window is destroyed while it is shown.
    check(seconds < QUIT_SECONDS + WINE_WINDOW_SECONDS, "the installer took %.2f s to end" % seconds)
    progress = [c for c in clicks(records) if c[0] == PROGRESS]
    check(progress == [(PROGRESS, "0001"), (PROGRESS, "0002"), (PROGRESS, "0001")], "progress clicks: %r" % progress)
    names = event_names(records)
    check(in_order(names, ["vSoftDownloadStart", "pSoftDownloadResult", "pSoftInstallResult", "vSoftQuit"]),
          "events: %r" % names)
    # The second start only brought the first to the front: it reported
    # neither a start nor a quit of its own.
    check(names.count("pSoftInstall") == 1 and names.count("vSoftQuit") == 1, "starts and quits: %r" % names)
    check(len(stand_in_runs("install")) == 1, "setup runs: %r" % stand_in_runs("install"))
    print("tray: ok")


CASES = {"custom": custom, "update": update, "late": late, "slow": slow, "cancel": cancel, "diskspace": diskspace,
         "tray": tray}


def remove_custom_folder():
    for folder in (CUSTOM_PARENT, OLD_FOLDER):
        path = unix_path(folder)
        if os.path.isdir(path):
            shutil.rmtree(path)


if __name__ == "__main__":
    if len(sys.argv) != 2 or sys.argv[1] not in CASES:
        sys.exit("usage: pages_e2e.py %s" % "|".join(CASES))
    try:
        CASES[sys.argv[1]]()
    finally:
        clean_machine()
        remove_custom_folder()
