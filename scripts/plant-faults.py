#!/usr/bin/env python3
"""Plants small faults in a scratch copy of the tree, one at a time, and tells which end-to-end
tests catch each of them.

Every file in tests/e2e/faults/ describes one fault a user would notice: the file it goes into,
a snippet that must occur there exactly once, what replaces it, and the tests expected to catch
it. The tool clones the current commit to a scratch folder in the checkout's own build folder
(build/plant-faults/tree, ignored by git; the compiler cache shares objects between trees laid
out alike), builds the end-to-end suite once in the release build that CI judges
(`build/release-ci`, CI's flags), then for each fault: applies it, rebuilds incrementally, runs
the tests and puts the file back. At the end it prints a markdown table of
the faults and the tests that failed because of each; a fault that no test caught is a
survivor, and the exit status is 1 when there is any (or when a snippet no longer matches the
source).

  scripts/plant-faults.py                    the judged run: for each fault the tests it names,
                                             then, when none of them failed, the rest of the e2e
                                             label until the first failure (a survivor costs a
                                             whole run, a fault caught only its tests)
  scripts/plant-faults.py --whole            the whole e2e label for each fault (every catcher)
  scripts/plant-faults.py --quick            only the tests each fault names (minutes a fault)
  scripts/plant-faults.py --only NAME...     some faults (file names without .fault)
  scripts/plant-faults.py --check            only whether every snippet still matches, no build
  scripts/plant-faults.py --sanitizer        judge in the sanitizer build (build/test) instead

A test that fails before any fault is planted does not count as catching one: the tool runs the
same tests once on the unchanged tree first and reports those failures apart.

The fault file format:

    # One line that says what a user would notice.
    file: src/path/to/File.cpp
    tests: Suite.TestName Other.Test*
    --- find
    the exact text, one or more lines
    --- replace
    what goes in its place (may be empty)
    --- end

More find/replace pairs may follow; "--- find other/File.cpp" names another file for a pair.
The tests are GoogleTest names as CTest lists them; "*" matches anything.
"""

import argparse
import os
import re
import shutil
import subprocess
import sys
import time
import xml.etree.ElementTree as ElementTree
from dataclasses import dataclass, field
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent
FAULTS = ROOT / "tests" / "e2e" / "faults"
CI_FLAGS = ["-DTAMBORO_WERROR=ON", "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O2 -g1 -DNDEBUG",
            "-DCMAKE_C_FLAGS_RELWITHDEBINFO=-O2 -g1 -DNDEBUG"]


@dataclass
class Edit:
    file: str
    find: str
    replace: str


@dataclass
class Fault:
    name: str
    title: str
    tests: list
    edits: list = field(default_factory=list)


def parse_fault(path):
    title, default_file, tests, edits = "", None, [], []
    lines = path.read_text().split("\n")
    i = 0
    while i < len(lines):
        line = lines[i]
        if line.startswith("#") and not title:
            title = line.lstrip("#").strip()
        elif line.startswith("file:"):
            default_file = line[5:].strip()
        elif line.startswith("tests:"):
            tests += line[6:].split()
        elif line.startswith("--- find"):
            target = line[len("--- find"):].strip() or default_file
            find, i = take_block(lines, i + 1, "--- replace")
            replace, i = take_block(lines, i + 1, "--- end")
            if target is None:
                raise ValueError(f"{path.name}: a find block without a file")
            edits.append(Edit(target, find, replace))
        i += 1
    if not edits or not tests:
        raise ValueError(f"{path.name}: a fault needs a find block and tests")
    return Fault(path.stem, title or path.stem, tests, edits)


def take_block(lines, start, end_marker):
    block = []
    i = start
    while i < len(lines) and not lines[i].startswith(end_marker):
        if lines[i].startswith("--- "):
            raise ValueError(f"'{lines[i]}' where '{end_marker}' was due (line {i + 1})")
        block.append(lines[i])
        i += 1
    if i == len(lines):
        raise ValueError(f"no '{end_marker}' after line {start}")
    return "\n".join(block), i


def snippet_problem(tree, edit):
    path = tree / edit.file
    if not path.is_file():
        return f"{edit.file} does not exist"
    count = path.read_text().count(edit.find)
    if count != 1:
        first = edit.find.strip().split("\n")[0][:70]
        return f"the snippet occurs {count} times in {edit.file}: {first!r}"
    return None


def run(command, cwd, log=None, env=None):
    """Runs the command; its output goes to the log file (or is returned)."""
    if log is None:
        result = subprocess.run(command, cwd=cwd, env=env, text=True, stdout=subprocess.PIPE,
                                stderr=subprocess.STDOUT)
        return result.returncode, result.stdout
    with open(log, "a") as out:
        out.write("$ " + " ".join(command) + "\n")
        out.flush()
        result = subprocess.run(command, cwd=cwd, env=env, stdout=out, stderr=subprocess.STDOUT)
    return result.returncode, ""


