"""The package as a type checker sees it through its stubs and py.typed:
Debian's mypy --strict passes typed_example.py, which calls every public
function (and runs), and flags each call the module would refuse."""
import os
import shutil
import subprocess
import sys

import pytest

HERE = os.path.dirname(os.path.abspath(__file__))
EXAMPLE = os.path.join(HERE, "typed_example.py")

MISUSES = '''\
import numpy as np
import swivlet
picture = np.zeros((9, 9, 3), np.uint8)
swivlet.straighten(picture, (1, 2, 3, 4), interpolation="cubic")
swivlet.straighten_many(picture, [(1, 2, 3, 4)], threads="2")
swivlet.read_blocks(picture, [(1, 2, 3, 4)])
swivlet.read_blocks("p.png", [(1, 2, 3, 4)], on_error="skip")[0].shape
swivlet.write_blocks("p.png", [(1, 2, 3, 4)], ["b.png"], quality="high")
swivlet.block_info(9, 9, (1, 2, 3, 4), pages=1)
swivlet.save(picture, 5)
swivlet.PictureBytes("p.png")
'''


def mypy(folder, path):
    if shutil.which("mypy") is None:
        pytest.fail("mypy is not installed (Debian: mypy)")
    return subprocess.run(["mypy", "--strict", "--python-executable", sys.executable,
                           "--cache-dir", str(folder / "mypy-cache"), path],
                          capture_output=True, text=True, cwd=folder)


def test_mypy_strict_passes_a_typed_use_of_every_function(tmp_path):
    done = mypy(tmp_path, EXAMPLE)
    assert done.returncode == 0, done.stdout + done.stderr


def test_the_typed_example_runs(tmp_path):
    import typed_example
    typed_example.main(tmp_path)


def test_mypy_flags_each_call_the_module_refuses(tmp_path):
    (tmp_path / "misuses.py").write_text(MISUSES)
    done = mypy(tmp_path, "misuses.py")
    flagged = {int(line.split(":")[1]) for line in done.stdout.splitlines()
               if line.startswith("misuses.py:") and ": error:" in line}
    assert flagged == set(range(4, 12)), done.stdout
