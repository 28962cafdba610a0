"""The sweep example of docs/sweeps.md runs as shown, from any folder, on the
process pool and on a Dask scheduler given by its address."""

import logging
import os
import subprocess
import sys

import pytest

from conftest import EXAMPLES

SCRIPT = EXAMPLES / "sweep_energy.py"
PAGE = EXAMPLES.parent / "docs" / "sweeps.md"


def script_env(tmp_path):
    """This environment, with PYTHONPATH made absolute: the script runs in
    another folder."""
    path = os.pathsep.join(os.path.abspath(p) for p in
                           os.environ.get("PYTHONPATH", "").split(os.pathsep) if p)
    return dict(os.environ, MPLCONFIGDIR=str(tmp_path), PYTHONPATH=path)


def run_script(tmp_path, *options):
    out = tmp_path / "sweep.png"
    subprocess.run([sys.executable, str(SCRIPT), "--steps", "2", "--points", "3", "--out",
                    str(out), *options], cwd=tmp_path, check=True, timeout=120,
                   env=script_env(tmp_path))
    return out.read_bytes()


def test_the_page_shows_the_script_as_it_is():
    page = PAGE.read_text()
    assert SCRIPT.read_text() in page
    assert "![" in page and "(sweep-energy.png)" in page


def test_on_the_process_pool(tmp_path):
    assert run_script(tmp_path).startswith(b"\x89PNG\r\n")


def test_an_ensemble_given_and_the_plot_in_the_current_folder(tmp_path):
    subprocess.run([sys.executable, str(SCRIPT), str(EXAMPLES / "square.ato"), "--steps", "1",
                    "--points", "2"], cwd=tmp_path, check=True, timeout=120,
                   env=script_env(tmp_path))
    assert (tmp_path / "sweep-energy.png").read_bytes().startswith(b"\x89PNG\r\n")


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
