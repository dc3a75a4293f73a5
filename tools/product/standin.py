"""What an end-to-end script needs to check the stand-in setup program,
product and browser (built by tools/product/CMakeLists.txt; the local cloud
serves the setup program with the scenario key product): the log they append
to, the product's uninstall key, which the setup program writes in the 32-bit
registry view, and where a test puts the browser in the prefix.

Each run appends one JSON object as a line to LOG, a path in the Wine prefix:

    {"program": "install", "command_line": ..., "dir": ..., "unknown": [...], "exit": ...}
    {"program": "product", "command_line": ..., "show_command": ..., "cwd": ...}
    {"program": "browser", "command_line": ...}

command_line is GetCommandLineW() exactly; dir is the /DIR folder as given
("" without one); unknown lists the switches the setup program ignored;
show_command is STARTUPINFO's wShowWindow, or -1 without STARTF_USESHOWWINDOW.
The browser started with STAY_SWITCH is one the user was already running.
"""

import json
import os

LOG = "C:\\TarvelStandIn\\log.jsonl"
PRODUCT_KEY = ("HKLM\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\"
               "{CC98B63F-FEE3-45C3-89F5-C17B49A61F94}_is1")
PRODUCT_FILE = "Tarvel.exe"
BROWSER_FILE = "standin-chrome.exe"
BROWSER_PATH = "C:\\TarvelStandIn\\Browser\\" + BROWSER_FILE
STAY_SWITCH = "--stay"


def read_log(path):
    """The entries of the log at this path on this machine, oldest first."""
    if not os.path.exists(path):
        return []
    with open(path, encoding="utf-8") as f:
        return [json.loads(line) for line in f]


def opened_address(entry):
    """The web address a browser run was handed: its command line from the
    first "http", without the quotes a shell command may put around it; None
    for the already running browser or a run without an address."""
    line = entry["command_line"]
    at = line.find("http")
    if STAY_SWITCH in line.split() or at < 0:
        return None
    return line[at:].strip().strip('"')
