#!/usr/bin/env python3
"""Checks the include edges between the folders of src/ against the table in docs/layers.md.

Every #include that names a file under src/ (relative to the including file or to src/) is an
edge from the includer's folder to the included file's folder. An edge that the table does not
allow is printed as `file:line: FOLDER may not include OTHER (header)`, and the script exits 1.
A file in a folder without a row fails too: a new folder is given its row first.

  scripts/check-layers.py          check, quiet when clean
  scripts/check-layers.py --todo   also list the uses of the edges marked as still to go
"""

import os
import re
import sys

ROOT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
SRC = os.path.join(ROOT, "src")
TABLE = os.path.join(ROOT, "docs", "layers.md")
SOURCE_ENDINGS = (".h", ".hpp", ".cpp", ".c", ".inl")
INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^">]+)[">]')
FOLDER_ROW = re.compile(r"^\|\s*`([^`]+)`\s*\|([^|]*)\|([^|]*)\|\s*$")


def names(cell):
    return set(re.findall(r"`([^`]+)`", cell))


def read_table():
    """Rows of the include-edge table: folder -> (allowed folders, folders still to go)."""
    rules = {}
    in_section = False
    with open(TABLE, encoding="utf-8") as f:
        for line in f:
            if line.startswith("## "):
                in_section = line.strip() == "## Include edges"
                continue
            m = FOLDER_ROW.match(line)
            if in_section and m:
                rules[m.group(1)] = (names(m.group(2)), names(m.group(3)))
    if not rules:
        sys.exit(f"check-layers: no include-edge table found in {TABLE}")
    return rules


def folder_of(rel, folders):
    """The longest folder of the table that the path (relative to src/) lies in."""
    best = None
    for folder in folders:
        if rel.startswith(folder + "/") and (best is None or len(folder) > len(best)):
            best = folder
    return best


def resolve(path, quote, target):
    """The included file relative to src/, or None when it is not one of ours."""
    candidates = [os.path.join(os.path.dirname(path), target)] if quote == '"' else []
    candidates.append(os.path.join(SRC, target))
    for candidate in candidates:
        candidate = os.path.normpath(candidate)
        if candidate.startswith(SRC + os.sep) and os.path.isfile(candidate):
            return os.path.relpath(candidate, SRC)
    return None


def main(argv):
    show_todo = "--todo" in argv[1:]
    rules = read_table()
    errors = []
    todo = []
    for dirpath, dirnames, filenames in os.walk(SRC):
        dirnames.sort()
        for filename in sorted(filenames):
            if not filename.endswith(SOURCE_ENDINGS):
                continue
            path = os.path.join(dirpath, filename)
            rel = os.path.relpath(path, SRC)
            own = folder_of(rel, rules)
            if own is None:
                errors.append(f"src/{rel}: its folder has no row in docs/layers.md")
                continue
            allowed, to_go = rules[own]
            with open(path, encoding="utf-8", errors="replace") as f:
                for number, line in enumerate(f, 1):
                    m = INCLUDE.match(line)
                    if not m:
                        continue
                    included = resolve(path, m.group(1), m.group(2))
                    if included is None:
                        continue
                    other = folder_of(included, rules)
                    if other is None or other == own or other in allowed:
                        continue
                    where = f"src/{rel}:{number}: {own} "
                    if other in to_go:
                        todo.append(where + f"still includes {other} ({m.group(2)})")
                    else:
                        errors.append(where + f"may not include {other} ({m.group(2)})")
    if show_todo:
        print("\n".join(todo))
    if errors:
        print("\n".join(errors))
        print(f"check-layers: {len(errors)} include(s) cross a layer that docs/layers.md does not allow")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
