"""The demo's scenarios: how the local cloud behaves for one run of the
installer, and whether the run starts from a machine without the product.

    scenario.py <build root> <scenario>     sets the cloud up, prints what to expect
    scenario.py --list                      the scenarios with what each shows

The cloud must already run (run-demo.sh starts it).
"""

import os
import sys

here = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(here, "..", "cloud"))
sys.path.insert(0, os.path.join(here, "..", "product"))

import installed  # noqa: E402
from loopback import cloud_control, read_env  # noqa: E402

# name: (cloud settings, start without the product, what the user will see)
SCENARIOS = {
    "install": ("product=ok&tolmar=0", False,
                "a normal installation; on a machine that has the product already, the reminder page"),
    "fresh": ("product=ok&tolmar=0", True,
              "the product installed by an earlier demo is removed first, then a normal installation"),
    "slow-network": ("product=ok&tolmar=0&stall_after=65536&stall_count=2&stall_seconds=3", True,
                     "the CDN goes silent in the middle of both first ranged requests: the workers give up on "
                     "them after their time-out, resume where they stopped and still finish"),
    "broken-network": ("product=ok&tolmar=0&get_status=503", True,
                       "every package request fails: the network error dialog twice (retry), then the manual "
                       "download dialog, and the installer ends"),
    "install-fails": ("product=fail5&tolmar=0", True,
                      "the package's setup program exits with 5: the error dialog twice (retry runs the same "
                      "file again), then the manual installation dialog, and the installer ends"),
    "resume": ("product=large&tolmar=0&rate=1048576", True,
               "a 16 MiB package fetched slowly; the installer is ended mid-download as the task manager ends a "
               "program, then started again: it fetches only what it did not have"),
    "attribution": ("product=ok&tolmar=1", True,
                    "the channel asks for attribution: after the installation the attribution form is posted"),
}


def main():
    if sys.argv[1:] == ["--list"]:
        for name, (_, _, shows) in SCENARIOS.items():
            print("  %-15s %s" % (name, shows))
        return 0
    if len(sys.argv) != 3 or sys.argv[2] not in SCENARIOS:
        print("scenario.py <build root> <%s>" % " | ".join(SCENARIOS), file=sys.stderr)
        return 2
    build, name = sys.argv[1], sys.argv[2]
    settings, fresh, shows = SCENARIOS[name]
    if fresh:
        installed.remove_installation(os.path.join(build, "win", "wine-run"),
                                      os.path.join(build, "win", "wineprefix", "drive_c"))
    port = int(read_env(os.path.join(build, "win", "endpoints.env"))["TARVEL_HTTP_PORT"])
    cloud_control(port, "reset")
    cloud_control(port, "set?" + settings)
    print("demo: scenario %s: %s" % (name, shows))
    return 0


if __name__ == "__main__":
    sys.exit(main())
