"""The Python package valbench for pip and the wheel, built by CMake.

    pip install .                          (in a virtual environment, or with --user)
    python3 -m build --no-isolation        (dist/valbench-VERSION.tar.gz and the wheel)

setuptools packs python/valbench/ and the compiled extension valbench._valbench, which CMake
builds from this tree as `make test` does (python/CMakeLists.txt), linked with the library: one
list of sources and flags for every build. The version is the one of CMakeLists.txt.

There is no pyproject.toml on purpose: with one, pip would fetch setuptools from PyPI into an
isolated environment first; without, it builds with the setuptools and wheel already installed
(Debian's python3-setuptools and python3-wheel), and needs no network."""
import os
import pathlib
import re
import shutil
import subprocess
import sys
import sysconfig

from setuptools import Extension, setup
from setuptools.command.build_ext import build_ext

ROOT = pathlib.Path(__file__).resolve().parent
VERSION = re.search(r"project\(valbench VERSION ([0-9.]+)",
                    (ROOT / "CMakeLists.txt").read_text(encoding="utf-8")).group(1)


class CMakeBuild(build_ext):
    """Builds the one extension with CMake, for the interpreter that runs setup.py."""

    def build_extension(self, ext):
        build = pathlib.Path(self.build_temp).resolve() / "cmake"
        configure = ["cmake", "-S", str(ROOT), "-B", str(build), "-DCMAKE_BUILD_TYPE=Release",
                     "-DBUILD_TESTING=OFF", "-DVALBENCH_TOOLS=OFF", "-DVALBENCH_PYTHON=ON",
                     f"-DPython3_EXECUTABLE={sys.executable}", "--log-level=WARNING"]
        subprocess.run(configure, check=True)
        jobs = os.environ.get("CMAKE_BUILD_PARALLEL_LEVEL", str(min(os.cpu_count() or 1, 8)))
        subprocess.run(["cmake", "--build", str(build), "--target", "valbench_python",
                        "--parallel", jobs], check=True)
        built = build / "python" / "valbench" / ("_valbench" + sysconfig.get_config_var("EXT_SUFFIX"))
        target = pathlib.Path(self.get_ext_fullpath(ext.name))
        target.parent.mkdir(parents=True, exist_ok=True)
        shutil.copyfile(built, target)


setup(
    version=VERSION,
    packages=["valbench"],
    package_dir={"": "python"},
    package_data={"valbench": ["__init__.pyi", "py.typed"]},
    ext_modules=[Extension("valbench._valbench", sources=[])],
    cmdclass={"build_ext": CMakeBuild},
    zip_safe=False,
)
