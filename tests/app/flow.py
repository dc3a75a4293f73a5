"""What the scripts that drive the installer through its windows share:
starting it under a channel's file name, waiting, screenshots, the machine
before and after, the stand-in browser, and the order of the events the
collector received.
"""

import atexit
import os
import shutil
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.environ["TARVEL_SOURCE_DIR"], "tools", "cloud"))
sys.path.insert(0, os.path.join(os.environ["TARVEL_SOURCE_DIR"], "tools", "desktop"))
sys.path.insert(0, os.path.join(os.environ["TARVEL_SOURCE_DIR"], "tools", "product"))

import desktop  # noqa: E402
import installed  # noqa: E402
import pages  # noqa: E402
import standin  # noqa: E402
from e2e import BINARY, PREFIX_DRIVE_C, WINE_RUN, fail, unix_path  # noqa: E402
from installed import INSTALL_FOLDER  # noqa: E402,F401

BUILT_INSTALLER = os.path.join(BINARY, "TarvelSetup.exe")
BUILT_BROWSER = os.path.join(BINARY, "tools", "product", "browser", standin.BROWSER_FILE)
ARTIFACTS = os.path.join(BINARY, "artifacts")


def wine(*args):
    return subprocess.run([WINE_RUN, *args], stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                          stderr=subprocess.DEVNULL, timeout=60).returncode


def wine_output(*args):
    """What a Wine program printed, or None when it failed."""
    result = subprocess.run([WINE_RUN, *args], stdin=subprocess.DEVNULL, capture_output=True, timeout=60)
    return result.stdout.decode("utf-8", "replace") if result.returncode == 0 else None


# Every installer a script started: one that a failed check left running would
# make the next test's installer bring it to the front and leave.
_started = []


@atexit.register
def _end_started_installers():
    for process in _started:
        if process.poll() is None:
            process.kill()
            process.wait()


def start_installer(channel="web"):
    """The installer started as downloaded from a channel's page: the file name
    carries the channel. Ended when the script ends, if it still runs."""
    path = os.path.join(BINARY, "tests", "app", "flow", installer_name(channel))
    os.makedirs(os.path.dirname(path), exist_ok=True)
    _replace_file(BUILT_INSTALLER, path)
    # What Wine prints of a crash goes to a file, never a pipe: a Wine helper
    # process that inherited a pipe would hold the run open.
    os.makedirs(ARTIFACTS, exist_ok=True)
    log = os.path.join(ARTIFACTS, "installer-%d-%d.log" % (os.getpid(), len(_started) + 1))
    with open(log, "wb") as output:
        process = subprocess.Popen([WINE_RUN, path], stdin=subprocess.DEVNULL, stdout=output, stderr=output)
    process.log = log
    _started.append(process)
    return process


def _replace_file(source, path):
    """Puts a copy of source at path through a new file. An installer started
    before may still run from path: Windows refuses to write into a running
    program's file, Linux lets the write truncate it, and that drops even the
    private copies of the pages mapped from it. Wine maps a section straight
    from the file when it starts on a page boundary there; for the import
    table the running installer then reads the file's unresolved entries back
    and dies at its next call into the system."""
    fresh = path + ".new"
    shutil.copy(source, fresh)
    os.replace(fresh, path)


def installer_name(channel="web"):
    """The installer's file name as downloaded from a channel's page."""
    return "TarvelSetup_%s.exe" % channel


def installer_window(width=None, timeout=60, channel="web", title=pages.TITLE):
    """A window of the installer started for this channel, never one of a test
    program that runs beside it on the same display."""
    return desktop.find_window(title, timeout=timeout, width=width, program=installer_name(channel))


def wait_exit(process, timeout, expected=0):
    """Waits for an installer that ends by itself; fails unless it exits with
    the expected code (a crash on quit would otherwise pass unseen)."""
    try:
        code = process.wait(timeout=timeout)
    except subprocess.TimeoutExpired:
        process.kill()
        fail("the installer did not end within %d s" % timeout)
    if code != expected:
        with open(process.log, "rb") as output:
            tail = output.read()[-3000:].decode("utf-8", "replace")
        fail("the installer exited with %d, not %d; its output ended with:\n%s" % (code, expected, tail))
    return code


def shot(window, case, page):
    """Saves <build>/artifacts/flow-<case>-<page>.png."""
    os.makedirs(ARTIFACTS, exist_ok=True)
    window.screenshot(os.path.join(ARTIFACTS, "flow-%s-%s.png" % (case, page)))


def read_config():
    return installed.read_config(PREFIX_DRIVE_C)


def clean_machine():
    """No product, no stand-in log and no config.ini."""
    installed.remove_installation(WINE_RUN, PREFIX_DRIVE_C)


def stand_in_runs(program):
    """The stand-in log's entries of one program ("install" or "product")."""
    return [entry for entry in standin.read_log(unix_path(standin.LOG)) if entry["program"] == program]


