"""What an installation leaves in a Wine prefix: the installer's config.ini,
read as the installer writes it, and where it lies.
"""

import glob
import os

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
