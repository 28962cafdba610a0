"""Errors reach Python with the program's messages, and leave the files and
the ensemble as they were."""

import builtins
import errno
import pickle

import numpy as np
import pytest

import orvanta


def test_a_missing_file(tmp_path):
    with pytest.raises(FileNotFoundError) as error:
        orvanta.load(tmp_path / "none.ato")
    assert error.value.errno == errno.ENOENT
    assert error.value.strerror == "File not found"
    assert error.value.filename == str(tmp_path / "none.ato")


def test_a_short_file(tmp_path):
    short = tmp_path / "short.ato"
    short.write_bytes(bytes(6295))
    with pytest.raises(orvanta.ReadBeyondEndError) as error:
        orvanta.load(short)
    assert isinstance(error.value, OSError)
    assert str(error.value) == f"Read beyond end of file: '{short}'"
    assert error.value.filename == str(short)
    assert short.read_bytes() == bytes(6295)
    # It comes back whole from a worker process.
    again = pickle.loads(pickle.dumps(error.value))
    assert type(again) is orvanta.ReadBeyondEndError and str(again) == str(error.value)


@pytest.mark.parametrize("target,error_type,message", [
    ("no-folder/out.ato", FileNotFoundError, "File not found"),
    ("a-folder", IsADirectoryError, "File access denied"),
])
def test_a_failed_save_leaves_everything_as_it_was(examples, tmp_path, target, error_type,
                                                   message):
    (tmp_path / "a-folder").mkdir()
    (tmp_path / "a-folder" / "inside.txt").write_text("kept")
    e = orvanta.load(examples / "square.ato")
    with pytest.raises(error_type) as error:
        e.save(tmp_path / target)
    assert error.value.strerror == message
    assert error.value.filename == str(tmp_path / target)
    assert sorted(p.name for p in tmp_path.rglob("*")) == ["a-folder", "inside.txt"]
    assert (tmp_path / "a-folder" / "inside.txt").read_text() == "kept"


def collision_ensemble():
    """Slot 1 alone is present, at the origin; absent slot 2 comes at it from
    far away, where the law gives no force, at 100 per step, and lands on it
    exactly; the step after that divides by zero."""
    e = orvanta.Ensemble()
    p = np.zeros(19, dtype=np.longdouble)
    p[0] = 1
    p[1:] = [1, 1, 2, 3, 4, 5] * 3
    e.parameters = p
    present = np.zeros(100, dtype=bool)
    present[0] = True
    e.present = present
    positions = np.zeros((100, 3), dtype=np.longdouble)
    positions[:, 0] = 1000 + 10 * np.arange(1, 101)
    positions[0, 0] = 0
    positions[1, 0] = 300
    e.positions = positions
    velocities = np.zeros((100, 3), dtype=np.longdouble)
    velocities[1, 0] = -100
    e.velocities = velocities
    return e


def test_a_failing_step_raises_with_its_number_and_keeps_the_step_before(tmp_path):
    e = collision_ensemble()
    with pytest.raises(orvanta.FloatingPointError) as error:
        e.run(50, threads=1)
    failing = error.value.step
    assert failing == 4
    assert error.value.kind == "Floating point division by zero"
    assert error.value.cause == ("empty slot 2 is at the place of the taon of slot 1: empty "
                                 "slots move and feel the taons too (except with blockade), so "
                                 "give them places of their own")
    assert str(error.value) == f"Floating point division by zero at step 4: {error.value.cause}"
    assert isinstance(error.value, builtins.FloatingPointError)

    # The ensemble holds step 3, as the same three steps alone leave it.
    assert e.step == failing - 1
    alone = collision_ensemble()
    alone.run(failing - 1, threads=1)
    assert pickle.dumps(e) == pickle.dumps(alone)
    # The next run meets the same step again.
    with pytest.raises(orvanta.FloatingPointError) as again:
        e.run(1)
    assert again.value.step == failing
    # It comes back whole from a worker process.
    copy = pickle.loads(pickle.dumps(error.value))
    assert (type(copy), copy.kind, copy.step, copy.cause) == (
        orvanta.FloatingPointError, error.value.kind, failing, error.value.cause)


@pytest.mark.parametrize("keywords,message", [
    ({"boundary": "warm"},
     "boundary 'warm' is not one of atomstand, hot, cold, elcurrent1, elcurrent2"),
    ({"every": 0}, "every must be at least 1"),
    ({"threads": 0}, "threads must be at least 1, or None for as many as the taons need"),
])
def test_bad_run_options_are_refused_before_any_step(examples, keywords, message):
    e = orvanta.load(examples / "square.ato")
    with pytest.raises(ValueError) as error:
        e.run(5, **keywords)
    assert str(error.value) == message
    assert e.step == 0
    with pytest.raises(ValueError, match="steps must be 0 or more"):
        e.run(-1)
