"""The README's sweep example runs as shown, on the process pool and on a
Dask scheduler given by its address."""

import logging
import os
import subprocess
import sys

import pytest

from conftest import EXAMPLES

SCRIPT = EXAMPLES / "sweep_energy.py"
README = EXAMPLES.parent / "README.md"


def run_script(tmp_path, *options):
    out = tmp_path / "sweep.png"
    subprocess.run([sys.executable, str(SCRIPT), "--steps", "2", "--points", "3", "--out",
                    str(out), *options], cwd=EXAMPLES.parent, check=True, timeout=120,
                   env=dict(os.environ, MPLCONFIGDIR=str(tmp_path)))
    return out.read_bytes()


def test_the_readme_shows_the_script_as_it_is():
    readme = README.read_text()
    assert SCRIPT.read_text() in readme
    assert "![" in readme and "(docs/sweep-energy.png)" in readme


def test_on_the_process_pool(tmp_path):
    assert run_script(tmp_path).startswith(b"\x89PNG\r\n")


def test_on_a_dask_scheduler_by_its_address(tmp_path):
    distributed = pytest.importorskip("distributed")
    with distributed.LocalCluster(n_workers=1, threads_per_worker=1, processes=False,
                                  protocol="tcp", host="127.0.0.1", dashboard_address=None,
                                  local_directory=str(tmp_path / "dask"),
                                  silence_logs=logging.ERROR) as cluster:
        address = cluster.scheduler_address
        assert address.startswith("tcp://127.0.0.1:")
        png = run_script(tmp_path, "--scheduler", address)
    assert png.startswith(b"\x89PNG\r\n")
