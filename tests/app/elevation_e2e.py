"""The installer runs as administrator from folders a standard user or a web
page can prepare. A full run of the built installer under Wine must not be
turned against the machine:

    elevation_e2e.py planted_dll    a winhttp.dll dropped beside the installer is never loaded
    elevation_e2e.py probe_link     a link where the volume probe makes its folder keeps its target's files
    elevation_e2e.py cache_link     so does a link planted inside the temporary cache folder

Wine prefers its built-in DLLs; told to prefer those beside the program, as
Windows does for every DLL that is not a KnownDLL, it loads a planted
winhttp.dll unless the installer takes WinHTTP from the system folder. The
same cannot be shown for version.dll: Wine's own user32.dll imports it, so
Wine loads a planted one before any code of the installer runs (on Windows,
user32 is a KnownDLL and its imports never leave the system folder).

A Unix symbolic link to a folder of the prefix's drive is what Wine shows as
a directory junction (a directory with a reparse point).
"""

import glob
import os
import re
import shutil
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.environ["TARVEL_SOURCE_DIR"], "tools", "cloud"))

from e2e import BINARY, PREFIX_DRIVE_C, WINE_RUN, check, fail, quit_at_window  # noqa: E402

INSTALLER = os.path.join(BINARY, "TarvelSetup.exe")
PLANTED_DLL = os.path.join(BINARY, "tests", "sys", "planted", "winhttp.dll")
PREFER_DLL_BESIDE_PROGRAM = "winhttp=n,b"
PROBE_FOLDER = os.path.join(PREFIX_DRIVE_C, "DraymontPkg")
CACHE_FOLDER = re.compile(r"DraymontPkg_\d+$")
RUN_TIMEOUT = 60
POLL_SECONDS = 0.005


def start_installer(path, extra_env=None):
    """No pipes: a Wine helper process that inherited them would hold the run
    open long after the program itself has ended."""
    env = dict(os.environ, **(extra_env or {}))
    return subprocess.Popen([WINE_RUN, path], stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                            stderr=subprocess.DEVNULL, env=env)


def wait(process):
    """The user leaves the installer at its first page."""
    return quit_at_window(process, RUN_TIMEOUT)


def make_victim(name):
    """A folder whose files an attacker would like the installer to delete."""
    victim = os.path.join(PREFIX_DRIVE_C, name)
    shutil.rmtree(victim, ignore_errors=True)
    os.makedirs(os.path.join(victim, "sub"))
    for relative in ("precious.txt", os.path.join("sub", "deeper.txt")):
        with open(os.path.join(victim, relative), "w") as f:
            f.write("still here\n")
    return victim


def victim_files(victim):
    return sorted(os.path.relpath(p, victim) for p in glob.glob(os.path.join(victim, "**", "*.txt"), recursive=True))


def check_victim_intact(victim):
    files = victim_files(victim)
    check(files == ["precious.txt", os.path.join("sub", "deeper.txt")],
          "the link's target lost files: %s" % files)


def cache_folders():
    return {name for name in os.listdir(PREFIX_DRIVE_C) if CACHE_FOLDER.match(name)}


def case_planted_dll():
    downloads = os.path.join(PREFIX_DRIVE_C, "users", "Public", "Downloads", "elevation-e2e")
    shutil.rmtree(downloads, ignore_errors=True)
    os.makedirs(downloads)
    try:
        installer = shutil.copy(INSTALLER, downloads)
        shutil.copy(PLANTED_DLL, downloads)
        rc = wait(start_installer(installer, {"TARVEL_DLL_OVERRIDES": PREFER_DLL_BESIDE_PROGRAM}))
        loaded = sorted(name for name in os.listdir(downloads) if name.lower().endswith(".loaded"))
        check(not loaded, "the installer loaded a DLL from its own folder: %s" % loaded)
        check(rc == 0, "installer exit code %d" % rc)
    finally:
        shutil.rmtree(downloads, ignore_errors=True)
    print("planted winhttp.dll: never loaded")


def case_probe_link():
    check(not os.path.lexists(PROBE_FOLDER), "%s is left from an earlier run" % PROBE_FOLDER)
    victim = make_victim("elevation-victim-probe")
    os.symlink(os.path.basename(victim), PROBE_FOLDER)
    try:
        rc = wait(start_installer(INSTALLER))
        check(rc == 0, "installer exit code %d" % rc)
        check_victim_intact(victim)
        check(os.path.islink(PROBE_FOLDER), "the probe removed a folder it did not create")
    finally:
        if os.path.islink(PROBE_FOLDER):
            os.unlink(PROBE_FOLDER)
        shutil.rmtree(victim, ignore_errors=True)
    print("link at the probe's path: target intact")


def plant_link_in_new_cache_folder(process, before, victim):
    """The link inside the run's cache folder as soon as it appears; its path."""
    while process.poll() is None:
        created = cache_folders() - before
        if created:
            link = os.path.join(PREFIX_DRIVE_C, created.pop(), "link")
            os.symlink(os.path.join("..", os.path.basename(victim)), link)
            return link
        time.sleep(POLL_SECONDS)
    fail("the installer ended before its cache folder was seen")


def case_cache_link():
    victim = make_victim("elevation-victim-cache")
    before = cache_folders()
    link = None
    try:
        process = start_installer(INSTALLER)
        link = plant_link_in_new_cache_folder(process, before, victim)
        rc = wait(process)
        check(rc == 0, "installer exit code %d" % rc)
        check_victim_intact(victim)
        # Everything else went. Wine cannot remove a symbolic link with
        # RemoveDirectoryW (Windows removes a junction so), so the link and
        # its folder may stay.
        folder = os.path.dirname(link)
        left = os.listdir(folder) if os.path.isdir(folder) else []
        check(set(left) <= {"link"}, "the cache folder still holds %s" % left)
    finally:
        if link is not None and os.path.islink(link):
            os.unlink(link)
            shutil.rmtree(os.path.dirname(link), ignore_errors=True)
        shutil.rmtree(victim, ignore_errors=True)
    print("link in the temporary cache folder: target intact")


CASES = {"planted_dll": case_planted_dll, "probe_link": case_probe_link, "cache_link": case_cache_link}

if __name__ == "__main__":
    if len(sys.argv) != 2 or sys.argv[1] not in CASES:
        fail("usage: elevation_e2e.py {%s}" % "|".join(CASES))
    CASES[sys.argv[1]]()
