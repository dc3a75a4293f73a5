"""The benchmarks run inside a loopback-only network namespace with a display
of their own, as the tests do (tools/test/isolate)."""

import os
import sys

REPO = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
INSIDE = "TARVEL_BENCH_INSIDE"


def reenter_isolated(build):
    """Starts the running script again inside the isolation, with the build's
    Wine prefix, and does not return; returns at once when already inside."""
    if os.environ.get(INSIDE):
        return
    os.environ[INSIDE] = "1"
    os.environ["TARVEL_WINEPREFIX"] = os.path.join(os.path.abspath(build), "win", "wineprefix")
    isolate = os.path.join(REPO, "tools", "test", "isolate")
    os.execv(isolate, [isolate, sys.executable, os.path.abspath(sys.argv[0]), *sys.argv[1:]])
