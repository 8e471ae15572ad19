"""Build glue for `pip install .`: the extension module torvek._core is built by CMake.

The metadata lives in pyproject.toml; this file only adds the version (read from the CMake
project, so there is one place to change it) and a build_ext that runs CMake instead of
compiling sources itself.

Environment:
  TORVEK_CMAKE_ARGS            extra arguments for the CMake configure step (split on spaces)
  CMAKE_BUILD_PARALLEL_LEVEL   parallel build jobs (default: the CPU count, at most 8)
"""

import os
import pathlib
import re
import shutil
import subprocess
import sys

from setuptools import Extension, setup
from setuptools.command.build_ext import build_ext

ROOT = pathlib.Path(__file__).resolve().parent


def project_version():
    text = (ROOT / "CMakeLists.txt").read_text(encoding="utf-8")
    match = re.search(r"project\(\s*torvek\s+VERSION\s+([0-9][0-9.]*)", text)
    if not match:
        raise RuntimeError("CMakeLists.txt: no 'project(torvek VERSION x.y.z' to take the version from")
    return match.group(1)


class CMakeExtension(Extension):
    """An extension whose sources CMake knows; setuptools only gets its name."""

    def __init__(self, name, target):
        super().__init__(name, sources=[])
        self.target = target


class CMakeBuild(build_ext):
    def build_extension(self, ext):
        if not isinstance(ext, CMakeExtension):
            return super().build_extension(ext)
        if shutil.which("cmake") is None:
            raise RuntimeError("building torvek needs CMake 3.25 or later on PATH (Debian: cmake)")
        build_dir = pathlib.Path(self.build_temp).resolve() / "cmake"
        build_dir.mkdir(parents=True, exist_ok=True)
        configure = [
            "cmake", "-S", str(ROOT), "-B", str(build_dir),
            "-DCMAKE_BUILD_TYPE=Release",
            # The interpreter pip runs is the one the module is for (a venv's python too).
            f"-DPython_EXECUTABLE={sys.executable}",
            "-DTORVEK_BUILD_PYTHON=ON",
            "-DTORVEK_BUILD_TESTS=OFF", "-DTORVEK_BUILD_BENCH=OFF", "-DTORVEK_BUILD_CLI=OFF",
        ]
        configure += os.environ.get("TORVEK_CMAKE_ARGS", "").split()
        jobs = os.environ.get("CMAKE_BUILD_PARALLEL_LEVEL") or str(min(os.cpu_count() or 1, 8))
        subprocess.run(configure, check=True)
        subprocess.run(["cmake", "--build", str(build_dir), "--target", ext.target, "--parallel", jobs],
                       check=True)

        built = sorted((build_dir / "python" / "torvek").glob("_core*.so")) + \
            sorted((build_dir / "python" / "torvek").glob("_core*.pyd"))
        if len(built) != 1:
            raise RuntimeError(f"expected one compiled torvek/_core module in {build_dir}/python/torvek, "
                               f"found {[p.name for p in built]}")
        destination = pathlib.Path(self.get_ext_fullpath(ext.name))
        destination.parent.mkdir(parents=True, exist_ok=True)
        shutil.copyfile(built[0], destination)


setup(
    version=project_version(),
    ext_modules=[CMakeExtension("torvek._core", target="torvek_python")],
    cmdclass={"build_ext": CMakeBuild},
    zip_safe=False,
)
