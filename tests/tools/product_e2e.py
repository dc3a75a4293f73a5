"""The stand-in product as the installer meets it. The local cloud serves each
stand-in setup program with its real MD5, and an animated banner. Started
under Wine with the installer's silent command line, the setup program
records that exact line, installs Tarvel.exe with its version resource and
writes the uninstall entry in the 32-bit registry view only; the refusing
build exits 5 and a line without /DIR exits 2, both installing nothing; the
invalid package cannot be started at all; the installed product records how
it was started.

    product_e2e.py
"""

import hashlib
import http.client
import json
import os
import re
import shutil
import struct
import subprocess
import sys
import tempfile
import urllib.parse

sys.path.insert(0, os.path.join(os.environ["TARVEL_SOURCE_DIR"], "tools", "cloud"))
sys.path.insert(0, os.path.join(os.environ["TARVEL_SOURCE_DIR"], "tools", "product"))

from cloud import BANNER_PATH, PKG_INFO_PATH, content_folder  # noqa: E402
from e2e import BINARY, PORT, WINE_RUN, check, cloud, fail, unix_path  # noqa: E402
from loopback import cloud_control, read_env  # noqa: E402
from standin import LOG, PRODUCT_FILE, PRODUCT_KEY, read_log  # noqa: E402

ENV_FILE = os.path.join(BINARY, "endpoints.env")
GATEWAY = read_env(ENV_FILE)["TARVEL_GATEWAY_HOST"]
CONTENT = content_folder(ENV_FILE)
LAUNCH = os.path.join(BINARY, "tests", "tools", "exact_launch.exe")
ROOT = "C:\\TarvelProductE2E"
PACKAGE = ROOT + "\\download\\tarvel_setup.exe"
FOLDER = ROOT + "\\Program Files\\Tarvel"
OTHER_FOLDER = ROOT + "\\Other"
SW_HIDE = "0"
NOT_STARTED = 90  # exact_launch.exe could not start the program
RUN_TIMEOUT = 120

SILENT = " /SILENT /VERYSILENT /SP- /noicons "
# product, the command line after the package's quoted path, exit code, the
# folder it installs into (None: installs nothing), switches it does not know.
# The last run leaves the product installed for the product's own check.
SETUP_RUNS = [
    ("fail5", SILENT + '-nowelcome /DIR="%s"' % FOLDER, 5, None, []),
    ("ok", SILENT + "-nowelcome", 2, None, []),
    ("ok", ' /silent /Verysilent /sp- /NOICONS -noexperience -NoWelcome /LOG /dir="%s\\"' % OTHER_FOLDER, 0,
     OTHER_FOLDER, ["/LOG"]),
    ("ok", SILENT + '-nowelcome /DIR="%s"' % FOLDER, 0, FOLDER, []),
]


def wine(*args):
    """Exit code and standard output. The output goes through a file: a Wine
    helper process that inherited a pipe would hold the run open."""
    with tempfile.TemporaryFile() as out:
        code = subprocess.run([WINE_RUN, *args], stdin=subprocess.DEVNULL, stdout=out, stderr=subprocess.DEVNULL,
                              timeout=RUN_TIMEOUT).returncode
        out.seek(0)
        return code, out.read().decode("utf-8", "replace")


def http_get(host, port, path):
    connection = http.client.HTTPConnection(host, port, timeout=30)
    try:
        connection.request("GET", path)
        reply = connection.getresponse()
        body = reply.read()
        check(reply.status == 200, "GET %s from %s: %d" % (path, host, reply.status))
        return body
    finally:
        connection.close()


def served_package(product):
    """The package the CDN serves for this product, after checking it against
    the size and MD5 of the gateway's reply."""
    cloud("set?product=" + product)
    data = json.loads(http_get(GATEWAY, PORT, PKG_INFO_PATH))["data"]
    url = urllib.parse.urlsplit(data["downloadUrl"])
    body = http_get(url.hostname, url.port, url.path)
    check(data.get("md5") == hashlib.md5(body).hexdigest(), "%s: md5 %r of a different package" % (product, data))
    check(int(data["size"]) == len(body), "%s: size %s of %d bytes" % (product, data["size"], len(body)))
    return body


def product_version(executable):
    """The ProductVersion text of a version resource, read from the file's bytes."""
    key = re.escape("ProductVersion\0".encode("utf-16-le"))
    # The value starts at the next 32-bit boundary: after one more NUL or none.
    found = re.search(key + rb"(?:\0\0)?((?:[0-9.]\0)+)\0\0", executable)
    return found.group(1).decode("utf-16-le") if found else None


def skip_sub_blocks(data, at):
    while data[at]:
        at += data[at] + 1
    return at + 1


def gif_frames(data):
    """The logical screen's size and each frame's delay (hundredths of a second)."""
    check(data[:6] == b"GIF89a", "not a GIF89a: %r" % data[:16])
    width, height, flags = struct.unpack("<HHB", data[6:11])
    at = 13 + (3 << ((flags & 7) + 1) if flags & 0x80 else 0)
    delays, delay = [], None
    while data[at] != 0x3B:
        if data[at] == 0x21:
            if data[at + 1] == 0xF9:
                delay = struct.unpack("<H", data[at + 4:at + 6])[0]
            at = skip_sub_blocks(data, at + 2)
        elif data[at] == 0x2C:
            flags = data[at + 9]
            at += 10 + (3 << ((flags & 7) + 1) if flags & 0x80 else 0)
            at = skip_sub_blocks(data, at + 1)
            delays.append(delay)
            delay = None
        else:
            fail("GIF block 0x%02x at %d" % (data[at], at))
    return (width, height), delays


