#!/usr/bin/env python3
"""Holds the rule of docs/ui-state.md: the UI library keeps no state that anyone sets.

The UI library (src/UI, src/UI/design) is linked into the host and into the core, so each of its
statics exists once per image. The script finds the mutable statics of its sources: variables at
namespace scope (named or anonymous namespaces, `static` or not), static data members and
function-local statics, leaving out `constexpr` and `const` objects. Each one must be listed
below, as a cache that answers the same in every copy, as something that belongs to its own image
only, or as a seam that only tests set (the script then checks that nothing under src/ but the
named files installs it). A mutable static that is not listed, and a listed one that no longer
exists, fail the check (exit 1), each printed as `file:line: name`.

What it does not see: a variable defined with parentheses (`Foo g_foo(1);`, read as a function
declaration) and a variable declared in the same statement as a class body
(`struct {...} g_x;`). Write neither in the UI library.

  scripts/check-ui-state.py          check, quiet when clean
  scripts/check-ui-state.py --list   print every mutable static found, listed or not
"""

import os
import re
import sys

ROOT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
SCANNED = [os.path.join(ROOT, "src", "UI")]
SOURCE_ENDINGS = (".h", ".cpp")

# file (under src/) : name -> why it may stay a static of each image.
CACHES = {
    # Built from the image's own fonts and resources on first use; the same request gets the
    # same answer in every copy.
    "UI/Font.cpp:s_library": "the image's own FreeType library (FreeType keeps no process-wide state)",
    "UI/ImageCache.cpp:s_cache": "images decoded from the image's own resources, by name",
    "UI/Font.cpp:s_matches": "fontconfig's answers by name, which do not change while the process runs",
    "UI/Native/X11WindowSystem.cpp:s_pInstalled": "the image's X11 backend over the platform's one connection",
    "UI/Native/X11FileDrop.cpp:s_mutex": "guards the drop states below",
    "UI/Native/X11FileDrop.cpp:s_states": "drops in progress on the image's own windows",
    "UI/Native/X11FileDrop.cpp:s_uWatchTimer": "the timer that watches the sources of those drops",
    "UI/Native/HostWindow.cpp:s_registry": "the host windows the image made, by native window",
    "UI/Native/WindowSystem.cpp:s_noWindowSystem": "the stand-in that answers before a backend is installed",
    "UI/Native/X11WindowSystem.cpp:s_abandoned": "graphics contexts of a connection whose server went away, kept with it",
    "UI/Native/HeldMessages.cpp:t_pHolding": "the messages held while the image's own windows take a drop, shown by it",
}

# Left to another change.
TO_GO = {
}

# Seams: name -> (the files under src/ that may install it, a pattern of installing it).
SEAMS = {
    "UI/Native/ModalScript.cpp:g_pActiveScript": (
        {"UI/Native/ModalScript.h", "UI/Native/ModalScript.cpp"},
        r"\bModalScript\s+\w+\s*[({;]|\bModalScript\s*\{|new\s+ModalScript\b",
    ),
    "UI/Native/HeadlessWindowSystem.cpp:s_pCurrent": (
        {"UI/Native/HeadlessWindowSystem.h", "UI/Native/HeadlessWindowSystem.cpp"},
        r"\bHeadlessWindowSystem\s+\w+\s*[({;]|new\s+HeadlessWindowSystem\b",
    ),
    # Each image installs its X11 backend on first need (over the platform's one connection);
    # tests install the headless one in their own image.
    "UI/Native/WindowSystem.cpp:s_pWindowSystem": (
        {"UI/Native/WindowSystem.cpp", "UI/Native/WindowSystem.h", "UI/Native/X11WindowSystem.cpp",
         "UI/Native/HeadlessWindowSystem.cpp"},
        r"\bSetWindowSystem\s*\(",
    ),
    "UI/Native/WindowBackend.cpp:s_pBackend": (
        {"UI/Native/WindowBackend.cpp", "UI/Native/WindowBackend.h", "UI/Native/X11WindowSystem.cpp"},
        r"\bSetWindowBackend\s*\(",
    ),
    "UI/Native/WindowBlit.cpp:s_pWindowBlit": (
        {"UI/Native/WindowBlit.cpp", "UI/Native/WindowBlit.h", "UI/Native/X11WindowSystem.cpp",
         "UI/Native/HeadlessWindowSystem.cpp"},
        r"\bSetWindowBlitFunction\s*\(",
    ),
}

