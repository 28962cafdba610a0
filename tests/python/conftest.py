"""Shared fixtures of the Python module's tests.

ctest runs them with PYTHONPATH naming the build's python/ folder and this
one, ORVANTA_RUN the built orvanta-run and ORVANTA_EXAMPLES_DIR the sample
ensembles."""

import os
import pathlib
import subprocess

import numpy as np
import pytest

HERE = pathlib.Path(__file__).resolve().parent
EXAMPLES = pathlib.Path(os.environ.get("ORVANTA_EXAMPLES_DIR", HERE.parent.parent / "examples"))


@pytest.fixture
def examples():
    return EXAMPLES


@pytest.fixture
def run_program():
    """Runs orvanta-run with the given arguments; returns the finished process."""
    program = os.environ.get("ORVANTA_RUN")
    if not program:
        pytest.skip("ORVANTA_RUN names no orvanta-run")

    def run(*args):
        return subprocess.run([program, *map(str, args)], capture_output=True, text=True,
                              timeout=120)

    return run


# An example for each boundary mode, the one that mode is run on in the tests.
BOUNDARY_MODES = [
    ("cloud", "atomstand"),
    ("contact", "hot"),
    ("contact", "cold"),
    ("elcurrent1", "elcurrent1"),
    ("elcurrent2", "elcurrent2"),
]


def bytes_of(value):
    """The ten x87 bytes of a numpy.longdouble."""
    return np.asarray(value, dtype=np.longdouble).tobytes()[:10]


def cells_of(values):
    """The ten x87 bytes of every numpy.longdouble of an array, without the
    padding that NumPy's arithmetic leaves undefined."""
    data = np.ascontiguousarray(values, dtype=np.longdouble)
    return data.view(np.uint8).reshape(-1, data.itemsize)[:, :10].tobytes()
