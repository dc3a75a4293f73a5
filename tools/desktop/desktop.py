"""Drives the installer's windows on an X display as a user would: finds a
window by its title, clicks at points of it, types, presses keys and saves
screenshots. The end-to-end tests and the demo use it; it needs DISPLAY,
xdotool and ImageMagick's import.

Under Wine without a window manager a borderless popup sits at exactly the
screen position Windows gave it, so a widget's rectangle in the window's
client area plus the window's position is where a user would click.
"""

import re
import subprocess
import time


class Window:
    def __init__(self, window_id):
        self.id = window_id

    def geometry(self):
        """(x, y, width, height) of the window on the screen."""
        out = xdotool("getwindowgeometry", "--shell", self.id)
        values = dict(line.split("=", 1) for line in out.splitlines() if "=" in line)
        return int(values["X"]), int(values["Y"]), int(values["WIDTH"]), int(values["HEIGHT"])

    def visible(self):
        """Whether the window shows; taken as showing when the search does not
        answer in time (see visible_windows), so that a caller waits on."""
        try:
            return self.id in xdotool("search", "--onlyvisible", "--name", ".*", check=False, timeout=5).split()
        except subprocess.TimeoutExpired:
            return True

    def click_at(self, x, y, button=1):
        """A click at (x, y) of the window's client area."""
        left, top, _, _ = self.geometry()
        move_pointer(left + x, top + y)
        time.sleep(0.05)
        xdotool("click", str(button))

    def click_rect(self, rect):
        """A click at the centre of a (left, top, right, bottom) rectangle."""
        left, top, right, bottom = rect
        self.click_at((left + right) // 2, (top + bottom) // 2)

    def screenshot(self, path):
        """The window's pixels as they are on the screen, layered windows included."""
        left, top, width, height = self.geometry()
        subprocess.run(["import", "-silent", "-window", "root", "-crop",
                        "%dx%d+%d+%d" % (width, height, left, top), "+repage", path],
                       check=True, stdin=subprocess.DEVNULL, timeout=30)


def pointer():
    """The pointer's (x, y) on the screen."""
    values = dict(line.split("=", 1) for line in xdotool("getmouselocation", "--shell").splitlines() if "=" in line)
    return int(values["X"]), int(values["Y"])


def move_pointer(x, y, timeout=5):
    """Moves the pointer to (x, y) on the screen and waits until it is there.
    Not `mousemove --sync`: sent to where the pointer already is, that waited
    15 s for a movement that never came."""
    xdotool("mousemove", str(x), str(y))
    deadline = time.monotonic() + timeout
    while pointer() != (x, y):
        if time.monotonic() > deadline:
            raise RuntimeError("the pointer did not reach (%d, %d)" % (x, y))
        time.sleep(0.01)


def xdotool(*args, check=True, timeout=30):
    result = subprocess.run(["xdotool", *args], stdin=subprocess.DEVNULL, capture_output=True, text=True,
                            timeout=timeout)
    if check and result.returncode != 0:
        raise RuntimeError("xdotool %s: %s" % (" ".join(args), result.stderr.strip()))
    return result.stdout


def find_window(title, timeout=60, width=None, program=None):
    """The visible window with exactly this title (and width, when given).
    With program (a file name), only that program's windows: Wine names a
    window's X class after its program's file name in lower case, which tells
    them from the windows of tests that run beside it on the same display.
    The first window of a fresh wineserver waits for Wine's desktop process,
    which on a loaded machine has taken more than 30 s."""
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        for window in visible_windows(title, program):
            try:
                if width is None or window.geometry()[2] == width:
                    return window
            except (RuntimeError, KeyError):
                continue
        time.sleep(0.2)
    raise TimeoutError("no visible window titled %r within %d s" % (title, timeout))


def visible_windows(title, program=None):
    """The visible windows with exactly this title, of program when given;
    none when the search does not answer within a few seconds (seen under
    load: a search that never returned while the next one did), so that a
    caller's polling tries again."""
    try:
        ids = xdotool("search", "--onlyvisible", "--name", "^%s$" % title, check=False, timeout=5).split()
        if program:
            owned = xdotool("search", "--classname", "^%s$" % re.escape(program.lower()), check=False, timeout=5)
            ids = [i for i in ids if i in set(owned.split())]
    except subprocess.TimeoutExpired:
        return []
    return [Window(i) for i in ids]


def wait_gone(window, timeout=10):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        if not window.visible():
            return True
        time.sleep(0.1)
    return False


def type_text(text):
    xdotool("type", "--delay", "20", text)


def key(*names):
    xdotool("key", *names)
