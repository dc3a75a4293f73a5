"""How busy the rest of the machine was while a benchmark ran, so that no
ratio is read from a loaded run.

The benchmarks run in a network namespace of their own (isolation.py), and so
do their servers, Wine and its display: what the machine's CPUs did beyond the
processes of that namespace and the benchmark's reaped children was somebody
else's work.

    load = MachineLoad()
    load.settle()          # before the runs: wait for a quiet machine
    ...                    # the runs
    load.finish()          # after the runs, before the servers stop
    print(load.summary())
    if load.busy: ...      # withhold the ratios
"""

import os
import resource
import sys
import time

# More of a core than this spent by others makes a run busy: a compiler job
# or a test suite beside a benchmark costs one core or more.
BUSY_CORES = 0.25
SETTLED_LOAD = 1.0
SETTLE_SECONDS = 180
CLOCK_TICKS = os.sysconf("SC_CLK_TCK")


def machine_busy_seconds():
    """CPU seconds the whole machine spent on anything but idling since boot."""
    with open("/proc/stat") as stat:
        fields = [int(value) for value in stat.readline().split()[1:]]
    idle, iowait = fields[3], fields[4] if len(fields) > 4 else 0
    # guest and guest_nice are counted in user and nice already.
    return (sum(fields[:8]) - idle - iowait) / CLOCK_TICKS


def own_net_namespace():
    return os.readlink("/proc/self/ns/net")


def namespace_cpu(namespace):
    """pid -> CPU seconds of every live process in that network namespace but this one."""
    seconds = {}
    for entry in os.listdir("/proc"):
        if not entry.isdigit() or int(entry) == os.getpid():
            continue
        try:
            if os.readlink("/proc/%s/ns/net" % entry) != namespace:
                continue
            with open("/proc/%s/stat" % entry) as stat:
                fields = stat.read().rsplit(")", 1)[1].split()
            seconds[int(entry)] = (int(fields[11]) + int(fields[12])) / CLOCK_TICKS
        except (OSError, ValueError, IndexError):
            continue
    return seconds


def self_and_children_cpu():
    own = resource.getrusage(resource.RUSAGE_SELF)
    children = resource.getrusage(resource.RUSAGE_CHILDREN)
    return own.ru_utime + own.ru_stime + children.ru_utime + children.ru_stime


class MachineLoad:
    def __init__(self):
        self.namespace = own_net_namespace()
        self.busy = None
        self.others_cores = None
        self.load_before = os.getloadavg()[0]
        self._start()

    def _start(self):
        self.started = time.monotonic()
        self.busy_before = machine_busy_seconds()
        self.ours_before = namespace_cpu(self.namespace)
        self.self_before = self_and_children_cpu()

    def settle(self, limit=SETTLED_LOAD, wait=SETTLE_SECONDS):
        """Waits up to wait seconds for the one-minute load average to drop below limit."""
        deadline = time.monotonic() + wait
        load = os.getloadavg()[0]
        if load >= limit:
            print("waiting up to %d s for the machine to settle: load average %.2f" % (wait, load), file=sys.stderr)
        while load >= limit and time.monotonic() < deadline:
            time.sleep(5)
            load = os.getloadavg()[0]
        self.load_before = load
        self._start()

    def finish(self):
        wall = time.monotonic() - self.started
        machine = machine_busy_seconds() - self.busy_before
        ours_after = namespace_cpu(self.namespace)
        ours = sum(seconds - self.ours_before.get(pid, 0.0) for pid, seconds in ours_after.items())
        ours += self_and_children_cpu() - self.self_before
        self.others_cores = max(0.0, machine - ours) / wall if wall > 0 else 0.0
        self.busy = self.others_cores > BUSY_CORES
        self.load_after = os.getloadavg()[0]

    def summary(self):
        text = "machine: load average %.2f before the runs, %.2f after; others kept %.2f cores busy during them" % (
            self.load_before, self.load_after, self.others_cores)
        if self.busy:
            text += " (more than %.2f: the machine was busy, ratios withheld)" % BUSY_CORES
        return text

    def ratio(self, value, fmt="%.2f"):
        """A ratio as text, or a mark in its place when the machine was busy."""
        return "(withheld)" if self.busy else fmt % value
