#!/usr/bin/env python3
"""scripts/check-includes on small trees that show each fault, and on the project."""
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

ROOT = os.path.abspath(sys.argv.pop(1)) if len(sys.argv) > 1 else os.getcwd()
CHECKER = os.path.join(ROOT, "scripts", "check-includes")
TREES = []


def make_tree(files):
    root = tempfile.mkdtemp()
    TREES.append(root)
    for path, text in files.items():
        full = os.path.join(root, path)
        os.makedirs(os.path.dirname(full), exist_ok=True)
        with open(full, "w") as f:
            f.write(text)
    return root


def run(root):
    done = subprocess.run([sys.executable, CHECKER, root], capture_output=True, text=True)
    return done.returncode, done.stdout


class CheckIncludes(unittest.TestCase):
    CASES = {
        # name: (files, expected exit status, words the report must hold)
        "clean layers": ({
            "platform/canvas.h": '#include "geometry/surface.h"\n',
            "platform/canvas.cpp": '#include "canvas.h"\n',
            "geometry/surface.h": "",
        }, 0, []),
        "header and source of one unit": ({
            "platform/form.h": "",
            "platform/form.cpp": '#include "form.h"\n',
        }, 0, []),
        "two units that include each other through their sources": ({
            "platform/form.h": "",
            "platform/form.cpp": '#include "form.h"\n#include "application.h"\n',
            "platform/application.h": '#include "form.h"\n',
            "platform/application.cpp": '#include "application.h"\n',
        }, 1, ["include cycle", "platform/application", "platform/form"]),
        "a cycle through a third unit": ({
            "imaging/a.h": '#include "b.h"\n',
            "imaging/b.h": '#include "c.h"\n',
            "imaging/c.h": "",
            "imaging/c.cpp": '#include "c.h"\n#include "a.h"\n',
        }, 1, ["include cycle", "imaging/a, imaging/b, imaging/c"]),
        "an arrow that points up": ({
            "imaging/reader.cpp": '#include "platform/canvas.h"\n',
            "platform/canvas.h": "",
        }, 1, ["imaging/reader.cpp", "imaging/ may not use platform/"]),
        "the tool reaching for the widget layer": ({
            "tools/tool.cpp": '#include "platform/picture.h"\n',
            "platform/picture.h": "",
        }, 1, ["tools/ may not use platform/"]),
        "C++ among the repository scripts, out of the rules' reach": ({
            "scripts/helper.cpp": '#include "platform/picture.h"\n',
            "platform/picture.h": "",
        }, 1, ["scripts/helper.cpp", "scripts/, which holds no code"]),
        "imaging's rooms: batch/ reads through read/ and writes through write/": ({
            "imaging/batch/engine.cpp": '#include "imaging/read/reader.h"\n#include "imaging/write/writer.h"\n',
            "imaging/read/reader.h": '#include "imaging/exception.h"\n',
            "imaging/write/writer.h": '#include "imaging/exception.h"\n',
            "imaging/exception.h": "",
        }, 0, []),
        "a reader reaching up into the batch engine": ({
            "imaging/read/reader.cpp": '#include "imaging/batch/engine.h"\n',
            "imaging/batch/engine.h": "",
        }, 1, ["imaging/read/reader.cpp", "imaging/read/ may not use imaging/batch/"]),
        "a writer reaching sideways into the readers": ({
            "imaging/write/writer.cpp": '#include "../read/reader.h"\n',
            "imaging/read/reader.h": "",
        }, 1, ["imaging/write/ may not use imaging/read/"]),
        "a shared imaging file reaching into a room": ({
            "imaging/exception.h": '#include "imaging/read/reader.h"\n',
            "imaging/read/reader.h": "",
        }, 1, ["imaging/ may not use imaging/read/"]),
        "tests may use every room": ({
            "tests/gui/t.cpp": '#include "Swivlet0/form.h"\n',
            "Swivlet0/form.h": '#include "platform/form.h"\n',
            "platform/form.h": "",
        }, 0, []),
    }

    def test_cases(self):
        for name, (files, status, words) in self.CASES.items():
            with self.subTest(name):
                code, report = run(make_tree(files))
                self.assertEqual(code, status, report)
                for word in words:
                    self.assertIn(word, report)

    def test_the_project_itself(self):
        code, report = run(ROOT)
        self.assertEqual(code, 0, report)


if __name__ == "__main__":
    try:
        unittest.main()
    finally:
        for tree in TREES:
            shutil.rmtree(tree, ignore_errors=True)
