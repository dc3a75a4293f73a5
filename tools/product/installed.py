"""What an installation leaves in a Wine prefix: the installer's config.ini,
read as the installer writes it, and the stand-in product; and how to take
them away again.
"""

import glob
import os
import subprocess

import standin

INSTALL_FOLDER = "C:\\Program Files (x86)\\Draymont\\Tarvel"


def config_path(drive_c):
    """config.ini in the installing user's roaming folder, or None."""
    found = glob.glob(os.path.join(drive_c, "users", "*", "AppData", "Roaming", "DraymontPkg", "TARVELAPP",
                                   "config.ini"))
    return found[0] if found else None


def read_config(drive_c):
    """The keys of config.ini as a dict; empty when there is none."""
    path = config_path(drive_c)
    if path is None:
        return {}
    with open(path, "rb") as f:
        raw = f.read()
    text = raw.decode("utf-16") if raw[:2] == b"\xff\xfe" else raw.decode("latin-1")
    values = {}
    for line in text.splitlines():
        key, sep, value = line.strip().partition("=")
        if sep:
            values[key] = value
    return values


def prefix_path(drive_c, windows_path):
    """Where a C: path of the prefix lies on this machine, matching names
    case-insensitively as Windows does."""
    if windows_path[:3].upper() != "C:\\":
        raise ValueError("not a C: path: " + windows_path)
    path = drive_c
    for part in windows_path[3:].split("\\"):
        names = {name.lower(): name for name in os.listdir(path)} if os.path.isdir(path) else {}
        path = os.path.join(path, names.get(part.lower(), part))
    return path


def remove_installation(wine_run, drive_c):
    """Leaves the prefix as before any installation of the stand-in product:
    no uninstall entry in either registry view, no product, no stand-in log and
    no config.ini."""
    for view in ("/reg:32", "/reg:64"):
        subprocess.run([wine_run, "reg", "delete", standin.PRODUCT_KEY, "/f", view], stdin=subprocess.DEVNULL,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=60)
    for windows_path in (standin.LOG, INSTALL_FOLDER + "\\" + standin.PRODUCT_FILE):
        path = prefix_path(drive_c, windows_path)
        if os.path.exists(path):
            os.remove(path)
    path = config_path(drive_c)
    if path:
        os.remove(path)
