"""The edges of the module's values: a time step that is no run, numbers
taken exactly or refused with the reason, and names that reach a message."""

import os
import threading
from fractions import Fraction

import numpy as np
import pytest

import orvanta


@pytest.mark.parametrize("dt", [np.nan, np.inf, -np.inf], ids=["nan", "inf", "-inf"])
def test_a_time_step_that_is_no_finite_number_is_refused(examples, dt):
    e = orvanta.load(examples / "cloud.ato")
    before = e.parameters.copy()
    p = before.copy()
    p[0] = dt
    with pytest.raises(ValueError, match=r"parameters\[0\], the time step dt, must be a finite "
                                         r"number, not (nan|inf|-inf)"):
        e.parameters = p
    assert e.parameters.tobytes() == before.tobytes()
    p = before.copy()
    p[5] = np.inf  # the other parameters are taken as they come
    e.parameters = p
    assert np.isinf(e.parameters[5])


def write_frames(run_program, examples, path, *options):
    done = run_program("-q", "-n", 4, "--every", 1, "--trajectory", path, *options,
                       examples / "cloud.ato")
    assert done.returncode == 0, done.stderr


def test_a_trajectory_cut_by_a_kill_gives_its_whole_frames_and_says_so(examples, run_program,
                                                                       tmp_path):
    path = tmp_path / "t.xyz"
    write_frames(run_program, examples, path)
    data = path.read_bytes()
    whole = list(orvanta.read_trajectory(path))
    assert len(whole) == 5
    last = data.rfind(b"\n", 0, len(data) - 1)  # the last frame's last row starts after this
    path.write_bytes(data[:last + 30])  # 30 bytes into the last row
    with pytest.warns(UserWarning, match=r"t\.xyz: line \d+: the last frame is cut short \("):
        frames = list(orvanta.read_trajectory(path))
    assert len(frames) == 4
    assert [f.step for f in frames] == [0, 1, 2, 3]
    assert frames[3].positions.tobytes() == whole[3].positions.tobytes()


@pytest.mark.parametrize("text,message", [
    (b"1\nProperties=species:S:1:pos:R:3:velo:R:3\n\xff 1 2 3 4 5 6\n2\n",
     "line 3: the species '\\\\xff' is not UTF-8 text"),
    (b"\x1b[2J\n", "line 1: '\\\\x1b\\[2J' is not the count of a frame's rows"),
    (b"1\nProperties=pos:R:3:velo:R:3:pos:R:3\nx\n",
     "line 2: Properties names the column pos twice"),
], ids=["not-utf8", "escape", "pos-twice"])
def test_a_damaged_trajectory_raises_the_modules_error_with_its_line(tmp_path, text, message):
    path = tmp_path / "t.xyz"
    path.write_bytes(text)
    with pytest.raises(OSError, match=message) as error:
        list(orvanta.read_trajectory(path))
    assert "\x1b" not in str(error.value)


@pytest.mark.filterwarnings("ignore:This process .* is multi-threaded:DeprecationWarning")
def test_a_fork_while_another_thread_runs_an_ensemble_cuts_that_run_in_the_child(examples):
    e = orvanta.load(examples / "cloud.ato")
    stop = threading.Event()
    # A frame every 10 steps: the stop is seen within a few steps, even in a
    # sanitized build where a step costs some milliseconds.
    runner = threading.Thread(
        target=lambda: e.run(10**9, every=10, threads=1, on_frame=lambda _: not stop.is_set()))
    runner.start()
    try:
        # While the steps go on without the GIL; this thread holds it now, so
        # the fork below comes while they are made.
        while "running in another thread" not in repr(e):
            pass
        pid = os.fork()
        if pid == 0:
            status = 1
            try:
                e.positions
            except RuntimeError as error:
                status = 2 if "cut by a fork" in str(error) else 3
            try:
                fresh = orvanta.load(examples / "cloud.ato")
                fresh.run(3)
                status = 0 if status == 2 and fresh.step == 3 else status
            finally:
                os._exit(status)
        _, status = os.waitpid(pid, 0)
    finally:
        stop.set()
        runner.join()
    assert os.waitstatus_to_exitcode(status) == 0
    assert e.step > 0 and e.positions.shape == (100, 3)  # the parent's ensemble is unharmed


@pytest.mark.parametrize("value,expected", [
    (Fraction(1, 3), np.longdouble(1) / np.longdouble(3)),  # once, not through float64
    (Fraction(-2, 3), np.longdouble(-2) / np.longdouble(3)),
    (2**64 + 1, np.longdouble(2**64)),  # a tie goes to the even significand
    (2**64 + 3, np.longdouble(2**64) + np.longdouble(4)),
    (3**50, np.longdouble("717897987691852588770249")),
    (Fraction(1, 2**16445), np.nextafter(np.longdouble(0), np.longdouble(1))),  # the least
    (Fraction(1, 2**16447), np.longdouble(0)),  # below half of it
    (True, np.longdouble(1)),
    (0.1, np.longdouble(0.1)),  # a float as it is
], ids=["third", "minus-two-thirds", "tie", "above-tie", "3**50", "least-subnormal",
        "underflow", "bool", "float"])
def test_integers_and_rationals_are_rounded_once(value, expected):
    e = orvanta.Ensemble()
    p = np.array([0.001] + [value] + [1] * 17, dtype=object)
    e.parameters = p
    # The ten bytes of the value; the six after them are padding.
    assert e.parameters[1].tobytes()[:10] == np.longdouble(expected).tobytes()[:10]


def test_a_number_beyond_extended_precision_is_out_of_range():
    e = orvanta.Ensemble()
    before = e.parameters.tobytes()
    for big in (2**16384, -(2**16384), Fraction(2**16500, 3)):
        p = np.array([0.001, big] + [1] * 17, dtype=object)
        with pytest.raises(OverflowError, match="parameters holds a number out of the range of "
                                                r"extended precision \(at most about 1.19e4932\)"):
            e.parameters = p
    assert e.parameters.tobytes() == before
    p = np.array([0.001, 2**16383] + [1] * 17, dtype=object)  # within range
    e.parameters = p
    assert e.parameters[1] == np.longdouble(2) ** 16383


def test_a_nul_in_a_boundary_name_is_shown_escaped(examples):
    e = orvanta.load(examples / "cloud.ato")
    with pytest.raises(ValueError, match=r"boundary 'hot\\x00\\x1b\[2J' is not one of"):
        e.run(1, boundary="hot\x00\x1b[2J")
    assert e.step == 0


def test_slots_of_the_wrong_count_are_counted_in_the_message():
    with pytest.raises(ValueError, match="^slots must be 1 integer, one a taon$"):
        orvanta.Ensemble.from_arrays(np.zeros((1, 3)), slots=[1, 2])
    with pytest.raises(ValueError, match="^slots must be 2 integers, one a taon$"):
        orvanta.Ensemble.from_arrays(np.zeros((2, 3)), slots=[1])
