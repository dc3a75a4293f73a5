#!/usr/bin/env python3
"""The test run's accounts, kept from CTest's JUnit reports in a state file.

  tally.py add STATE SUITE JUNIT FIXTURES EXIT  a suite's run (or a part of it) and CTest's exit code
  tally.py retry STATE SUITE JUNIT FIXTURES  a second run of some of its failures
  tally.py rerun-failures STATE SUITE        the CTest -R pattern of the failures
                                             that a fresh wineserver and display
                                             may cure
  tally.py close STATE FLOORS SKIPS          the closing block; exits 1 unless
                                             the run is green
  tally.py floor FLOORS NAME COUNT           exits 1 when COUNT is below NAME's floor
  tally.py flakes JUNIT...                   per test, in how many reports it failed

FIXTURES names the file that lists the suite's set-up and clean-up tests: they
are not tests of the installer, so they count only when they fail. A skipped
test is a failure unless SKIPS names it with a reason. A suite that ran fewer
tests than its floor in FLOORS fails the run.
"""

import json
import os
import re
import sys
import xml.etree.ElementTree as ElementTree

# On a loaded machine Wine once stopped creating windows for the rest of a run
# after one test hung: every later window test failed at once with this text,
# and all of them passed under a fresh wineserver and display.
WINDOW_FAILURE = "create window error"
# What tools/test/wine-test prints when a Windows test program fails.
EXIT_REPORT = "wine-test:"
# What a test that runs many programs (tools/test/at-dpi) prints for one it
# had to run again because it never started.
INNER_RETRY = "passed only on a retry: "


def never_started(output):
    """A Windows test program that Wine ended before it printed a line (test
    programs write unbuffered) never reached its tests: seen about once in
    five full runs, exit code 1 after 40 ms, in either world. With Wine's
    errors shown it says "failed to map the shared user data": its shared
    page's fixed address was already taken."""
    lines = [line for line in output.splitlines() if line.strip()]
    return bool(lines) and all(line.startswith(EXIT_REPORT) for line in lines)


def read_junit(path):
    """(name, outcome, output) of each test case: outcome passed, failed or skipped."""
    cases = []
    for case in ElementTree.parse(path).getroot().iter("testcase"):
        status = case.get("status")
        if status == "run":
            outcome = "passed"
        elif status in ("notrun", "disabled") and case.find("skipped") is not None:
            outcome = "skipped"
        else:
            outcome = "failed"
        cases.append((case.get("name"), outcome, case.findtext("system-out") or ""))
    return cases


def read_names(path):
    try:
        with open(path, encoding="utf-8") as f:
            return {line.strip() for line in f if line.strip() and not line.startswith("#")}
    except FileNotFoundError:
        return set()


def read_table(path):
    """NAME VALUE... lines, comments and blank lines left out."""
    table = {}
    with open(path, encoding="utf-8") as f:
        for line in f:
            line = line.strip()
            if line and not line.startswith("#"):
                name, _, value = line.partition(" ")
                table[name] = value.strip()
    return table


def load(state):
    try:
        with open(state, encoding="utf-8") as f:
            return json.load(f)
    except FileNotFoundError:
        return {}


def save(state, accounts):
    with open(state, "w", encoding="utf-8") as f:
        json.dump(accounts, f, indent=1)


def outcomes(junit, fixtures):
    """The suite's test cases by name, its fixtures only where they failed."""
    result = {}
    for name, outcome, output in read_junit(junit):
        if name in fixtures and outcome != "failed":
            continue
        rerun = outcome == "failed" and (WINDOW_FAILURE in output or never_started(output))
        inner = [line[len(INNER_RETRY):].strip() for line in output.splitlines() if line.startswith(INNER_RETRY)]
        result[name] = {"outcome": outcome, "rerun": rerun, "inner_retries": inner if outcome == "passed" else []}
    return result


