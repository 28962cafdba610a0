"""Sweeps give, item for item, the bits of the same runs done alone: on the
default process pool and on a dask.distributed cluster. The default pool
fits the CPUs it may use, takes functions defined anywhere, and stops at
once on a failure, an interrupt, a timeout or a worker's death."""

import _thread
import logging
import os
import pickle
import signal
import subprocess
import sys
import threading
from concurrent.futures.process import BrokenProcessPool

import numpy as np
import pytest

import orvanta
import sweep_cases

STEPS = 6


def cases(examples, count):
    base = orvanta.load(examples / "contact.ato")
    return [(base.copy(), a1, STEPS) for a1 in np.linspace(0.5, 1.2, count, dtype=np.longdouble)]


def assert_same_as_alone(results, items):
    alone = [sweep_cases.final_energy(item) for item in items]
    assert len(results) == len(alone)
    for (energy, ensemble), (energy_alone, ensemble_alone) in zip(results, alone):
        assert np.asarray(energy).tobytes() == np.asarray(energy_alone).tobytes()
        assert pickle.dumps(ensemble) == pickle.dumps(ensemble_alone)
    # The parameter swept makes a difference, so the items were not mixed up.
    assert len({np.asarray(e).tobytes() for e, _ in alone}) == len(alone)


def test_the_default_process_pool(examples):
    items = cases(examples, 3)
    assert_same_as_alone(orvanta.sweep(sweep_cases.final_energy, items), items)


def test_an_error_in_one_item_comes_back_with_its_step(examples):
    base = orvanta.load(examples / "square.ato")
    base.step = 41
    items = [(base.copy(), c1) for c1 in (2, 0, 3)]
    with pytest.raises(orvanta.FloatingPointError) as error:
        orvanta.sweep(sweep_cases.fail_when_zero, items)
    assert (error.value.kind, error.value.step) == ("Floating point division by zero", 42)


def test_no_items_start_no_pool():
    assert orvanta.sweep(sweep_cases.final_energy, []) == []


def trigger_when_started(folder, count, action):
    """action() once `count` items have started (left their pids)."""
    paths = [folder / f"{index}.pid" for index in range(count)]
    thread = threading.Thread(target=lambda: (sweep_cases.wait_for(paths), action()),
                              daemon=True)
    thread.start()
    return thread


def interrupt_with_sigint():
    signal.pthread_kill(threading.main_thread().ident, signal.SIGINT)


@pytest.mark.parametrize("how,error", [
    ("failure", ZeroDivisionError),
    ("SIGINT", KeyboardInterrupt),
    ("interrupt_main", KeyboardInterrupt),
    ("timeout", TimeoutError),
])
def test_a_failure_an_interrupt_or_a_timeout_ends_every_worker_at_once(tmp_path, how, error):
    """Items sleep a minute; the sweep must not wait for them: right after it
    raises, no worker is left and no item ended or started afterwards."""
    items = [(tmp_path, index, how == "failure") for index in range(12)]
    keywords = {"workers": 3}
    if how == "SIGINT":
        trigger_when_started(tmp_path, 3, interrupt_with_sigint)
    elif how == "interrupt_main":
        trigger_when_started(tmp_path, 3, _thread.interrupt_main)
    elif how == "timeout":
        keywords["timeout"] = 3
    with pytest.raises(error):
        orvanta.sweep(sweep_cases.start_then_sleep, items, **keywords)
    pids = [int(p.read_text()) for p in tmp_path.glob("*.pid")]
    assert 1 <= len(pids) <= 3
    for pid in pids:
        with pytest.raises(ProcessLookupError):
            os.kill(pid, 0)
    assert not list(tmp_path.glob("*.done"))


def test_a_worker_that_dies_is_reported_at_once():
    with pytest.raises(BrokenProcessPool,
                       match="ended \\(killed by SIGKILL\\) while it ran item 1"):
        orvanta.sweep(sweep_cases.kill_myself, range(6), workers=2)


def test_the_pool_fits_the_cpus_it_may_use_and_each_runs_one_law_thread(examples):
    cpus = sorted(os.sched_getaffinity(0))
    if len(cpus) < 3:
        pytest.skip("needs three CPUs")
    cloud = orvanta.load(examples / "cloud.ato")
    os.sched_setaffinity(0, cpus[:2])
    try:
        results = orvanta.sweep(sweep_cases.law_threads, [(cloud, None)] * 6 + [(cloud, 2)])
    finally:
        os.sched_setaffinity(0, cpus)
    assert len({pid for pid, _ in results}) == 2
    assert [threads for _, threads in results] == [1] * 6 + [2]
    # Outside a sweep the same run takes several threads.
    assert sweep_cases.law_threads((cloud, None))[1] > 1


