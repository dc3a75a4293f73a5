"""What an end-to-end script needs to check the stand-in setup program and
product (built by tools/product/CMakeLists.txt, served by the local cloud
with the scenario key product): the log they append to, and the product's
uninstall key, which the setup program writes in the 32-bit registry view.

Each run appends one JSON object as a line to LOG, a path in the Wine prefix:

    {"program": "install", "command_line": ..., "dir": ..., "unknown": [...], "exit": ...}
    {"program": "product", "command_line": ..., "show_command": ..., "cwd": ...}

command_line is GetCommandLineW() exactly; dir is the /DIR folder as given
("" without one); unknown lists the switches the setup program ignored;
show_command is STARTUPINFO's wShowWindow, or -1 without STARTF_USESHOWWINDOW.
"""

import json
import os

LOG = "C:\\TarvelStandIn\\log.jsonl"
PRODUCT_KEY = ("HKLM\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\"
               "{CC98B63F-FEE3-45C3-89F5-C17B49A61F94}_is1")
PRODUCT_FILE = "Tarvel.exe"


def read_log(path):
    """The entries of the log at this path on this machine, oldest first."""
    if not os.path.exists(path):
        return []
    with open(path, encoding="utf-8") as f:
        return [json.loads(line) for line in f]
