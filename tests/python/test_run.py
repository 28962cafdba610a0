"""Runs from Python: frames, stopping, the GIL, Ctrl-C, copies and the
kinetic energy."""

import _thread
import copy
import os
import pickle
import signal
import threading
import time

import numpy as np
import pytest

import orvanta


def test_on_frame_is_called_every_k_steps_and_false_stops(examples):
    e = orvanta.load(examples / "square.ato")
    e.step = 3
    seen = []

    def frame(ensemble):
        seen.append((ensemble.step, ensemble.positions.tobytes()))
        if ensemble.step == 15:
            return False
        return None  # anything but False goes on

    assert e.run(40, every=5, on_frame=frame) == 12
    assert [step for step, _ in seen] == [5, 10, 15]
    assert e.step == 15
    # Each frame saw the ensemble as it stood after its step.
    alone = orvanta.load(examples / "square.ato")
    alone.step = 3
    alone.run(7)
    assert seen[1][1] == alone.positions.tobytes()


@pytest.mark.parametrize("answer,stops", [
    (False, True),
    (np.False_, True),  # what comparing numpy.longdouble values gives
    (np.longdouble(1) < np.longdouble(0), True),
    (0, True),
    ([], True),
    (None, False),  # a callback without a return goes on
    (True, False),
    (np.True_, False),
    (1, False),
])
def test_a_false_answer_of_on_frame_stops_the_run(examples, answer, stops):
    e = orvanta.load(examples / "square.ato")
    assert e.run(10, every=2, on_frame=lambda ensemble: answer) == (2 if stops else 10)


def test_an_answer_without_a_truth_value_stops_the_run_with_its_error(examples):
    e = orvanta.load(examples / "square.ato")
    with pytest.raises(ValueError, match="truth value of an array"):
        e.run(10, every=2, on_frame=lambda ensemble: np.array([True, False]))
    assert e.step == 2


def test_an_exception_in_on_frame_stops_the_run_at_its_step(examples):
    e = orvanta.load(examples / "square.ato")

    def frame(ensemble):
        raise LookupError(f"stop at {ensemble.step}")

    with pytest.raises(LookupError, match="stop at 4"):
        e.run(10, every=4, on_frame=frame)
    assert e.step == 4


def test_on_frame_may_change_the_ensemble_between_steps(examples):
    """As a handler between two steps of the window: the next step uses it."""
    e = orvanta.load(examples / "square.ato")

    def frame(ensemble):
        p = ensemble.parameters.copy()
        p[0] = 0  # dt 0: no taon moves from here on
        ensemble.parameters = p
        with pytest.raises(RuntimeError, match="already running"):
            ensemble.run(1)

    e.run(2, every=2, on_frame=frame)
    before = e.positions.tobytes()
    e.run(3, every=2, on_frame=frame)
    assert e.positions.tobytes() == before


def test_a_run_releases_the_gil(examples):
    e = orvanta.load(examples / "cloud.ato")
    runner = threading.Thread(target=e.run, args=(25,), kwargs={"threads": 1})
    runner.start()
    turns = 0
    while runner.is_alive():
        turns += 1
        if turns == 1000:
            # Meanwhile Python code can touch everything but that ensemble.
            with pytest.raises(RuntimeError, match="running in another thread"):
                _ = e.positions
    runner.join()
    assert turns > 10000
    assert e.step == 25


def test_ctrl_c_stops_after_the_step_in_progress(examples):
    e = orvanta.load(examples / "cloud.ato")
    main = threading.main_thread().ident
    timer = threading.Timer(0.15, signal.pthread_kill, args=(main, signal.SIGINT))
    timer.start()
    try:
        with pytest.raises(KeyboardInterrupt):
            e.run(5000, threads=1)
    finally:
        timer.cancel()
    assert 0 < e.step < 5000
    alone = orvanta.load(examples / "cloud.ato")
    alone.run(e.step, threads=1)
    assert pickle.dumps(e) == pickle.dumps(alone)
    assert signal.getsignal(signal.SIGINT) is signal.default_int_handler


def test_interrupt_main_stops_after_the_step_in_progress(examples):
    """What notebooks and timeouts send: Python notes a SIGINT without a
    signal, which a run without the GIL would never see."""
    e = orvanta.load(examples / "cloud.ato")
    timer = threading.Timer(0.15, _thread.interrupt_main)
    timer.start()
    try:
        with pytest.raises(KeyboardInterrupt):
            e.run(100000, threads=1)
    finally:
        timer.cancel()
    assert 0 < e.step < 100000
    alone = orvanta.load(examples / "cloud.ato")
    alone.run(e.step, threads=1)
    assert pickle.dumps(e) == pickle.dumps(alone)


def test_a_copy_goes_on_as_the_original(examples):
    """Copies carry the Next arrays, which the hot contact's rules leave
    different from the current ones."""
    e = orvanta.load(examples / "contact.ato")
    e.run(30, boundary="hot")
    copies = [e.copy(), copy.deepcopy(e), pickle.loads(pickle.dumps(e))]
    e.run(5, boundary="hot")
    for c in copies:
        assert c.step == 30
        c.run(5, boundary="hot")
        assert pickle.dumps(c) == pickle.dumps(e)


def test_kinetic_energy_of_the_present_taons_per_group():
    e = orvanta.Ensemble()
    velocities = np.zeros((100, 3), dtype=np.longdouble)
    velocities[0] = [1, 2, 2]       # slot 1, group 1: 4.5
    velocities[49] = [0, 0, 1]      # slot 50, group 1: 0.5
    velocities[50] = [3, 0, 0]      # slot 51, group 2: 4.5
    velocities[75] = [0, 4, 0]      # slot 76, group 3: 8
    velocities[99] = [100, 0, 0]    # slot 100, absent
    e.velocities = velocities
    present = np.zeros(100, dtype=bool)
    present[[0, 49, 50, 75]] = True
    e.present = present
    k = e.kinetic_energy()
    assert k == (17.5, 5, 4.5, 8)
    assert k.total == 17.5 and k.group3 == 8
    assert all(isinstance(v, np.longdouble) for v in k)


def test_a_forked_child_runs_after_the_parent_used_worker_threads(examples, tmp_path):
    """A fork (multiprocessing's default on Linux) does not take the law's
    worker threads along; the child still runs, with the same bits."""
    e = orvanta.load(examples / "square.ato")
    e.run(2, threads=4)
    pid = os.fork()
    if pid == 0:
        try:
            child = orvanta.load(examples / "square.ato")
            child.run(6, threads=4)
            child.save(tmp_path / "child.ato")
        finally:
            os._exit(0)
    deadline = time.monotonic() + 20
    while os.waitpid(pid, os.WNOHANG) == (0, 0):
        if time.monotonic() > deadline:
            os.kill(pid, signal.SIGKILL)
            os.waitpid(pid, 0)
            pytest.fail("the forked child never finished its run")
        time.sleep(0.01)
    alone = orvanta.load(examples / "square.ato")
    alone.run(6, threads=4)
    alone.save(tmp_path / "alone.ato")
    assert (tmp_path / "child.ato").read_bytes() == (tmp_path / "alone.ato").read_bytes()
