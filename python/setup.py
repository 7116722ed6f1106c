"""Builds halvarine._halvarine with the project's own CMake and installs it
beside the pure-Python package. The version is the program's: the one in the
checkout's CMakeLists.txt."""
import os
import pathlib
import re
import shutil
import subprocess
import sys
import sysconfig

from setuptools import Extension, setup
from setuptools.command.build_ext import build_ext

HERE = pathlib.Path(__file__).resolve().parent
ROOT = HERE.parent


def program_version():
    text = (ROOT / "CMakeLists.txt").read_text()
    found = re.search(r"project\(\s*halvarine\s+VERSION\s+([0-9][0-9.]*)", text)
    if found is None:
        raise RuntimeError("no project(halvarine VERSION ...) in " + str(ROOT / "CMakeLists.txt"))
    return found.group(1)


class CMakeExtension(Extension):
    def __init__(self, name):
        super().__init__(name, sources=[])


class CMakeBuild(build_ext):
    """Configures a tree of its own (HALVARINE_PYTHON_BUILD, else build-python in
    the checkout) for the interpreter that runs this, and builds the module's
    target alone; a second install rebuilds only what changed."""

    def build_extension(self, ext):
        tree = pathlib.Path(os.environ.get("HALVARINE_PYTHON_BUILD", ROOT / "build-python"))
        subprocess.check_call([
            "cmake", "-S", str(ROOT), "-B", str(tree),
            "-DCMAKE_BUILD_TYPE=Release", "-DHALVARINE_WERROR=ON", "-DHALVARINE_TESTS=OFF",
            "-DHALVARINE_PYTHON=ON", "-DPython_EXECUTABLE=" + sys.executable,
        ])
        subprocess.check_call([
            "cmake", "--build", str(tree), "--target", "_halvarine", "-j", str(os.cpu_count() or 1),
        ])
        built = tree / "src" / "python" / ("_halvarine" + sysconfig.get_config_var("EXT_SUFFIX"))
        target = pathlib.Path(self.get_ext_fullpath(ext.name))
        target.parent.mkdir(parents=True, exist_ok=True)
        shutil.copyfile(built, target)


setup(
    version=program_version(),
    packages=["halvarine"],
    ext_modules=[CMakeExtension("halvarine._halvarine")],
    cmdclass={"build_ext": CMakeBuild},
    zip_safe=False,
)
