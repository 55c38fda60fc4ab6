#!/usr/bin/env python3
"""Runs every test program that ctest runs whole: all its cases in one process, as a developer
runs it by hand, on each CPU it is registered for, with the environment and working folder that
ctest gives its cases.

ctest starts a process per case, so a case that leaves a file behind for the next one, or a
fixture that harms a second set-up in the same process, is only seen this way.

    tools/run_test_programs_whole.py [-j 4] [--build build] [-R REGEX] [--cpu arm926] [--keep-logs]

The programs, their CPUs, environment and working folder come from `ctest --show-only=json-v1`
(which also discovers the cases of a program built since the last run). A line per program and
CPU: passed or failed, and the failing cases (the case a crash stopped in, too). The logs are in
<build>/whole-runs/; a passed program's log is removed unless --keep-logs. Exit status 1 when
any failed. A developer tool: scripts/test does not run it.
"""
import argparse
import concurrent.futures
import json
import os
import re
import signal
import subprocess
import sys
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


def Property(test, name, default=None):
    for prop in test.get("properties", []):
        if prop["name"] == name:
            return prop["value"]
    return default


def ListRuns(build):
    """One run per (program, environment, working folder): the cases ctest runs one by one."""
    out = subprocess.run(["ctest", "--show-only=json-v1"], cwd=build, check=True,
                         stdout=subprocess.PIPE, universal_newlines=True).stdout
    tests = json.loads(out)["tests"]
    runs = {}
    for test in tests:
        if test["name"].endswith("_NOT_BUILT"):
            print("not built: %s" % test["name"][:-len("_NOT_BUILT")], file=sys.stderr)
        command = test.get("command") or []
        if not any(arg.startswith("--gtest_filter=") for arg in command):
            continue  # a script test (Python checks): one process already
        command = [arg for arg in command if not arg.startswith("--gtest_filter=")]
        env = tuple(Property(test, "ENVIRONMENT", []))
        cwd = Property(test, "WORKING_DIRECTORY", build)
        key = (tuple(command), env, cwd)
        run = runs.setdefault(key, {"command": command, "env": env, "cwd": cwd, "cases": 0,
                                    "serial": False, "cost": 0.0})
        run["cases"] += 1
        run["serial"] = run["serial"] or bool(Property(test, "RUN_SERIAL", False))
        run["cost"] = max(run["cost"], float(Property(test, "COST", 0) or 0))
    return list(runs.values())


def Cpu(run):
    for item in run["env"]:
        if item.startswith("KOVA_CPU="):
            return item.split("=", 1)[1]
    return "-"


def Program(run):
    # The command is the emulator (scripts/qemu-run) and the program, then its options.
    programs = [arg for arg in run["command"] if not arg.startswith("-")]
    return os.path.basename(programs[1] if len(programs) > 1 else programs[0])


def FailedCases(log):
    """The cases that failed, and the one a crash stopped in (started, never ended)."""
    failed, running = [], None
    for line in log.splitlines():
        started = re.match(r"\[ RUN      \] (\S+)", line)
        if started:
            running = started.group(1)
            continue
        ended = re.match(r"\[ +(OK|FAILED|SKIPPED) +\] (\S+) \(", line)
        if ended:
            if ended.group(1) == "FAILED" and ended.group(2) not in failed:
                failed.append(ended.group(2))
            running = None
    return failed, running


def Run(run, logs, timeout):
    env = dict(os.environ)
    for item in run["env"]:
        name, _, value = item.partition("=")
        env[name] = value
    log_path = os.path.join(logs, "%s.%s.log" % (Program(run), Cpu(run)))
    started = time.monotonic()
    with open(log_path, "w") as log:
        # A session of its own, so that a hang is ended with the programs it started.
        process = subprocess.Popen(run["command"], cwd=run["cwd"], env=env, stdout=log,
                                   stderr=subprocess.STDOUT, start_new_session=True)
        try:
            status = process.wait(timeout=timeout or None)
        except subprocess.TimeoutExpired:
            os.killpg(process.pid, signal.SIGKILL)
            process.wait()
            status = "timeout"
    with open(log_path, errors="replace") as log:
        failed, running = FailedCases(log.read())
    return {"run": run, "status": status, "failed": failed, "running": running,
            "seconds": time.monotonic() - started, "log": log_path}


def Report(result, keep_logs):
    run, status = result["run"], result["status"]
    passed = status == 0 and not result["failed"]
    line = "%-44s %-7s %-6s %6.0fs" % (Program(run), Cpu(run), "passed" if passed else "FAILED",
                                      result["seconds"])
    if not passed:
        why = []
        if status == "timeout":
            why.append("timed out")
        elif status < 0:
            why.append("killed by %s" % signal.Signals(-status).name)
        elif status != 0 and not result["failed"]:
            why.append("exit status %d" % status)
        if result["running"]:
            why.append("in %s" % result["running"])
        line += "  " + " ".join(why + result["failed"]) + "  (log: %s)" % result["log"]
    elif not keep_logs:
        os.remove(result["log"])
    print(line, flush=True)
    return passed


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("-j", "--jobs", type=int, default=4, help="programs at once (default 4)")
    parser.add_argument("--build", default=os.path.join(ROOT, "build"), help="build folder")
    parser.add_argument("-R", "--regex", help="only the programs whose name matches")
    parser.add_argument("--cpu", help="only this CPU (pxa270 or arm926)")
    parser.add_argument("--timeout", type=float, default=3600,
                        help="seconds a program may take before it counts as hung (0: none)")
    parser.add_argument("--keep-logs", action="store_true", help="keep the passed programs' logs")
    args = parser.parse_args()
    build = os.path.abspath(args.build)
    runs = ListRuns(build)
    if args.regex:
        runs = [run for run in runs if re.search(args.regex, Program(run))]
    if args.cpu:
        runs = [run for run in runs if Cpu(run) == args.cpu]
    if not runs:
        print("no test programs", file=sys.stderr)
        return 1
    logs = os.path.join(build, "whole-runs")
    os.makedirs(logs, exist_ok=True)
    # The long sessions (a cost in their ctest properties) and the large programs first; the
    # programs that measure in real time (RUN_SERIAL) alone at the end.
    runs.sort(key=lambda run: (-run["cost"], -run["cases"], Program(run), Cpu(run)))
    together = [run for run in runs if not run["serial"]]
    alone = [run for run in runs if run["serial"]]
    print("%d runs of %d programs, %d at once" % (len(runs), len({Program(r) for r in runs}),
                                                 args.jobs), flush=True)
    failures = 0
    with concurrent.futures.ThreadPoolExecutor(max_workers=max(1, args.jobs)) as pool:
        futures = [pool.submit(Run, run, logs, args.timeout) for run in together]
        for future in concurrent.futures.as_completed(futures):
            failures += not Report(future.result(), args.keep_logs)
    for run in alone:
        failures += not Report(Run(run, logs, args.timeout), args.keep_logs)
    print("%d of %d runs failed" % (failures, len(runs)) if failures else
          "all %d runs passed" % len(runs), flush=True)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
