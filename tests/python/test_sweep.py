"""Sweeps give, item for item, the bits of the same runs done alone: on the
default process pool and on a dask.distributed cluster."""

import logging
import pickle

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


def test_eight_items_on_a_dask_cluster_of_two_processes(examples, tmp_path):
    distributed = pytest.importorskip("distributed")
    items = cases(examples, 8)
    with distributed.LocalCluster(n_workers=2, threads_per_worker=1, processes=True,
                                  host="127.0.0.1", dashboard_address=None,
                                  local_directory=str(tmp_path), silence_logs=logging.ERROR,
                                  death_timeout=30) as cluster:
        with distributed.Client(cluster, timeout=30) as client:
            client.wait_for_workers(2, timeout=30)
            results = orvanta.sweep(sweep_cases.final_energy, items,
                                    executor=client.get_executor())
            workers = client.run(lambda: 1)
            scheduler = cluster.scheduler_address
    assert scheduler.startswith("tcp://127.0.0.1:")
    assert len(workers) == 2
    assert all(address.startswith("tcp://127.0.0.1:") for address in workers)
    assert_same_as_alone(results, items)
