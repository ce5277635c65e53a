#!/usr/bin/env python3
"""Says loudly how many end-to-end tests a CTest run skipped, and why.

  scripts/e2e-skips.py BUILD_DIR JUNIT_FILE

The end-to-end tests skip where they cannot run (no Xvfb on a developer's machine; in CI,
where CI=true, they fail instead). A skip hides in CTest's summary among hundreds of passed
tests, so the run ends with one line that cannot be missed. JUNIT_FILE is what
`ctest --output-junit` wrote; BUILD_DIR tells which tests carry the label e2e. Prints nothing
when no end-to-end test was skipped.
"""

import collections
import json
import subprocess
import sys
import xml.etree.ElementTree as ElementTree


def e2e_names(build_dir):
    listing = subprocess.run(["ctest", "--test-dir", build_dir, "-N", "-L", "e2e", "--show-only=json-v1"],
                             text=True, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL).stdout
    try:
        return {test["name"] for test in json.loads(listing).get("tests", [])}
    except json.JSONDecodeError:
        return set()


def skip_reason(output):
    """The message GoogleTest printed after "Skipped" (GTEST_SKIP's text)."""
    lines = (output or "").splitlines()
    for i, line in enumerate(lines):
        if line.rstrip().endswith(": Skipped") and i + 1 < len(lines) and lines[i + 1].strip():
            return lines[i + 1].strip()
    return "no reason given"


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    build_dir, junit = sys.argv[1], sys.argv[2]
    names = e2e_names(build_dir)
    try:
        root = ElementTree.parse(junit).getroot()
    except (OSError, ElementTree.ParseError):
        return 0
    reasons = collections.Counter()
    for case in root.iter("testcase"):
        if case.get("name") not in names:
            continue
        skipped = case.find("skipped") is not None or case.get("status") == "skipped"
        output = case.findtext("system-out") or ""
        if skipped or "[  SKIPPED ]" in output:
            reasons[skip_reason(output)] += 1
    if reasons:
        total = sum(reasons.values())
        why = "; ".join(f"{count} because: {reason}" for reason, count in reasons.most_common())
        print(f"\n*** {total} END-TO-END TESTS WERE SKIPPED ({why}). They prove nothing here: install what they"
              f" need (scripts/install-deps.sh) or run with CI=true to make a skip a failure. ***")
    return 0


if __name__ == "__main__":
    sys.exit(main())
