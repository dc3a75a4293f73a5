"""The demo's closing report, in plain words: what the installer downloaded,
where the product went, what config.ini holds, which address went to the
browser, and the analytics events as the collector received them.

    report.py <build root> <records file> <installer exit code>

Run while the local cloud is still up: the download figures come from its
request log.
"""

import json
import os
import sys
import time

here = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(here, "..", "cloud"))
sys.path.insert(0, os.path.join(here, "..", "product"))

import installed  # noqa: E402
import standin  # noqa: E402
from loopback import cloud_control, read_env  # noqa: E402

# Properties that say the same in every run of the demo.
ROUTINE_PROPERTIES = ("install_type", "parent_app_name", "soft_package_name")
LONGEST_VALUE = 60
MEBIBYTE = 1024 * 1024


class Demo:
    def __init__(self, build, records, exit_code):
        self.build = build
        self.drive_c = os.path.join(build, "win", "wineprefix", "drive_c")
        self.port = int(read_env(os.path.join(build, "win", "endpoints.env"))["TARVEL_HTTP_PORT"])
        self.events = read_events(records)
        self.exit_code = exit_code
        self.config = installed.read_config(self.drive_c)
        self.stand_in = standin.read_log(installed.prefix_path(self.drive_c, standin.LOG))
        first_run = os.path.join(build, "demo", "first-run.json")
        self.first_run = {}
        if os.path.exists(first_run):
            with open(first_run, encoding="utf-8") as f:
                self.first_run = json.load(f)

    def cloud_log(self):
        return json.loads(cloud_control(self.port, "log"))

    def path(self, windows_path):
        return installed.prefix_path(self.drive_c, windows_path)

    def finished(self):
        return any(name == "pSoftInstallResult" for name, _ in self.events)

    def met_installed_product(self):
        return any(name == "vReInstall" for name, _ in self.events)


def read_events(records):
    """(name, {property: value}) of every event record, in the order received."""
    events = []
    if not os.path.exists(records):
        return events
    with open(records, encoding="utf-8") as f:
        for line in f:
            record = json.loads(line) if line.strip() else {}
            if record.get("record") == "event":
                events.append((record["event"], {p["key"]: p["value"] for p in record.get("properties", [])}))
    return events


def package_gets(demo):
    """The package GETs of this run: in the resume scenario, those after the run that was cut short."""
    gets = [e for e in demo.cloud_log() if e.get("role") == "cdn" and e.get("method") == "GET"
            and e.get("path", "").startswith("/pkg/")]
    return gets[demo.first_run.get("package_gets", 0):]


def range_bytes(get):
    first, _, last = get.get("range", "").partition("=")[2].partition("-")
    return int(last) - int(first) + 1 if first.isdigit() and last.isdigit() else 0


def resume_lines(demo):
    """What the second run did not fetch again: the package less what its GETs asked for."""
    if not demo.first_run:
        return []
    gets = package_gets(demo)
    package = demo.config.get("path")
    if not package or not os.path.exists(demo.path(package)):
        return ["Resume:    the first run was ended mid-download; the second left no complete package"]
    size = os.path.getsize(demo.path(package))
    spared = max(size - sum(range_bytes(g) for g in gets), 0)
    starts = ", ".join(g.get("range", "?") for g in gets)
    return [
        "Resume:    the first run was ended mid-download with %d bytes saved on disk;" % demo.first_run["saved_bytes"],
        "           the second run asked for %s: %d bytes (%.0f %%) it did not have to fetch again"
        % (starts or "nothing", spared, 100.0 * spared / size),
    ]


def download_lines(demo):
    gets = package_gets(demo)
    package = demo.config.get("path")
    if not gets:
        return ["Download:  none in this run"]
    if not package or not os.path.exists(demo.path(package)):
        return ["Download:  %d package request(s), and no complete package" % len(gets)]
    local = demo.path(package)
    # A resumed run fetched only part of the package.
    size = sum(range_bytes(g) for g in gets) if demo.first_run else os.path.getsize(local)
    seconds = max(os.path.getmtime(local) - min(g["time"] for g in gets), 0.001)
    return [
        "Download:  %s, %.2f MiB fetched in %.2f s (%.1f MiB/s) over %d ranged request(s)"
        % (package, size / MEBIBYTE, seconds, size / MEBIBYTE / seconds, len(gets)),
        "           measured from the first package request to the file's last write; MD5 %s"
        % demo.config.get("md5", "?"),
    ]