SKIPPED_STATEMENTS = re.compile(
    r"^(using|typedef|template|extern|namespace|friend|static_assert|enum|class|struct|union|return|"
    r"public|private|protected|case|default|goto|break|continue|delete|throw)\b")
IDENTIFIER = re.compile(r"[A-Za-z_]\w*")


def strip_code(text):
    """Comments, literals and preprocessor lines become blanks; newlines stay."""
    out = []
    i, n = 0, len(text)
    at_line_start = True
    while i < n:
        c = text[i]
        if at_line_start and c == "#":
            while i < n and text[i] != "\n":
                if text[i] == "\\" and i + 1 < n and text[i + 1] == "\n":
                    out.append(" \n")
                    i += 2
                    continue
                out.append(" ")
                i += 1
            continue
        if c == "/" and text.startswith("//", i):
            while i < n and text[i] != "\n":
                out.append(" ")
                i += 1
            continue
        if c == "/" and text.startswith("/*", i):
            end = text.find("*/", i + 2)
            end = n if end < 0 else end + 2
            out.append("".join(ch if ch == "\n" else " " for ch in text[i:end]))
            i = end
            continue
        if c == "R" and text.startswith('R"', i):
            m = re.match(r'R"([^(]*)\(', text[i:])
            if m:
                end = text.find(")" + m.group(1) + '"', i)
                end = n if end < 0 else end + len(m.group(1)) + 2
                out.append('""' + "".join(ch if ch == "\n" else " " for ch in text[i + 2:end]))
                i = end
                continue
        if c in "\"'":
            j = i + 1
            while j < n and text[j] != c:
                j += 2 if text[j] == "\\" else 1
            out.append(c + " " * max(0, j - i - 1) + c)
            i = j + 1
            continue
        if c == "\n":
            at_line_start = True
        elif not c.isspace():
            at_line_start = False
        out.append(c)
        i += 1
    return "".join(out)


def top_level(text):
    """The text without what nests in (), <> of templates and []."""
    out, depth = [], 0
    for c in text:
        if c in "([":
            depth += 1
        elif c in ")]":
            depth = max(0, depth - 1)
        elif depth == 0:
            out.append(c)
    return re.sub(r"<[^<>;{}]*>", "", re.sub(r"<[^<>;{}]*>", "", "".join(out)))


def has_assignment(text):
    return re.search(r"(?<![=!<>+\-*/%&|^])=(?!=)", top_level(text).replace("operator=", "")) is not None


def brace_kind(header, parens, enclosing):
    h = " ".join(header.split())
    if parens > 0:
        return "expr"
    if re.search(r"\bnamespace\b", h) or re.match(r"^extern\b", h):
        return "ns"
    if re.search(r"\b(class|struct|union|enum)\b", h) and "(" not in top_level(h) and not has_assignment(h):
        return "class"
    if not h or h in ("else", "do", "try") or re.search(r"\b(else|do|try)$", h):
        return "code"
    if h.endswith(("=", ",", "(", "return")) or has_assignment(h):
        return "expr"
    if re.search(r"[\w>\]]$", h) and "(" not in top_level(h):
        return "expr"  # brace initialisation of a variable or member
    return "code"


def declared_name(statement):
    s = top_level(statement)
    s = re.split(r"(?<![=!<>])=(?!=)|\{", s)[0]
    names = IDENTIFIER.findall(s)
    return names[-1] if names else None


