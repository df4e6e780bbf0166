"""pip builds and installs the module from a copy of the sources, offline, into
a virtual environment that sees Debian's packages, and it imports from any
folder, computing what the build's module computes; in one that does not see
them, pip install fails with one line naming what is missing."""
import os
import shutil
import subprocess
import sys

import numpy as np

import swivlet

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..")
# pip reads no configuration of the machine and asks no index.
PIP_ENV = {**{k: v for k, v in os.environ.items() if not k.startswith("PIP_")},
           "PIP_CONFIG_FILE": os.devnull, "PIP_NO_INDEX": "1",
           "PIP_DISABLE_PIP_VERSION_CHECK": "1"}
PIP_ENV.pop("PYTHONPATH", None)
# The module's build runs beside the other tests: a few compilers at once.
PIP_ENV.setdefault("CMAKE_BUILD_PARALLEL_LEVEL", str(min(4, len(os.sched_getaffinity(0)))))
# What the installed module is asked, and the build's answer to compare.
CHECK = """
import sys, numpy as np, swivlet, swivlet.torch
picture = np.arange(40 * 50 * 3, dtype=np.uint8).reshape(40, 50, 3)
block = swivlet.straighten(picture, (30, 31, 10, 12), interpolation="bilinear")
print(swivlet.__file__)
sys.stdout.flush()
sys.stdout.buffer.write(block.tobytes())
"""


def source_copy(tmp_path):
    """The project's sources without its builds, as a clean clone holds them."""
    copy = tmp_path / "source"
    anywhere = shutil.ignore_patterns(".git", "__pycache__", "*.egg-info")
    top = os.path.realpath(ROOT)

    def left_out(folder, names):
        builds = {n for n in names if n.startswith("build")} if os.path.realpath(
            folder) == top else set()
        return set(anywhere(folder, names)) | builds

    shutil.copytree(ROOT, copy, ignore=left_out)
    return copy


def venv(folder, *options):
    subprocess.run(["/usr/bin/python3", "-m", "venv", *options, str(folder)], check=True)
    return folder / "bin"


def test_pip_installs_the_module_offline_and_it_imports_from_anywhere(tmp_path):
    source = source_copy(tmp_path)
    bin_folder = venv(tmp_path / "env", "--system-site-packages")
    done = subprocess.run([bin_folder / "pip", "install", "--no-build-isolation", str(source)],
                          capture_output=True, text=True, env=PIP_ENV, cwd=tmp_path)
    assert done.returncode == 0, done.stdout + done.stderr
    elsewhere = tmp_path / "elsewhere"
    elsewhere.mkdir()
    ran = subprocess.run([bin_folder / "python", "-c", CHECK], capture_output=True,
                         env=PIP_ENV, cwd=elsewhere)
    assert ran.returncode == 0, ran.stderr.decode()
    where, _, pixels = ran.stdout.partition(b"\n")
    package = os.path.dirname(where.decode())
    assert package.startswith(str(tmp_path / "env")), package
    for typed in ("_swivlet.pyi", "py.typed"):
        assert os.path.isfile(os.path.join(package, typed)), typed
    picture = np.arange(40 * 50 * 3, dtype=np.uint8).reshape(40, 50, 3)
    assert pixels == swivlet.straighten(picture, (30, 31, 10, 12),
                                        interpolation="bilinear").tobytes()


def test_pip_without_debian_s_packages_names_what_is_missing_in_one_line(tmp_path):
    source = source_copy(tmp_path)
    bin_folder = venv(tmp_path / "bare")
    for isolation in ([], ["--no-build-isolation"]):
        done = subprocess.run([bin_folder / "pip", "install", *isolation, str(source)],
                              capture_output=True, text=True, env=PIP_ENV, cwd=tmp_path)
        assert done.returncode != 0
        said = [line.strip() for line in (done.stdout + done.stderr).splitlines()
                if "swivlet: " in line]
        assert len(said) == 1, done.stdout + done.stderr
        assert said[0].startswith("swivlet: cannot build, missing "), said
        for package in ("python3-numpy", "python3-pybind11"):
            assert package in said[0], said
        assert "Traceback" not in done.stdout + done.stderr
    assert not os.path.exists(tmp_path / "bare" / "lib" / f"python{sys.version_info.major}."
                              f"{sys.version_info.minor}" / "site-packages" / "swivlet")
