"""docs/python.md's signature reference is the one scripts/python-signatures
makes from the type stubs (which test_stubs.py holds to the module), so the
page, the stubs and the module say the same."""
import inspect
import os
import subprocess
import sys

import swivlet

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..")
SCRIPT = os.path.join(ROOT, "scripts", "python-signatures")
PAGE = os.path.join(ROOT, "docs", "python.md")


def signatures(*args):
    return subprocess.run([sys.executable, SCRIPT, *map(str, args)], capture_output=True,
                          text=True, check=False)


def test_the_page_holds_the_reference_the_stubs_make():
    done = signatures("--check", PAGE)
    assert done.returncode == 0, done.stdout + done.stderr


def test_the_reference_shows_every_public_function_with_each_argument():
    made = signatures().stdout
    shown = 0
    for name in swivlet.__all__:
        target = getattr(swivlet, name)
        if callable(target):
            start = made.index(("class " if inspect.isclass(target) else "def ") + name)
            text = made[start:made.index("```", start)]
            for argument in inspect.signature(target).parameters:
                assert f"    {argument}" in text, (name, argument)
            shown += 1
    assert shown == 11


def test_a_page_out_of_date_is_found_and_rewritten_leaving_the_rest(tmp_path):
    page = tmp_path / "python.md"
    prose = "# Python\n\nWords above the reference.\n\n## Signatures\n\n"
    page.write_text(prose + open(PAGE).read().split("## Signatures\n\n", 1)[1]
                    .replace("page: int = 0", "page: int = 7") + "\nWords after.\n")
    assert signatures("--check", page).returncode == 1
    assert signatures("--write", page).returncode == 0
    assert signatures("--check", page).returncode == 0
    text = page.read_text()
    assert text.startswith(prose) and text.endswith("\nWords after.\n")
    assert "page: int = 0" in text and "page: int = 7" not in text
