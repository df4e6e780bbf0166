"""setuptools' share of pip's build (pyproject.toml): the extension swivlet._swivlet
is made by CMake with the project configured for the Python module alone, for
the Python that runs the build, and copied where setuptools packs it; the
package's Python files are setuptools' own. The version is the project's."""
import os
import re
import shutil
import subprocess
import sys

from setuptools import Extension, setup
from setuptools.command.build_ext import build_ext

ROOT = os.path.dirname(os.path.abspath(__file__))


def project_version():
    with open(os.path.join(ROOT, "CMakeLists.txt"), encoding="utf-8") as lists:
        return re.search(r"project\(Swivlet VERSION ([0-9.]+)", lists.read()).group(1)


class CMakeBuild(build_ext):
    def build_extension(self, ext):
        build = os.path.join(os.path.abspath(self.build_temp), "cmake")
        subprocess.run(["cmake", "-S", ROOT, "-B", build, "-DCMAKE_BUILD_TYPE=Release",
                        "-DSWIVLET_PYTHON_ONLY=ON", f"-DPython3_EXECUTABLE={sys.executable}"],
                       check=True)
        command = ["cmake", "--build", build, "--target", "swivlet_python"]
        # CMake reads CMAKE_BUILD_PARALLEL_LEVEL itself when it is set.
        if "CMAKE_BUILD_PARALLEL_LEVEL" not in os.environ:
            command += ["--parallel", str(len(os.sched_getaffinity(0)))]
        subprocess.run(command, check=True)
        name = os.path.basename(self.get_ext_filename(ext.name))
        target = self.get_ext_fullpath(ext.name)
        os.makedirs(os.path.dirname(target), exist_ok=True)
        shutil.copyfile(os.path.join(build, "python", "swivlet", name), target)


setup(version=project_version(), ext_modules=[Extension("swivlet._swivlet", sources=[])],
      cmdclass={"build_ext": CMakeBuild})