def prepare_scratch(scratch, commit, log):
    if not (scratch / ".git").exists():
        scratch.parent.mkdir(parents=True, exist_ok=True)
        code, _ = run(["git", "clone", "--quiet", "--shared", "--no-checkout", str(ROOT), str(scratch)], ROOT, log)
        if code != 0:
            sys.exit(f"could not clone into {scratch} (see {log})")
    run(["git", "fetch", "--quiet", str(ROOT), commit], scratch, log)
    code, _ = run(["git", "checkout", "--quiet", "--force", "--detach", commit], scratch, log)
    if code != 0:
        sys.exit(f"could not check out {commit} in {scratch} (see {log})")
    run(["git", "clean", "--quiet", "-fdx", "--exclude=build/"], scratch, log)


# The build the faults are judged in: the release build CI runs the end-to-end label against
# (scripts/test.sh), or the sanitizer build with --sanitizer.
BUILD = {"release": ("build/release-ci", ["cmake", "--preset", "release", "-B", "build/release-ci"]
                     + CI_FLAGS + ["-DTAMBORO_BENCH=OFF"]),
         "sanitizer": ("build/test", ["cmake", "--preset", "test"] + CI_FLAGS)}
build_kind = "release"


def build_dir_of(scratch):
    return scratch / BUILD[build_kind][0]


def build(scratch, jobs, log):
    build_dir = build_dir_of(scratch)
    if not (build_dir / "build.ninja").exists():
        code, _ = run(BUILD[build_kind][1], scratch, log)
        if code != 0:
            return False
    code, _ = run(["ninja", "-C", str(build_dir), f"-j{jobs}", "test_e2e"], scratch, log)
    return code == 0


def ctest_regex(patterns):
    """CTest's -R regex for GoogleTest-style names with '*' (CTest's regular expressions take
    only a few groups, so the names are matched anywhere in the test's name)."""
    return "|".join(".*".join(re.escape(p) for p in pattern.split("*")) for pattern in patterns)


def run_tests(scratch, patterns, jobs, log, tag, exclude=(), stop_on_failure=False):
    """Runs the e2e tests (those matching the patterns, or all, less those matching exclude)
    and returns (failed, ran)."""
    build_dir = build_dir_of(scratch)
    junit = build_dir / f"plant-faults-{tag}.xml"
    if junit.exists():
        junit.unlink()
    # The random input judges no workflow of its own: it is left out, as CI's release run leaves it.
    command = ["ctest", "--test-dir", str(build_dir), "-L", "e2e", "-LE", "random-input", "-j", str(jobs),
               "--output-junit", str(junit), "--timeout", "600"]
    if patterns:
        command += ["-R", ctest_regex(patterns)]
    if exclude:
        # A parameterised test's CTest name goes on after the name the report carries.
        command += ["-E", "^(" + "|".join(re.escape(name) for name in sorted(exclude)) + ")($| )"]
    if stop_on_failure:
        command += ["--stop-on-failure"]
    env = dict(os.environ, CI="true")
    run(command, scratch, log, env)
    failed, ran = set(), set()
    if junit.exists():
        for case in ElementTree.parse(junit).getroot().iter("testcase"):
            # A parameterised test's name carries "  # GetParam() = ..." in CTest's list.
            name = (case.get("name") or "").split("  # ")[0]
            status = case.get("status")
            if status in ("fail", "failed") or case.find("failure") is not None:
                failed.add(name)
            if status != "disabled" and status != "notrun":
                ran.add(name)
    return failed, ran


def apply(tree, fault):
    originals = {}
    for edit in fault.edits:
        path = tree / edit.file
        text = originals.get(edit.file)
        if text is None:
            text = originals[edit.file] = path.read_text()
        current = path.read_text()
        path.write_text(current.replace(edit.find, edit.replace, 1))
    return originals


def restore(tree, originals):
    for name, text in originals.items():
        (tree / name).write_text(text)


