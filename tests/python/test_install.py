"""cmake --install puts the package where Debian's own Python looks under the
prefix, for /usr and /usr/local alike, and it imports from there, its type
stubs and py.typed beside the extension."""
import glob
import os
import subprocess


def debian_python(code, **env):
    plain = {k: v for k, v in os.environ.items() if k != "PYTHONPATH"}
    done = subprocess.run(["/usr/bin/python3", "-c", code], capture_output=True, text=True,
                          env={**plain, **env}, cwd="/", check=False)
    assert done.returncode == 0, done.stderr
    return done.stdout.split()


def test_installed_package_lies_on_debian_s_path_and_imports(tmp_path):
    subprocess.run([os.environ["SWIVLET_CMAKE"], f"-DCMAKE_INSTALL_PREFIX={tmp_path}", "-P",
                    os.path.join(os.environ["SWIVLET_BUILD_DIR"], "python", "cmake_install.cmake")],
                   check=True, capture_output=True)
    [package] = glob.glob(str(tmp_path / "**" / "swivlet"), recursive=True)
    for typed in ("_swivlet.pyi", "py.typed"):
        assert os.path.isfile(os.path.join(package, typed)), typed
    folder = os.path.relpath(os.path.dirname(package), tmp_path)
    default_path = debian_python("import sys; print(*sys.path, sep='\\n')")
    for prefix in ("/usr", "/usr/local"):
        assert os.path.join(prefix, folder) in default_path
    where, version = debian_python("import swivlet; print(swivlet.__file__, swivlet.__version__)",
                                   PYTHONPATH=os.path.dirname(package))
    assert where == os.path.join(package, "__init__.py")
    assert version == __import__("swivlet").__version__