def classify(statement, kind):
    """The name of the mutable static the statement defines, or None."""
    s = " ".join(statement.split())
    if not s:
        return None
    words = s.split()
    is_static = False
    while words and words[0] in ("inline", "static", "thread_local"):
        is_static = is_static or words[0] in ("static", "thread_local")
        words = words[1:]
    rest = " ".join(words)
    if not is_static and kind != "ns":
        return None
    if SKIPPED_STATEMENTS.match(rest) or re.search(r"\b(constexpr|consteval)\b", rest):
        return None
    head = re.split(r"(?<![=!<>])=(?!=)", s)[0]
    if "(" in re.sub(r"<[^<>]*>", "", re.sub(r"<[^<>]*>", "", head)):
        return None  # a function (a variable defined with parentheses is not seen)
    if "operator" in head:
        return None
    declarator = top_level(head)
    # const objects: `const T x`, `T const x`, `T* const p`; a pointer to const stays mutable.
    last_pointer = max(declarator.rfind("*"), declarator.rfind("&"))
    if re.search(r"\bconst\b", declarator[last_pointer + 1:] if last_pointer >= 0 else declarator):
        return None
    return declared_name(s)


def scan(path):
    text = strip_code(open(path, encoding="utf-8").read())
    found = []
    stack = []  # (kind, saved header, saved start line)
    header, start_line, line = "", None, 1
    parens = 0
    for c in text:
        if c == "\n":
            line += 1
        if c == "{":
            enclosing = stack[-1][0] if stack else "ns"
            kind = brace_kind(header, parens, enclosing)
            if kind == "expr":
                stack.append((kind, header, start_line, parens))
                header, start_line, parens = "", None, 0
            else:
                stack.append((kind, "", None, parens))
                header, start_line, parens = "", None, 0
            continue
        if c == "}":
            if not stack:
                continue
            kind, saved, saved_line, saved_parens = stack.pop()
            if kind == "expr":
                header, start_line, parens = saved + " {} ", saved_line, saved_parens
            else:
                header, start_line, parens = "", None, 0
            continue
        if c == ";" and parens == 0:
            kind = "ns" if all(k == "ns" for k, *_ in stack) else stack[-1][0]
            if kind == "expr":
                kind = "code"
            name = classify(header, kind)
            if name:
                found.append((start_line or line, name))
            header, start_line = "", None
            continue
        if c == "(":
            parens += 1
        elif c == ")":
            parens = max(0, parens - 1)
        if not c.isspace() and start_line is None:
            start_line = line
        header += c
    return found


def sources():
    for base in SCANNED:
        for folder, _, files in os.walk(base):
            for name in sorted(files):
                if name.endswith(SOURCE_ENDINGS):
                    yield os.path.join(folder, name)


def installers(pattern, allowed):
    """Files under src/ that install a seam, other than the allowed ones."""
    hits = []
    src = os.path.join(ROOT, "src")
    for folder, _, files in os.walk(src):
        for name in files:
            if not name.endswith(SOURCE_ENDINGS):
                continue
            path = os.path.join(folder, name)
            rel = os.path.relpath(path, src)
            if rel in allowed:
                continue
            text = strip_code(open(path, encoding="utf-8").read())
            for number, code in enumerate(text.split("\n"), 1):
                if re.search(pattern, code):
                    hits.append(f"src/{rel}:{number}")
    return hits


def main():
    listing = "--list" in sys.argv[1:]
    failures = []
    seen = set()
    for path in sources():
        rel = os.path.relpath(path, os.path.join(ROOT, "src"))
        for line, name in scan(path):
            key = f"{rel}:{name}"
            seen.add(key)
            known = key in CACHES or key in TO_GO or key in SEAMS
            if listing:
                print(f"src/{rel}:{line}: {name}{'' if known else '  (not listed)'}")
            if not known:
                failures.append(f"src/{rel}:{line}: {name} is mutable state of the UI library that is not listed: "
                                "keep what a caller installs in UI::Context, what is one per process in the platform "
                                "layer (docs/ui-state.md)")
    for key in list(CACHES) + list(TO_GO) + list(SEAMS):
        if key not in seen:
            failures.append(f"src/{key}: listed in scripts/check-ui-state.py but not found; take it off the list")
    for key, (allowed, pattern) in SEAMS.items():
        for hit in installers(pattern, allowed):
            failures.append(f"{hit}: installs the test seam {key.split(':')[1]} outside tests")
    for failure in failures:
        print(failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