def table(rows, baseline_failed):
    out = ["| fault | what a user would notice | expected to catch it | caught by | result |",
           "|---|---|---|---|---|"]
    for fault, caught, note in rows:
        expected = ", ".join(fault.tests)
        caught_text = ", ".join(sorted(caught)) if caught else "-"
        result = note or ("caught" if caught else "**survived**")
        out.append(f"| {fault.name} | {fault.title} | {expected} | {caught_text} | {result} |")
    text = "\n".join(out)
    if baseline_failed:
        text += "\n\nFailing before any fault was planted (not counted): " + ", ".join(sorted(baseline_failed))
    return text


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--quick", action="store_true", help="run only the tests each fault names")
    parser.add_argument("--whole", action="store_true", help="run the whole e2e label for each fault")
    parser.add_argument("--sanitizer", action="store_true", help="judge in the sanitizer build")
    parser.add_argument("--only", nargs="+", metavar="NAME", help="only these faults")
    parser.add_argument("--check", action="store_true", help="only check that every snippet matches")
    parser.add_argument("--scratch", type=Path, help="the scratch clone (default <checkout>/build/plant-faults/tree)")
    parser.add_argument("--commit", default="HEAD", help="the commit to plant into (default HEAD)")
    parser.add_argument("--jobs", type=int, default=3, help="build and test jobs (default 3)")
    args = parser.parse_args()
    global build_kind
    build_kind = "sanitizer" if args.sanitizer else "release"

    faults = [parse_fault(path) for path in sorted(FAULTS.glob("*.fault"))]
    if args.only:
        unknown = set(args.only) - {f.name for f in faults}
        if unknown:
            sys.exit("no such fault: " + ", ".join(sorted(unknown)))
        faults = [f for f in faults if f.name in args.only]
    if not faults:
        sys.exit(f"no faults in {FAULTS}")

    if args.check:
        problems = [(f.name, p) for f in faults for p in [snippet_problem(ROOT, e) for e in f.edits] if p]
        for name, problem in problems:
            print(f"{name}: {problem}")
        print(f"{len(faults) - len({n for n, _ in problems})} of {len(faults)} faults match the tree")
        return 1 if problems else 0

    commit = subprocess.run(["git", "rev-parse", args.commit], cwd=ROOT, text=True,
                            stdout=subprocess.PIPE, check=True).stdout.strip()
    # Inside the checkout's own build folder: writable wherever the checkout is, ignored by git,
    # and under the compiler cache's base folder whenever the checkout is.
    scratch = (args.scratch or ROOT / "build" / "plant-faults" / "tree").resolve()
    scratch.parent.mkdir(parents=True, exist_ok=True)
    log = scratch.parent / (scratch.name + ".log")
    log.write_text("")
    print(f"scratch clone {scratch} at {commit[:12]}; the log is {log}", flush=True)
    prepare_scratch(scratch, commit, log)
    if not build(scratch, args.jobs, log):
        sys.exit(f"the unchanged tree does not build (see {log})")

    selection = sorted({t for f in faults for t in f.tests}) if args.quick else []
    started = time.time()
    baseline_failed, baseline_ran = run_tests(scratch, selection, args.jobs, log, "baseline")
    print(f"baseline: {len(baseline_ran)} tests, {len(baseline_failed)} failing "
          f"({time.time() - started:.0f} s)", flush=True)
    if not baseline_ran:
        sys.exit(f"no test ran on the unchanged tree (see {log})")

    rows = []
    for fault in faults:
        started = time.time()
        problems = [p for p in (snippet_problem(scratch, e) for e in fault.edits) if p]
        if problems:
            rows.append((fault, set(), "**snippet does not match**: " + "; ".join(problems)))
            print(f"{fault.name}: {problems[0]}", flush=True)
            continue
        originals = apply(scratch, fault)
        try:
            if not build(scratch, args.jobs, log):
                rows.append((fault, set(), "**does not build** (see the log)"))
                print(f"{fault.name}: does not build", flush=True)
                continue
            if args.whole:
                failed, ran = run_tests(scratch, [], args.jobs, log, fault.name)
            else:
                failed, ran = run_tests(scratch, fault.tests, args.jobs, log, fault.name)
                if not args.quick and not (failed - baseline_failed):
                    # None of its own tests caught it: the rest of the label, until one fails.
                    rest_failed, rest_ran = run_tests(scratch, [], args.jobs, log, fault.name + "-rest",
                                                      exclude=ran | baseline_failed, stop_on_failure=True)
                    failed, ran = failed | rest_failed, ran | rest_ran
        finally:
            restore(scratch, originals)
        if not ran:
            rows.append((fault, set(), "**no test ran** (see the log)"))
            print(f"{fault.name}: no test ran", flush=True)
            continue
        caught = failed - baseline_failed
        rows.append((fault, caught, None))
        print(f"{fault.name}: {'caught by ' + ', '.join(sorted(caught)) if caught else 'SURVIVED'} "
              f"({time.time() - started:.0f} s)", flush=True)
    # The tree as it was, built, for the next run.
    build(scratch, args.jobs, log)

    print()
    mode = ("quick: the named tests" if args.quick else "the whole e2e label" if args.whole
            else "the named tests, then the rest of the e2e label until a failure")
    print(f"Planted faults at {commit[:12]} in the {build_kind} build ({mode}):")
    print()
    print(table(rows, baseline_failed))
    survivors = [f.name for f, caught, note in rows if not caught]
    print()
    print(f"{len(rows) - len(survivors)} of {len(rows)} faults caught")
    return 1 if survivors else 0


if __name__ == "__main__":
    sys.exit(main())
