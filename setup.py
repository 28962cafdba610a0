"""Builds the extension orvanta._orvanta with the project's CMake build, for
pip (pyproject.toml holds the rest of the package's description).

Only the module is built: no window, tests, benchmarks or manual pages. The
CMake build folder is build-pip/ in the checkout, kept between builds so that
a second pip install compiles only what changed."""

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
    """The one version of Orvanta, from CMake's project(VERSION)."""
    text = (ROOT / "CMakeLists.txt").read_text(encoding="utf-8")
    match = re.search(r"^project\(Orvanta VERSION ([0-9][0-9.]*)\b", text, re.MULTILINE)
    if not match:
        sys.exit("setup.py: no project(Orvanta VERSION ...) in CMakeLists.txt")
    return match.group(1)


class CMakeBuild(build_ext):
    """Configures the CMake build for this Python and builds _orvanta only."""

    def build_extension(self, ext):
        build = ROOT / "build-pip" / f"python{sys.version_info.major}.{sys.version_info.minor}"
        configure = ["cmake", "-S", str(ROOT), "-B", str(build), "-DCMAKE_BUILD_TYPE=Release",
                     f"-DPython_EXECUTABLE={sys.executable}", "-DORVANTA_PYTHON_REQUIRED=ON",
                     "-DORVANTA_BUILD_UI=OFF", "-DORVANTA_BUILD_TESTS=OFF",
                     "-DORVANTA_BUILD_BENCH=OFF", "-DORVANTA_BUILD_MAN=OFF"]
        jobs = os.environ.get("CMAKE_BUILD_PARALLEL_LEVEL") or str(os.cpu_count() or 1)
        try:
            subprocess.run(configure, check=True)
            subprocess.run(["cmake", "--build", str(build), "--target", "_orvanta", "-j", jobs],
                           check=True)
        except FileNotFoundError:
            sys.exit("setup.py: cmake is missing: install the Debian package cmake")
        except subprocess.CalledProcessError as error:
            sys.exit(f"setup.py: the CMake build failed ({error})")
        built = sorted((build / "python" / "orvanta").glob("_orvanta*.so"))
        if not built:
            sys.exit("setup.py: CMake built no orvanta/_orvanta*.so")
        target = pathlib.Path(self.get_ext_fullpath(ext.name))
        target.parent.mkdir(parents=True, exist_ok=True)
        shutil.copyfile(built[0], target)


setup(version=project_version(),
      ext_modules=[Extension("orvanta._orvanta", sources=[])],
      cmdclass={"build_ext": CMakeBuild},
      # setuptools' own folders, away from the CMake build in build/.
      options={"build": {"build_base": "build-pip/setuptools"},
               "egg_info": {"egg_base": "build-pip"}})
