"""The edges of orvanta.sweep: a progress bar that cannot be written costs
no result, a failing item is named on every executor, options of the wrong
kind are refused with the rule, and workers that ignore SIGTERM are killed a
second after the ask."""

import os
import subprocess
import sys
from concurrent.futures import ProcessPoolExecutor, ThreadPoolExecutor

import pytest

import orvanta
import sweep_cases
from orvanta._progress import ProgressBar

SWEEP_TO_STDOUT = """
import os, sys
import orvanta
{before}
print(orvanta.sweep(abs, range(-40, 0), progress=True, workers=2), flush=True)
"""


@pytest.mark.parametrize("stderr,before,limit", [
    ("file", "", 1),  # ulimit -f 1: the bar grows past 512 bytes
    ("devfull", "", None),
    ("file", "os.close(2)", None),
    ("file", "sys.stderr.close()", None),
], ids=["file-size-limit", "dev-full", "fd-2-closed", "stderr-closed"])
def test_a_progress_bar_that_cannot_be_written_costs_no_result(tmp_path, stderr, before, limit):
    def limited():
        if limit is not None:
            import resource
            resource.setrlimit(resource.RLIMIT_FSIZE, (limit * 512, resource.RLIM_INFINITY))

    target = open(os.devnull if stderr == "devnull" else
                  "/dev/full" if stderr == "devfull" else tmp_path / "err", "w")
    with target:
        done = subprocess.run([sys.executable, "-c", SWEEP_TO_STDOUT.format(before=before)],
                              stdout=subprocess.PIPE, stderr=target, text=True, timeout=120,
                              preexec_fn=limited, env=dict(os.environ))
    assert done.stdout == str(list(range(40, 0, -1))) + "\n"
    assert done.returncode in (0, 120)  # 120: Python could not flush stderr at its exit


@pytest.mark.parametrize("columns", [200, 50, 40, 20, 3])
def test_the_bar_keeps_to_one_line_of_the_terminal(columns):
    line = ProgressBar.line(7, 12, 12, columns)
    assert len(line) < columns or columns <= 1
    assert line.startswith("sweep") or columns < 6
    if columns >= 40:
        assert line.endswith(" 58%  0:12")


def executors():
    yield "threads", lambda: ThreadPoolExecutor(2)
    yield "processes", lambda: ProcessPoolExecutor(2)


@pytest.mark.parametrize("make", [make for _, make in executors()],
                         ids=[name for name, _ in executors()])
def test_a_failing_item_is_named_on_every_executor(examples, make):
    base = orvanta.load(examples / "contact.ato")
    items = [(base.copy(), c1) for c1 in (2, 3, 0, 5)]
    with make() as executor:
        with pytest.raises(orvanta.FloatingPointError) as error:
            orvanta.sweep(sweep_cases.fail_when_zero, items, executor=executor)
    assert "(orvanta.sweep: on the executor, item 2)" in error.value.__notes__


@pytest.mark.parametrize("keywords,error,message", [
    ({"timeout": "5"}, TypeError, "timeout must be a number of seconds above 0, or None, not str"),
    ({"timeout": True}, TypeError, "timeout must be a number .*, not bool"),
    ({"timeout": float("nan")}, ValueError, "timeout must be a number of seconds above 0"),
    ({"workers": True}, TypeError, "workers must be an integer of 1 or more, or None, not bool"),
    ({"workers": 2.0}, TypeError, "workers must be an integer .*, not float"),
])
def test_options_of_the_wrong_kind_are_refused_with_the_rule(keywords, error, message):
    with pytest.raises(error, match=message):
        orvanta.sweep(abs, [1], **keywords)


class StubbornProcess:
    """A worker that ignores SIGTERM: every wait for it runs out, on the
    clock the test keeps."""

    def __init__(self, clock):
        self.clock, self.waits, self.killed = clock, [], False

    def terminate(self):
        pass

    def wait(self, timeout=None):
        if self.killed:
            return -9
        self.waits.append(timeout)
        self.clock[0] += timeout
        raise subprocess.TimeoutExpired("worker", timeout)

    def kill(self):
        self.killed = True


class Pipe:
    def close(self):
        pass


def test_workers_that_ignore_sigterm_are_killed_a_second_after_the_ask(monkeypatch):
    from orvanta import _pool
    clock = [100.0]
    monkeypatch.setattr(_pool.time, "monotonic", lambda: clock[0])
    pool = _pool.Pool.__new__(_pool.Pool)
    processes = [StubbornProcess(clock) for _ in range(4)]
    pool._workers = [(p, Pipe(), Pipe()) for p in processes]
    pool._running = {number: number for number in range(4)}
    pool.close()
    assert all(p.killed for p in processes)
    # One second for all four, not one each.
    assert clock[0] - 100.0 == pytest.approx(_pool.END_SECONDS)
