"""The build backend pip runs for pyproject.toml: setuptools' own, once the
packages the build takes from the system are known to be there. Without them
pip would stop on an import deep in a traceback, or try to fetch them; this
says in one line which Debian packages are missing and how the build finds
them (a virtual environment that sees the system's packages, and no build
isolation)."""
import importlib.util
import shutil

# (what the build imports or runs, the Debian package that ships it)
_NEEDED = [("setuptools", "python3-setuptools"), ("wheel", "python3-wheel"),
           ("numpy", "python3-numpy"), ("pybind11", "python3-pybind11")]

_missing = [package for module, package in _NEEDED if importlib.util.find_spec(module) is None]
if shutil.which("cmake") is None:
    _missing.append("cmake")
if _missing:
    raise SystemExit(
        "swivlet: cannot build, missing " + ", ".join(_missing) + " (Debian packages): install "
        "them, then build in a virtual environment made with --system-site-packages using "
        "pip install --no-build-isolation")

from setuptools.build_meta import *  # noqa: E402,F401,F403
