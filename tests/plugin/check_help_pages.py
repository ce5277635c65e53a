#!/usr/bin/env python3
"""Checks that a folder of help pages is whole: every .html/.htm page parses with every
element closed in order and has a title and a body, and every link and image of a page leads
to a file of the folder and, with a fragment, to an id of that page.

Usage: check_help_pages.py FOLDER START_PAGE
Prints one line per fault and exits 1 when there is any; otherwise prints
"pages=N links=M" and exits 0.
"""
import os
import sys
from html.parser import HTMLParser
from urllib.parse import unquote, urlsplit

VOID = {"area", "base", "br", "col", "embed", "hr", "img", "input", "link", "meta", "source", "track", "wbr"}


class Page(HTMLParser):
    def __init__(self):
        super().__init__(convert_charrefs=True)
        self.open = []
        self.faults = []
        self.ids = set()
        self.links = []
        self.seen = set()

    def handle_starttag(self, tag, attrs):
        self.seen.add(tag)
        values = dict(attrs)
        if "id" in values:
            self.ids.add(values["id"])
        for name in ("href", "src"):
            if values.get(name):
                self.links.append(values[name])
        if tag not in VOID:
            self.open.append(tag)

    def handle_startendtag(self, tag, attrs):
        self.handle_starttag(tag, attrs)
        if tag not in VOID:
            self.open.pop()

    def handle_endtag(self, tag):
        if tag in VOID:
            return
        if not self.open or self.open[-1] != tag:
            self.faults.append(f"</{tag}> closes <{self.open[-1] if self.open else 'nothing'}>")
            if tag in self.open:
                while self.open.pop() != tag:
                    pass
            return
        self.open.pop()


def main():
    folder, start = sys.argv[1], sys.argv[2]
    faults = []
    pages = {}
    for base, _, files in os.walk(folder):
        for name in files:
            if name.endswith((".html", ".htm")):
                path = os.path.join(base, name)
                page = Page()
                with open(path, encoding="utf-8") as text:
                    page.feed(text.read())
                page.close()
                pages[os.path.normpath(path)] = page
                where = os.path.relpath(path, folder)
                faults += [f"{where}: {fault}" for fault in page.faults]
                if page.open:
                    faults.append(f"{where}: left open: {' '.join(page.open)}")
                for tag in ("html", "head", "title", "body"):
                    if tag not in page.seen:
                        faults.append(f"{where}: no <{tag}>")
    if os.path.normpath(os.path.join(folder, start)) not in pages:
        faults.append(f"no start page {start}")
    links = 0
    for path, page in pages.items():
        where = os.path.relpath(path, folder)
        for link in page.links:
            links += 1
            parts = urlsplit(link)
            if parts.scheme or parts.netloc:
                faults.append(f"{where}: {link} leaves the help")
                continue
            target = os.path.normpath(os.path.join(os.path.dirname(path), unquote(parts.path))) if parts.path else path
            if not os.path.isfile(target) or not os.path.realpath(target).startswith(os.path.realpath(folder)):
                faults.append(f"{where}: {link} names no file of the help")
                continue
            if parts.fragment and (target not in pages or parts.fragment not in pages[target].ids):
                faults.append(f"{where}: {link} names no place of its page")
    for fault in faults:
        print(fault)
    if faults:
        return 1
    print(f"pages={len(pages)} links={links}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
