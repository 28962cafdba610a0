"""The type stub matches the module (mypy's stubtest), and the documented
uses type-check with Debian's mypy: lists for the array setters, a star
import, the floating-point error's optional step."""

import os
import pathlib
import subprocess
import sys

import pytest

pytest.importorskip("mypy")
HERE = pathlib.Path(__file__).resolve().parent
CONFIG = HERE / "stubtest.ini"


def mypy(*args, cwd):
    return subprocess.run([sys.executable, "-m", *args], capture_output=True, text=True,
                          cwd=cwd, env=dict(os.environ), timeout=170)


def test_stubtest_finds_no_difference(tmp_path):
    done = mypy("mypy.stubtest", "--mypy-config-file", str(CONFIG), "--allowlist",
                str(HERE / "stubtest-allowlist.txt"), "orvanta", cwd=tmp_path)
    assert done.returncode == 0, done.stdout + done.stderr


def test_documented_uses_type_check(tmp_path):
    script = tmp_path / "uses.py"
    script.write_text(
        "from orvanta import *\n"
        "e = load('x.ato')\n"
        "e.parameters = [0.001] + [1.0] * 18\n"
        "e.positions = [[0.0, 0.0, 0.0]] * 100\n"
        "e.dt = 0.002\n"
        "mean = e.positions[e.present].mean(axis=0)\n"
        "f = e.forces(threads=2)\n"
        "step: int | None = FloatingPointError('k', None).step\n"
        "e.run(10, trajectory='t.xyz', log='l.csv', checkpoint='c.ato', every=5)\n")
    done = mypy("mypy", "--config-file", str(CONFIG), str(script), cwd=tmp_path)
    assert done.returncode == 0, done.stdout + done.stderr
    # And mypy does check: a wrong type is found.
    script.write_text("import orvanta\norvanta.load('x.ato').run('ten')\n")
    assert mypy("mypy", "--config-file", str(CONFIG), str(script), cwd=tmp_path).returncode == 1