def add(state, suite, junit, fixtures_file, exit_code):
    """A suite may come in parts (CTest runs side by side): each adds to it."""
    accounts = load(state)
    tests = outcomes(junit, read_names(fixtures_file)) if os.path.exists(junit) else {}
    failures = sum(1 for t in tests.values() if t["outcome"] == "failed")
    # CTest failing without a failed test (a listing that broke, no tests at
    # all) fails the run even when a retry cures every test.
    unexplained = int(exit_code) != 0 and failures == 0
    account = accounts.setdefault(suite, {"tests": {}, "retried": [], "exit": 0, "unexplained": False})
    account["tests"].update(tests)
    account["exit"] = account["exit"] or int(exit_code)
    account["unexplained"] = account["unexplained"] or unexplained
    save(state, accounts)


def retry(state, suite, junit, fixtures_file):
    accounts = load(state)
    tests = accounts[suite]["tests"]
    for name, again in outcomes(junit, read_names(fixtures_file)).items():
        if name not in tests or tests[name]["outcome"] != "failed":
            continue
        tests[name] = again
        if again["outcome"] == "passed":
            accounts[suite]["retried"].append(name)
    save(state, accounts)


def rerun_failures(state, suite):
    tests = load(state).get(suite, {}).get("tests", {})
    names = sorted(n for n, t in tests.items() if t["outcome"] == "failed" and t["rerun"])
    if names:
        print("^(" + "|".join(re.escape(n) for n in names) + ")$")


def below_floor(floors_file, floors, name, count):
    floor = int(floors.get(name, "0"))
    if count >= floor:
        return None
    return f"{name}: {count} ran, fewer than the {floor} it is known to have (floor in {floors_file})"


def close(state, floors_file, skips_file):
    accounts = load(state)
    floors = read_table(floors_file)
    allowed_skips = read_table(skips_file)
    counts = {"passed": 0, "failed": 0, "skipped": 0}
    problems, retried = [], []
    for suite, account in accounts.items():
        tests = account["tests"]
        for name, test in tests.items():
            counts[test["outcome"]] += 1
            if test["outcome"] == "failed":
                problems.append(f"failed: {name}")
            elif test["outcome"] == "skipped" and name not in allowed_skips:
                problems.append(f"skipped without a reason in {skips_file}: {name}")
        retried += account["retried"]
        retried += [inner for test in tests.values() for inner in test.get("inner_retries", [])]
        if account["unexplained"]:
            problems.append(f"{suite}: CTest exited with {account['exit']} though no test failed")
        problem = below_floor(floors_file, floors, suite, len(tests))
        if problem:
            problems.append(problem)
    for suite in floors:
        if suite not in accounts and not suite.endswith("-targets"):
            problems.append(f"{suite}: the suite did not run")
    for problem in problems:
        print(problem)
    if retried:
        print(f"passed only on a retry: {len(retried)} ({', '.join(sorted(retried))})")
    print(f"tests: {counts['passed']} passed, {counts['failed']} failed, {counts['skipped']} skipped")
    return 1 if problems else 0


def floor(floors_file, name, count):
    problem = below_floor(floors_file, read_table(floors_file), name, int(count))
    if problem:
        print(problem)
        return 1
    return 0


def flakes(junits):
    failures, seen = {}, {}
    for junit in junits:
        for name, outcome, output in read_junit(junit):
            seen[name] = seen.get(name, 0) + 1
            # A hunt never retries: a program run again inside a test counts.
            if outcome == "failed" or INNER_RETRY in output:
                failures[name] = failures.get(name, 0) + 1
    print(f"{len(junits)} reports, {len(seen)} tests")
    if not failures:
        print("no test failed in any run")
        return 0
    print("failed  ran  test")
    for name, count in sorted(failures.items(), key=lambda item: (-item[1], item[0])):
        print(f"{count:6}  {seen[name]:3}  {name}")
    return 1


def main(argv):
    commands = {
        "add": (5, lambda a: add(*a)),
        "retry": (4, lambda a: retry(*a)),
        "rerun-failures": (2, lambda a: rerun_failures(*a)),
        "close": (3, lambda a: close(*a)),
        "floor": (3, lambda a: floor(*a)),
    }
    if len(argv) >= 2 and argv[0] == "flakes":
        return flakes(argv[1:])
    if not argv or argv[0] not in commands or len(argv) - 1 != commands[argv[0]][0]:
        print(__doc__, file=sys.stderr)
        return 2
    return commands[argv[0]][1](argv[1:]) or 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
