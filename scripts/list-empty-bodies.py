#!/usr/bin/env python3
"""Lists the functions of the sources whose body is empty and says whether a comment explains why.

An empty body is "f(...) {}" on one line, or "{" and "}" on the lines after the signature.
Constructors, destructors and initialiser lists are left out: they have nothing to do beyond
their members. A body counts as explained by a comment on the line before it, at the end of
its line or inside its braces; a comment also covers the empty bodies that follow it directly,
line after line (a block of hooks under one comment), also when one-line definitions with a body
stand between them (a default that returns a value among hooks that do nothing).

Usage: scripts/list-empty-bodies.py [--quiet] [FOLDER...]   (default: src)
Prints "file:line:explained|UNEXPLAINED:text" per body (with --quiet only the unexplained ones,
as CI runs it); exits 1 when one is unexplained.
"""
import os
import re
import sys

SIGNATURE = re.compile(
    r'^\s*(?!.*\b(?:if|for|while|switch|catch|return|else|do|namespace|struct|class|enum|union)\b)'
    r'[^;=]*?[\w~>\]]\s*\([^;]*\)\s*(?:const)?\s*(?:noexcept(?:\([^)]*\))?)?\s*(?:override|final)?\s*'
    r'(?::[^{;]*)?$')
ONE_LINE = re.compile(r'\)\s*(?:const)?\s*(?:noexcept)?\s*(?:override|final)?\s*\{\s*(/\*.*?\*/|//.*)?\s*\}\s*;?\s*(//.*)?$')
# Any one-line definition, empty or not: it keeps a comment's block going.
ONE_LINE_ANY = re.compile(r'\)\s*(?:const)?\s*(?:noexcept)?\s*(?:override|final)?\s*\{.*\}\s*;?\s*(//.*)?$')
CONTROL = re.compile(r'\b(if|for|while|switch|catch|return)\b\s*\(')
LAMBDA = re.compile(r'=\s*\[|\[[&=]?\]\s*\(')


def is_constructor_or_destructor(text, start):
    if text.startswith((',', ':')) or re.search(r'\)\s*(noexcept\s*)?:\s*\w', text) or '~' in start:
        return True
    m = re.match(r'^(?:explicit\s+|constexpr\s+|virtual\s+)*([\w:]+)\s*\(', start)
    if not m:
        return False
    name = m.group(1).split('::')
    if len(name) >= 2 and name[-1] == name[-2]:
        return True
    return len(name) == 1 and not re.match(r'^(?:[\w:<>*&]+\s+)+[\w:~]+\s*\(', start)


def scan(path):
    lines = open(path, errors='replace').read().split('\n')
    covered = set()
    for i, line in enumerate(lines):
        found = None
        m = ONE_LINE.search(line)
        if m and '(' in line and not CONTROL.search(line) and not LAMBDA.search(line):
            explained = bool(m.group(1) or m.group(2)) or lines[i - 1].strip().startswith('//') or (i - 1) in covered
            if explained:
                covered.add(i)
            found = (i + 1, explained)
        elif line.strip() == '{' and i > 0 and SIGNATURE.match(lines[i - 1]) and '(' in lines[i - 1]:
            if i + 1 < len(lines) and re.match(r'^\s*\}\s*;?\s*$', lines[i + 1]):
                found = (i, i > 1 and lines[i - 2].strip().startswith('//'))
            elif i + 2 < len(lines) and lines[i + 1].strip().startswith('//') and re.match(r'^\s*\}\s*$', lines[i + 2]):
                found = (i, True)
        elif (ONE_LINE_ANY.search(line) and '(' in line and not CONTROL.search(line) and not LAMBDA.search(line)
              and i > 0 and (lines[i - 1].strip().startswith('//') or (i - 1) in covered)):
            covered.add(i)
        if not found:
            continue
        text = lines[found[0] - 1].strip()
        start = text if '(' in text else lines[found[0] - 2].strip()
        if is_constructor_or_destructor(text, start):
            continue
        yield found[0], found[1], text


def main():
    args = sys.argv[1:]
    quiet = '--quiet' in args
    roots = [a for a in args if a != '--quiet'] or ['src']
    unexplained = 0
    for root in roots:
        for folder, _, files in sorted(os.walk(root)):
            for name in sorted(files):
                if not name.endswith(('.cpp', '.h', '.c')):
                    continue
                path = os.path.join(folder, name)
                for number, explained, text in scan(path):
                    unexplained += not explained
                    if quiet and explained:
                        continue
                    print(f"{path}:{number}:{'explained' if explained else 'UNEXPLAINED'}:{text[:140]}")
    return 1 if unexplained else 0


if __name__ == '__main__':
    sys.exit(main())