INTERACTIVE = """
import orvanta

class Doubled:
    def __init__(self, value):
        self.value = 2 * value

def double(value):
    return Doubled(value)

print([d.value for d in orvanta.sweep(double, range(4), workers=2)])
"""


@pytest.mark.parametrize("how", ["-c", "stdin"])
def test_functions_and_classes_defined_interactively(how):
    command = [sys.executable, "-c", INTERACTIVE] if how == "-c" else [sys.executable, "-"]
    done = subprocess.run(command, input=None if how == "-c" else INTERACTIVE,
                          capture_output=True, text=True, timeout=120)
    assert done.returncode == 0, done.stderr
    assert done.stdout == "[0, 2, 4, 6]\n"


def test_progress_is_a_bar_on_request_and_quiet_otherwise(capsys):
    assert orvanta.sweep(abs, [-1, -2, -3], progress=True) == [1, 2, 3]
    err = capsys.readouterr().err
    assert err.startswith("\rsweep 0/3 [" + "-" * 30 + "]   0%  0:00")
    assert "\rsweep 3/3 [" + "#" * 30 + "] 100%  0:0" in err and err.endswith("\n")
    assert orvanta.sweep(abs, [-1, -2]) == [1, 2]  # stderr is no terminal here
    assert capsys.readouterr().err == ""


@pytest.mark.parametrize("keywords,error,message", [
    ({"timeout": 0}, ValueError, "timeout must be a number of seconds above 0"),
    ({"workers": 0}, ValueError, "workers must be an integer of 1 or more"),
    ({"workers": 2, "executor": object()}, ValueError, "an executor has its own"),
    ({"progress": "yes"}, TypeError, "progress must be True, False or None"),
])
def test_bad_options_are_refused_before_any_work(keywords, error, message):
    with pytest.raises(error, match=message):
        orvanta.sweep(abs, [1], **keywords)
    with pytest.raises(TypeError, match="func must be callable, not int"):
        orvanta.sweep(5, [1])


def test_eight_items_on_a_dask_cluster_of_two_processes(examples, tmp_path):
    distributed = pytest.importorskip(
        "distributed", reason="no dask.distributed (Debian's python3-distributed)")
    items = cases(examples, 8)
    with distributed.LocalCluster(n_workers=2, threads_per_worker=1, processes=True,
                                  host="127.0.0.1", dashboard_address=None,
                                  local_directory=str(tmp_path), silence_logs=logging.ERROR,
                                  death_timeout=30) as cluster:
        with distributed.Client(cluster, timeout=30) as client:
            client.wait_for_workers(2, timeout=30)
            results = orvanta.sweep(sweep_cases.final_energy, items,
                                    executor=client.get_executor())
            law_threads = orvanta.sweep(sweep_cases.default_law_threads, range(4),
                                        executor=client.get_executor())
            outside = client.run(sweep_cases.default_law_threads, None)
            workers = client.run(lambda: 1)
            scheduler = cluster.scheduler_address
    assert scheduler.startswith("tcp://127.0.0.1:")
    assert len(workers) == 2
    assert all(address.startswith("tcp://127.0.0.1:") for address in workers)
    assert_same_as_alone(results, items)
    # The sweep's items run the law on one thread; the workers' own default
    # is as many as the taons need.
    assert law_threads == [1] * 4
    assert list(outside.values()) == [0, 0]


def test_a_dask_cluster_without_workers_times_out(examples, tmp_path):
    distributed = pytest.importorskip(
        "distributed", reason="no dask.distributed (Debian's python3-distributed)")
    with distributed.LocalCluster(n_workers=0, processes=False, protocol="tcp",
                                  host="127.0.0.1", dashboard_address=None,
                                  local_directory=str(tmp_path),
                                  silence_logs=logging.ERROR) as cluster:
        with distributed.Client(cluster, timeout=30) as client:
            with pytest.raises(TimeoutError, match="not done within 1 s \\(0 of 2 items"):
                orvanta.sweep(abs, [1, 2], executor=client.get_executor(), timeout=1)