def wait_until(condition, timeout, what):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        value = condition()
        if value:
            return value
        time.sleep(0.2)
    fail("waited %d s for %s" % (timeout, what))


def event_names(records):
    return [r.get("event") for r in records if r.get("record") == "event"]


def in_order(names, expected):
    """expected appears in names in this order, other events between them allowed."""
    at = 0
    for name in names:
        if at < len(expected) and name == expected[at]:
            at += 1
    return at == len(expected)


def clicks(records):
    """(page code, action code) of every click record, in order."""
    texts = ([f.get("text") for f in r.get("fields", [])] for r in records if r.get("record") == "click")
    return [tuple(t[:2]) for t in texts]


class StandInBrowser:
    """The stand-in browser as the user's default browser and as the handler of
    web addresses, read where the installer reads them: the http UserChoice
    ProgId of the current user and that class's open command, and the http and
    https classes' open commands the shell runs for an address (the 64-bit
    view). On leaving, the earlier values come back and the files go.

        with StandInBrowser() as browser:
            browser.start_running()   # optional: a browser the user already runs
    """

    USER_CHOICE = "HKCU\\Software\\Microsoft\\Windows\\Shell\\Associations\\UrlAssociations\\http\\UserChoice"
    PROG_ID = "TarvelStandIn.Url"
    COMMANDS = ["HKCR\\%s\\shell\\open\\command" % name for name in ("http", "https")]
    # The running browser is a copy of the same name in another folder: the
    # installer launches the registered path only when it found the default
    # browser, and the running one's own path otherwise.
    RUNNING_PATH = "C:\\TarvelStandIn\\Running\\" + standin.BROWSER_FILE

    def __enter__(self):
        self.running = None
        self.saved = [(self.USER_CHOICE, "ProgId", _reg_value(self.USER_CHOICE, "ProgId"))]
        self.saved += [(key, None, _reg_value(key, None)) for key in self.COMMANDS]
        try:
            _place_browser(standin.BROWSER_PATH)
            command = '"%s" "%%1"' % standin.BROWSER_PATH
            values = [(self.USER_CHOICE, "ProgId", self.PROG_ID),
                      ("HKCR\\%s\\shell\\open\\command" % self.PROG_ID, None, command)]
            values += [(key, None, command) for key in self.COMMANDS]
            for key, name, value in values:
                _reg_set(key, name, value)
        except BaseException:
            self.__exit__()
            raise
        return self

    def start_running(self, seconds=90):
        """Starts the browser as one the user was working with before the
        installer was downloaded: it runs, and the installer file written
        after it shall be a second younger."""
        _place_browser(self.RUNNING_PATH)
        before = len(stand_in_runs("browser"))
        self.running = subprocess.Popen([WINE_RUN, self.RUNNING_PATH, standin.STAY_SWITCH, str(seconds)],
                                        stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                        stderr=subprocess.DEVNULL)
        wait_until(lambda: len(stand_in_runs("browser")) > before, 30, "the stand-in browser to start")
        time.sleep(1.1)

    def stop_running(self):
        if self.running is not None:
            self.running.kill()
            self.running.wait()
            self.running = None

    def launches(self):
        """(command line, address) of every run that was handed an address, oldest first."""
        found = ((entry["command_line"], standin.opened_address(entry)) for entry in stand_in_runs("browser"))
        return [(line, address) for line, address in found if address]

    def opened(self):
        """The addresses the browser was handed so far, oldest first."""
        return [address for _, address in self.launches()]

    def __exit__(self, *exc):
        self.stop_running()
        wine("reg", "delete", "HKCR\\" + self.PROG_ID, "/f", "/reg:64")
        for key, name, value in self.saved:
            if value is None:
                wine("reg", "delete", key, *(["/v", name] if name else ["/ve"]), "/f", "/reg:64")
            else:
                _reg_set(key, name, value)
        for path in (standin.BROWSER_PATH, self.RUNNING_PATH):
            path = unix_path(path)
            if os.path.exists(path):
                os.remove(path)
                os.rmdir(os.path.dirname(path))
        return False


def _place_browser(windows_path):
    path = unix_path(windows_path)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    shutil.copy(BUILT_BROWSER, path)


def _reg_value(key, name):
    """A string value of the 64-bit view (name None: the default value); None when absent."""
    out = wine_output("reg", "query", key, *(["/v", name] if name else ["/ve"]), "/reg:64")
    for line in (out or "").splitlines():
        if "REG_SZ" in line:
            return line.split("REG_SZ", 1)[1].strip()
    return None


def _reg_set(key, name, value):
    args = ["/v", name] if name else ["/ve"]
    if wine("reg", "add", key, *args, "/t", "REG_SZ", "/d", value, "/f", "/reg:64") != 0:
        fail("could not set %s %s" % (key, name or "(default)"))
