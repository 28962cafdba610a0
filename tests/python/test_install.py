"""cmake --install puts the package where Debian's Python finds it."""

import os
import pathlib
import subprocess
import sys

import pytest


def python(*args, env_path=None, cwd=None):
    env = {k: v for k, v in os.environ.items() if k != "PYTHONPATH"}
    if env_path:
        env["PYTHONPATH"] = env_path
    return subprocess.run([sys.executable, *args], capture_output=True, text=True, env=env,
                          cwd=cwd, timeout=60, check=True).stdout


def test_the_installed_package_imports_from_the_prefix(tmp_path, examples):
    build = os.environ.get("ORVANTA_BUILD_DIR")
    if not build:
        pytest.skip("ORVANTA_BUILD_DIR names no build")
    cmake = os.environ.get("CMAKE_COMMAND", "cmake")
    prefix = tmp_path / "prefix"
    subprocess.run([cmake, "--install", build, "--prefix", str(prefix)], capture_output=True,
                   check=True, timeout=120)
    version = f"python{sys.version_info.major}.{sys.version_info.minor}"
    packages = pathlib.Path("lib") / version / "dist-packages"
    installed = prefix / packages / "orvanta"
    assert (installed / "__init__.py").is_file()
    assert list(installed.glob("_orvanta*.so"))

    # That folder under /usr/local and /usr is a site folder of this Python
    # (site adds one to sys.path once it exists, so a release without any
    # package there has it among the site folders only).
    sites = python("-c", "import site; print('\\n'.join(site.getsitepackages()))").split("\n")
    assert str("/usr/local" / packages) in sites
    assert str("/usr" / packages) in sites

    script = ("import orvanta, sys; e = orvanta.load(sys.argv[1]); e.run(2); "
              "print(orvanta.__file__, e.step)")
    out = python("-c", script, str(examples / "square.ato"), env_path=str(prefix / packages),
                 cwd=tmp_path)
    assert out.split() == [str(installed / "__init__.py"), "2"]
