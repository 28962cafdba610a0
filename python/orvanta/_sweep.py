"""Parameter sweeps over any concurrent.futures.Executor."""

import multiprocessing
import os
from concurrent.futures import ProcessPoolExecutor


def sweep(func, items, executor=None):
    """[func(item) for item in items], computed on an executor.

    executor is any concurrent.futures.Executor, or anything with the same
    submit (a dask.distributed Client, or its get_executor()). Without one, a
    process pool of one process per core runs the items; its processes start
    from a fresh server process rather than as forks of this one (a forked
    process runs the law on one thread only, as the worker threads of its
    parent do not come along). func must then be importable by name (defined
    at the top of a module or of a script guarded by if __name__ ==
    "__main__"), as for any process pool.

    The results come in the order of items. Each is the same as func(item)
    run alone: a run gives the same bits on any thread count and in any
    process. The first failing item raises its exception here, after the
    items not yet started are cancelled.
    """
    items = list(items)
    if executor is not None:
        return _gather(executor, func, items)
    if not items:
        return []
    workers = min(len(items), os.cpu_count() or 1)
    context = multiprocessing.get_context("forkserver")
    with ProcessPoolExecutor(max_workers=workers, mp_context=context) as pool:
        return _gather(pool, func, items)


def _gather(executor, func, items):
    futures = [executor.submit(func, item) for item in items]
    try:
        return [f.result() for f in futures]
    except BaseException:
        for f in futures:
            f.cancel()
        raise
