"""Parameter sweeps: func on every item, on the default pool of processes
or on any concurrent.futures.Executor (a Dask cluster's too)."""

import numbers
import os
import queue
import sys
import time

from . import _items
from ._pool import POLL_SECONDS, Pool
from ._progress import NoProgress, ProgressBar


def usable_cpus():
    """The CPUs this process may run on (taskset, a batch system's
    allocation), as a run's threads=None counts them."""
    try:
        return len(os.sched_getaffinity(0))
    except (AttributeError, OSError):
        return os.cpu_count() or 1


def sweep(func, items, executor=None, *, workers=None, progress=None, timeout=None):
    """func(copy of item) for every item, in the order of items.

    Every item reaches func as a copy of its own (it is pickled and loaded
    again), on every executor: an item that func changes, such as an
    ensemble it runs, never changes the item of another call or the caller's
    object. So items may share one ensemble, and the results are the same on
    every executor and the same bits as [func(copy.deepcopy(item)) for item
    in items]. func travels by value (cloudpickle), so a function defined
    interactively (python -c, stdin, a notebook) works too.

    executor  None: a pool of worker processes of this module, one per CPU
              this process may run on (os.sched_getaffinity), at most one per
              item; a failure, Ctrl-C or a timeout ends them at once. Or any
              concurrent.futures.Executor (a ThreadPoolExecutor, a
              ProcessPoolExecutor) or anything with the same submit: a
              dask.distributed Client or its get_executor(); there a failure
              cancels the items not started, and the ones running go on to
              their end in the executor's workers.
    workers   the default pool's processes (default: the usable CPUs).
    progress  None: a bar on stderr when stderr is a terminal, nothing
              otherwise; True: the bar always; False: never.
    timeout   seconds for the whole sweep (None: no limit); when they are up
              the sweep raises TimeoutError and the items not done are
              cancelled.

    Inside an item a run with threads=None makes its steps on one thread, so
    that the workers together use each CPU once; threads=k in func's runs
    asks for more. The first failure that comes back raises its exception
    here (with the worker's traceback as its cause), after the items not
    started are cancelled. A worker process that dies raises
    concurrent.futures.process.BrokenProcessPool at once.
    """
    _items.require_cloudpickle()
    _check_option(timeout, numbers.Real, "timeout must be a number of seconds above 0, or None",
                  lambda t: t > 0)
    _check_option(workers, numbers.Integral, "workers must be an integer of 1 or more, or None",
                  lambda w: w >= 1)
    if workers is not None and executor is not None:
        raise ValueError("workers is the number of the default pool's processes; an executor "
                         "has its own")
    if not callable(func):
        raise TypeError(f"func must be callable, not {type(func).__name__}")
    func_bytes = _items.dumps(func)
    item_bytes = [_items.dumps(item) for item in items]
    if not item_bytes:
        return []
    clock = _Clock(timeout, len(item_bytes))
    bar = _progress_of(progress, len(item_bytes))
    try:
        if executor is not None:
            return _on_executor(executor, func_bytes, item_bytes, clock, bar)
        pool = Pool(func_bytes, min(len(item_bytes), workers or usable_cpus()))
        try:
            return pool.map(item_bytes, clock, bar)
        finally:
            pool.close()
    finally:
        bar.close()


def _check_option(value, kind, rule, valid):
    """None, or a value of kind (a bool is none, though Python counts it an
    integer) for which valid holds; else TypeError or ValueError with rule."""
    if value is None:
        return
    if isinstance(value, bool) or not isinstance(value, kind):
        raise TypeError(f"{rule}, not {type(value).__name__}")
    if not valid(value):
        raise ValueError(rule)


def _named_item(error, index):
    """The failure of an item that came back from an executor, with the
    item's number noted, as the default pool notes it."""
    if hasattr(error, "add_note"):
        error.add_note(f"(orvanta.sweep: on the executor, item {index})")
    return error


class _Clock:
    def __init__(self, timeout, count):
        self._timeout = timeout
        self._count = count
        self._deadline = None if timeout is None else time.monotonic() + timeout

    def left(self):
        return None if self._deadline is None else self._deadline - time.monotonic()

    def expired(self, done):
        return TimeoutError(f"orvanta.sweep: not done within {self._timeout:g} s "
                            f"({done} of {self._count} items done); the rest were cancelled")


def _progress_of(progress, count):
    if progress is None:
        progress = sys.stderr is not None and sys.stderr.isatty()
    if progress is True:
        return ProgressBar(count, sys.stderr)
    if progress is False:
        return NoProgress()
    raise TypeError("progress must be True, False or None")


def _on_executor(executor, func_bytes, item_bytes, clock, bar):
    futures = [executor.submit(_items.run_item, func_bytes, b) for b in item_bytes]
    finished = queue.SimpleQueue()
    for index, future in enumerate(futures):
        future.add_done_callback(lambda _, index=index: finished.put(index))
    results = [None] * len(futures)
    done = 0
    try:
        while done < len(futures):
            left = clock.left()
            if left is not None and left <= 0:
                raise clock.expired(done)
            wait = POLL_SECONDS if left is None else min(POLL_SECONDS, left)
            try:
                index = finished.get(timeout=wait)
            except queue.Empty:
                bar.tick()
                continue
            try:
                result_bytes = futures[index].result()
            except Exception as error:
                raise _named_item(error, index)
            results[index] = _items.loads(result_bytes)
            done += 1
            bar.done(done)
    except BaseException:
        for future in futures:
            future.cancel()
        raise
    return results