def installation_lines(demo):
    setups = [e for e in demo.stand_in if e["program"] == "install"]
    if not setups:
        return ["Installed: nothing was installed in this run"]
    setup = setups[-1]
    if setup["exit"] != 0:
        return ["Installed: nothing: the setup program ran %d time(s), exiting with %s"
                % (len(setups), ", ".join(str(run["exit"]) for run in setups)),
                "           last as %s" % setup["command_line"]]
    folder = setup.get("dir") or installed.INSTALL_FOLDER
    local = demo.path(folder)
    files = sorted(os.listdir(local)) if os.path.isdir(local) else []
    listing = ", ".join("%s (%d bytes)" % (name, os.path.getsize(os.path.join(local, name))) for name in files)
    return [
        "Installed: %s: %s" % (folder, listing or "no files"),
        "           the setup program ran as %s and exited with %s" % (setup["command_line"], setup["exit"]),
    ]


def config_lines(demo):
    path = installed.config_path(demo.drive_c)
    if path is None:
        return ["config.ini: not written"]
    lines = ["config.ini: %s" % os.path.relpath(path, demo.build)]
    lines += ["           %s = %s" % (key, value) for key, value in demo.config.items() if key != "welcome_url"]
    return lines


def welcome_lines(demo):
    url = demo.config.get("welcome_url")
    if not url:
        return ["Welcome:   no welcome address in this run"]
    lines = ["Welcome:   the welcome address, as config.ini keeps it:", "           " + url]
    if not any(name == "vOpenUrl" for name, _ in demo.events):
        return lines + ["           the installer did not open it"]
    received = [standin.opened_address(e) for e in demo.stand_in if e["program"] == "browser"]
    received = [address for address in received if address]
    if received:
        return lines + ["           the stand-in browser received: " + received[-1]]
    # Wine's own browser is switched off in the build's prefix, so that no
    # address can reach a browser of this machine.
    return lines + ["           the installer handed it to the default browser; the demo's Wine prefix has "
                    "none, so no page opened"]


def attribution_lines(demo):
    posts = [e for e in demo.cloud_log() if e.get("role") == "attribution" and e.get("method") == "POST"]
    if not posts:
        return ["Attribution: the channel did not ask for it; nothing was posted"]
    form = ", ".join("%s=%s" % (name, value) for name, value in posts[0].get("form", []))
    return ["Attribution: %d form(s) posted to the attribution host; the first: %s" % (len(posts), form)]


def product_lines(demo):
    runs = [e for e in demo.stand_in if e["program"] == "product"]
    if not runs:
        return ["Product:   not started"]
    return ["Product:   started %d time(s) in all; last as %s" % (len(runs), runs[-1]["command_line"])]


def event_lines(demo):
    lines = ["Analytics: %d events, in the order the collector received them:" % len(demo.events)]
    for number, (name, properties) in enumerate(demo.events, 1):
        main = ", ".join("%s=%s" % (key, shortened(value)) for key, value in properties.items()
                         if key not in ROUTINE_PROPERTIES and value != "")
        lines.append("  %2d. %-22s %s" % (number, name, main))
    return lines


def shortened(value):
    text = str(value)
    return text if len(text) <= LONGEST_VALUE else text[:LONGEST_VALUE - 3] + "..."


def summary_line(demo):
    if demo.met_installed_product():
        return ("The product was already installed at the server's version, so the installer showed its reminder "
                "page instead of installing again.")
    names = [name for name, _ in demo.events]
    if demo.finished():
        return "The installer downloaded the package, installed the product and finished."
    failed_downloads = sum(1 for name, p in demo.events
                           if name == "pSoftDownloadResult" and p.get("soft_download_status") == "下载失败")
    if failed_downloads:
        return "The download failed %d time(s); the installer ended without installing." % failed_downloads
    if "vSoftInstallError" in names:
        return ("The product's setup program failed %d time(s); the installer ended without installing."
                % names.count("vSoftInstallError"))
    return "The installer ended before an installation."


def main():
    build, records, exit_code = sys.argv[1], sys.argv[2], sys.argv[3]
    demo = Demo(build, records, exit_code)
    sections = [[summary_line(demo), "The installer exited with code %s at %s." % (exit_code, time.strftime("%X"))]]
    if not demo.met_installed_product():
        sections += [resume_lines(demo) + download_lines(demo), installation_lines(demo), config_lines(demo)]
    if demo.finished():
        sections += [welcome_lines(demo), attribution_lines(demo)]
    sections += [product_lines(demo), event_lines(demo)]
    print("\n\n".join("\n".join(section) for section in sections))


if __name__ == "__main__":
    main()
