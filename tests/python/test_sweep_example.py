"""The sweep example of docs/sweeps.md runs as shown, from any folder, on the
process pool and on a Dask scheduler given by its address, and its function
gives the same bits on every executor, in-process ones included, though its
items share one ensemble that it changes."""

import contextlib
import copy
import importlib.util
import logging
import os
import pickle
import subprocess
import sys
from concurrent.futures import ThreadPoolExecutor

import numpy as np
import pytest

import orvanta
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
    distributed = pytest.importorskip(
        "distributed", reason="no dask.distributed (Debian's python3-distributed)")
    with distributed.LocalCluster(n_workers=1, threads_per_worker=1, processes=False,
                                  protocol="tcp", host="127.0.0.1", dashboard_address=None,
                                  local_directory=str(tmp_path / "dask"),
                                  silence_logs=logging.ERROR) as cluster:
        address = cluster.scheduler_address
        assert address.startswith("tcp://127.0.0.1:")
        png = run_script(tmp_path, "--scheduler", address)
    assert png.startswith(b"\x89PNG\r\n")


def the_example():
    """The script as a module that workers cannot import by name: its
    function travels by value."""
    spec = importlib.util.spec_from_file_location("sweep_energy_example", SCRIPT)
    module = importlib.util.module_from_spec(spec)
    spec.loader.exec_module(module)
    return module


def energies(results):
    return [np.asarray(k).tobytes() for k in results]


@contextlib.contextmanager
def executor_named(name, tmp_path):
    if name == "default pool":
        yield None
    elif name == "threads":
        with ThreadPoolExecutor(4) as pool:
            yield pool
    else:
        distributed = pytest.importorskip(
            "distributed", reason="no dask.distributed (Debian's python3-distributed)")
        with distributed.LocalCluster(n_workers=2, threads_per_worker=1, processes=True,
                                      protocol="tcp", host="127.0.0.1", dashboard_address=None,
                                      local_directory=str(tmp_path),
                                      silence_logs=logging.ERROR) as cluster:
            with distributed.Client(cluster, timeout=30) as client:
                yield client.get_executor()


@pytest.mark.parametrize("name", ["threads", "default pool", "Dask LocalCluster"])
def test_the_same_bits_on_every_executor(tmp_path, name):
    """Four items share the cloud that the example's function changes; each
    result is that of the item run alone on a copy, and the cloud is kept."""
    example = the_example()
    cloud = orvanta.load(EXAMPLES / "cloud.ato")
    before = pickle.dumps(cloud)
    items = [(cloud, value, 5) for value in np.linspace(0.25, 2.0, 4)]
    alone = energies(example.final_energy(copy.deepcopy(item)) for item in items)
    assert len(set(alone)) == len(items)
    with executor_named(name, tmp_path) as executor:
        results = orvanta.sweep(example.final_energy, items, executor=executor)
    assert energies(results) == alone
    assert pickle.dumps(cloud) == before


# Runs the script given after -c as if the module in argv[1] and its
# submodules were not installed.
HIDE = """
import runpy, sys
hidden = sys.argv.pop(1)
class Hide:
    def find_spec(self, name, path=None, target=None):
        if name == hidden or name.startswith(hidden + "."):
            raise ModuleNotFoundError(f"No module named {name!r}", name=name)
sys.meta_path.insert(0, Hide())
sys.argv = sys.argv[1:]
runpy.run_path(sys.argv[0], run_name="__main__")
"""


@pytest.mark.parametrize("module, package", [("matplotlib", "python3-matplotlib"),
                                             ("orvanta", "python3-orvanta")])
def test_a_missing_module_names_its_package(tmp_path, module, package):
    work = tmp_path / "work"
    work.mkdir()
    done = subprocess.run([sys.executable, "-c", HIDE, module, str(SCRIPT), "--steps", "1"],
                          cwd=work, capture_output=True, text=True, timeout=120,
                          env=script_env(tmp_path))
    assert done.returncode == 1
    assert done.stdout == ""
    assert done.stderr == (f"sweep_energy.py: No module named '{module}'; install the Debian "
                           f"package {package} (sudo apt install {package})\n")
    assert list(work.iterdir()) == []
