#!/usr/bin/env python3
"""Applies one-line mutations to the product, one at a time, in a scratch copy of the tree, builds
the test programs each names and runs its tests; reports which mutations survive (every test
passed). Run by hand, not in CI: a test for a limit, a table or a threshold must fail on a
mutation of it.

    tools/mutate/mutate.py                      every mutation in tools/mutate/mutations.json
    tools/mutate/mutate.py --only "runaway"     those whose name contains the text
    tools/mutate/mutate.py --list               the names only

The scratch copy (default /tmp/veranto-mutate) is the working tree as it is (its files that git
tracks or would track), with a Release test build of its own; the compiler cache makes its first build cheap after
build/ has been built. Exit status: 0 when every mutation was caught, 1 when one survived or did
not build, 2 on a bad list."""
import argparse
import json
import os
import shutil
import subprocess
import sys
import time

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))


def load(path):
    with open(path) as f:
        mutations = json.load(f)["mutations"]
    for m in mutations:
        missing = {"name", "file", "find", "replace", "targets", "tests"} - m.keys()
        if missing:
            sys.exit(f"mutate: {m.get('name', '?')}: missing {', '.join(sorted(missing))}")
    return mutations


def copy_tree(scratch):
    """The working tree's files (tracked, and new ones git does not ignore) into the scratch
    folder; a file is rewritten only when it differs, so the scratch build stays incremental."""
    listed = subprocess.run(["git", "ls-files", "-z", "--cached", "--others", "--exclude-standard"],
                            cwd=ROOT, check=True, capture_output=True).stdout.decode().split("\0")
    for name in filter(None, listed):
        source, target = os.path.join(ROOT, name), os.path.join(scratch, name)
        if not os.path.isfile(source):
            continue
        with open(source, "rb") as f:
            data = f.read()
        if os.path.isfile(target):
            with open(target, "rb") as f:
                if f.read() == data:
                    continue
        os.makedirs(os.path.dirname(target), exist_ok=True)
        shutil.copyfile(source, target)
        shutil.copymode(source, target)


def run(cmd, cwd, log):
    with open(log, "a") as out:
        out.write("\n$ " + " ".join(cmd) + "\n")
        out.flush()
        return subprocess.run(cmd, cwd=cwd, stdout=out, stderr=subprocess.STDOUT).returncode


def failing_tests(cmd, cwd, log):
    """Runs ctest; returns the names of the tests that failed (empty when all passed)."""
    with open(log, "a") as out:
        out.write("\n$ " + " ".join(cmd) + "\n")
    result = subprocess.run(cmd, cwd=cwd, capture_output=True, text=True)
    with open(log, "a") as out:
        out.write(result.stdout + result.stderr)
    if result.returncode == 0:
        return []
    names = [line.split(" - ", 1)[1].split(" (")[0] for line in result.stdout.split("The following tests FAILED:")[-1].splitlines()
             if " - " in line]
    return names or ["(ctest failed)"]


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--list-file", default=os.path.join(ROOT, "tools", "mutate", "mutations.json"))
    parser.add_argument("--scratch", default="/tmp/veranto-mutate")
    parser.add_argument("--only", help="run the mutations whose name contains this text")
    parser.add_argument("--list", action="store_true", help="print the names and stop")
    args = parser.parse_args()

    mutations = load(args.list_file)
    if args.only:
        mutations = [m for m in mutations if args.only.lower() in m["name"].lower()]
    if args.list:
        for m in mutations:
            print(m["name"])
        return 0
    if not mutations:
        print("mutate: no mutation matches", file=sys.stderr)
        return 2

    scratch = os.path.abspath(args.scratch)
    copy_tree(scratch)
    build = os.path.join(scratch, "build")
    log = os.path.join(scratch, "mutate.log")
    open(log, "w").close()

    # Every mutation must apply exactly once to the tree as it is.
    for m in mutations:
        with open(os.path.join(scratch, m["file"])) as f:
            count = f.read().count(m["find"])
        if count != 1:
            print(f"mutate: {m['name']}: the text to replace occurs {count} times in {m['file']}", file=sys.stderr)
            return 2

    print(f"mutate: configuring and building the unmutated test programs in {build} (log {log})")
    targets = sorted({t for m in mutations for t in m["targets"]})
    locked_build = os.path.join(scratch, "scripts", "locked-build.sh")
    if run(["cmake", "-S", scratch, "--preset", "tests"], scratch, log) or run([locked_build, build] + targets, scratch, log):
        print("mutate: the unmutated tree does not build; see the log", file=sys.stderr)
        return 1
    for tests in dict.fromkeys(m["tests"] for m in mutations):
        if run(["ctest", "--timeout", "1200", "-R", tests], build, log):
            print(f"mutate: the unmutated tree fails {tests}; see the log", file=sys.stderr)
            return 1

    results = []
    for m in mutations:
        path = os.path.join(scratch, m["file"])
        with open(path) as f:
            original = f.read()
        started = time.monotonic()
        try:
            with open(path, "w") as f:
                f.write(original.replace(m["find"], m["replace"], 1))
            failed = []
            if run([locked_build, build] + m["targets"], scratch, log):
                outcome = "did not build"
            else:
                failed = failing_tests(["ctest", "--timeout", "1200", "-R", m["tests"]], build, log)
                outcome = "caught" if failed else "SURVIVED"
        finally:
            with open(path, "w") as f:
                f.write(original)
        results.append((m, outcome))
        print(f"  {outcome:13} {m['name']}  ({time.monotonic() - started:.0f} s)", flush=True)
        shown = failed[:4] + ([f"and {len(failed) - 4} more"] if len(failed) > 4 else [])
        for name in shown:
            print(f"                  {name}", flush=True)

    # The programs as they were, for the next run.
    run([locked_build, build] + targets, scratch, log)

    survivors = [m for m, outcome in results if outcome != "caught"]
    print(f"\nmutate: {len(results) - len(survivors)} of {len(results)} mutations caught")
    for m in survivors:
        print(f"  not caught: {m['name']} ({m['file']}: {m['find']!r} -> {m['replace']!r})")
    return 1 if survivors else 0


if __name__ == "__main__":
    sys.exit(main())
