#!/usr/bin/env python3
"""Every relative link of the README and the pages under docs/ names a file that
exists, and the README leads to every page of docs/."""
import os
import re
import sys
import unittest

ROOT = os.path.abspath(sys.argv.pop(1)) if len(sys.argv) > 1 else os.getcwd()
# [text](target) with an optional #anchor; targets with a scheme are not ours.
LINK = re.compile(r"\]\(([^)\s#]+)(#[^)\s]*)?\)")


def pages():
    yield "README.md"
    for folder, dirs, files in os.walk(ROOT):
        dirs[:] = [d for d in dirs if not d.startswith(".") and not d.startswith("build")]
        for name in files:
            path = os.path.relpath(os.path.join(folder, name), ROOT)
            if name.endswith(".md") and path != "README.md":
                yield path


def links(page):
    with open(os.path.join(ROOT, page), encoding="utf-8") as f:
        text = f.read()
    return [m.group(1) for m in LINK.finditer(text) if ":" not in m.group(1)]


class DocsLinks(unittest.TestCase):
    def test_every_link_resolves(self):
        for page in pages():
            for target in links(page):
                with self.subTest(page=page, target=target):
                    resolved = os.path.normpath(os.path.join(os.path.dirname(page), target))
                    self.assertTrue(os.path.exists(os.path.join(ROOT, resolved)),
                                    f"{page} links to {target}, which does not exist")

    def test_readme_leads_to_every_page(self):
        reached = {os.path.normpath(t) for t in links("README.md")}
        for name in sorted(os.listdir(os.path.join(ROOT, "docs"))):
            if name.endswith(".md"):
                with self.subTest(page=name):
                    self.assertIn(os.path.join("docs", name), reached)


if __name__ == "__main__":
    unittest.main()