def uninstall_entry(view):
    """The product's uninstall values in one registry view; None without the key."""
    code, out = wine("reg", "query", PRODUCT_KEY, view)
    if code != 0:
        return None
    values = {}
    for line in out.splitlines():
        parts = line.strip().split(None, 2)
        if len(parts) == 3 and parts[1].startswith("REG_"):
            values[parts[0]] = parts[2]
    return values


def log_lines():
    return read_log(unix_path(LOG))


def clean():
    for view in ("/reg:32", "/reg:64"):
        wine("reg", "delete", PRODUCT_KEY, "/f", view)
    shutil.rmtree(unix_path(ROOT), ignore_errors=True)
    if os.path.exists(unix_path(LOG)):
        os.remove(unix_path(LOG))


def check_cloud(version_code):
    for product in ("ok", "fail5", "slow"):
        with open(os.path.join(CONTENT, product, "install.exe"), "rb") as f:
            check(served_package(product) == f.read(), "the cloud serves another file as product=" + product)
    invalid = served_package("invalid")
    check(invalid[:2] != b"MZ", "the invalid package looks like an executable")
    try:
        cloud_control(PORT, "set?product=nonsense")
        fail("the cloud took product=nonsense")
    except RuntimeError:
        pass

    with open(os.path.join(CONTENT, PRODUCT_FILE), "rb") as f:
        version = product_version(f.read())
    check(version == version_code, "Tarvel.exe version %r, the gateway's %r" % (version, version_code))

    banner = json.loads(http_get(GATEWAY, PORT, BANNER_PATH + "?appId=81974195"))
    url = urllib.parse.urlsplit(banner["data"]["ProductsShow"]["gif_url"])
    (width, height), delays = gif_frames(http_get(url.hostname, url.port, url.path))
    print("banner: %d x %d, delays %r" % (width, height, delays))
    check(width == 2 * height, "the banner is %d x %d, not 2:1" % (width, height))
    check(len(delays) > 1 and all(d and d > 0 for d in delays), "banner frame delays %r" % delays)


def check_setup_run(product, switches, exit_code, folder, unknown):
    clean()
    os.makedirs(os.path.dirname(unix_path(PACKAGE)))
    with open(unix_path(PACKAGE), "wb") as f:
        f.write(served_package(product))
    command_line = '"%s"%s' % (PACKAGE, switches)
    code, out = wine(LAUNCH, command_line, SW_HIDE)
    check(code == exit_code, "%s: exit code %d, not %d: %s" % (command_line, code, exit_code, out))
    dir_switch = re.search('/dir="([^"]*)"', switches, re.IGNORECASE)
    expected = {"program": "install", "command_line": command_line, "dir": dir_switch.group(1) if dir_switch else "",
                "unknown": unknown, "exit": exit_code}
    check(log_lines() == [expected], "%s: log %r" % (command_line, log_lines()))

    entry = uninstall_entry("/reg:32")
    check(uninstall_entry("/reg:64") is None, "an uninstall key in the 64-bit view")
    if folder is None:
        check(entry is None, "%s: an uninstall entry %r" % (command_line, entry))
        check(not os.path.exists(unix_path(FOLDER)) and not os.path.exists(unix_path(OTHER_FOLDER)),
              "%s installed files" % command_line)
        return
    product_file = folder + "\\" + PRODUCT_FILE
    with open(os.path.join(CONTENT, PRODUCT_FILE), "rb") as built, open(unix_path(product_file), "rb") as installed:
        check(installed.read() == built.read(), "the installed Tarvel.exe differs from the built one")
    check(entry is not None and entry.get("DisplayIcon") == product_file and
          entry.get("InstallLocation") == folder + "\\" and entry.get("DisplayName") == "Tarvel",
          "%s: uninstall entry %r" % (command_line, entry))


def check_product_start():
    """Started as a program of the installed product, it records how."""
    os.remove(unix_path(LOG))
    command_line = '"%s\\%s" --from-test' % (FOLDER, PRODUCT_FILE)
    code, out = wine(LAUNCH, command_line, SW_HIDE, FOLDER)
    check(code == 0, "Tarvel.exe exit code %d: %s" % (code, out))
    expected = {"program": "product", "command_line": command_line, "show_command": 0, "cwd": FOLDER}
    check(log_lines() == [expected], "product log %r" % log_lines())


def check_invalid_package():
    clean()
    os.makedirs(os.path.dirname(unix_path(PACKAGE)))
    with open(unix_path(PACKAGE), "wb") as f:
        f.write(served_package("invalid"))
    code, out = wine(LAUNCH, '"%s"%s-nowelcome /DIR="%s"' % (PACKAGE, SILENT, FOLDER), SW_HIDE)
    print("invalid package:", out.strip())
    check(code == NOT_STARTED, "the invalid package: exit code %d" % code)
    check(log_lines() == [] and uninstall_entry("/reg:32") is None, "the invalid package ran")


def main():
    cloud("reset")
    version_code = json.loads(http_get(GATEWAY, PORT, PKG_INFO_PATH))["data"]["versionCode"]
    try:
        check_cloud(version_code)
        for run in SETUP_RUNS:
            check_setup_run(*run)
        check_product_start()
        check_invalid_package()
    finally:
        clean()
        cloud("reset")
    print("stand-in product: ok")


main()
