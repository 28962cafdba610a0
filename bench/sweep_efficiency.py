"""The efficiency of orvanta.sweep: serial time / (sweep time x workers).

Each item runs the cloud for --steps steps with its own A1. In the sweeps
its run leaves the number of threads to the sweep, which gives it one law
thread; the serial time is that of the items run one after the other in
this process, each on one law thread. The sweep time is that of the whole
sweep, worker start-up included, on the default pool and on a Dask
LocalCluster of as many single-threaded worker processes (the cluster's own
start-up excluded, as that of a cluster already running). Beside them it
times what the machine itself allows: the same items in as many plain
processes side by side, each a fresh interpreter that runs its share one
after the other, with no sweep at all; the sweep can do no better than that.
Give the benchmark CPUs of its own:

    PYTHONPATH=build/python taskset -c 0-3 python3 bench/sweep_efficiency.py --workers 4
"""

import argparse
import contextlib
import copy
import logging
import os
import pathlib
import subprocess
import sys
import tempfile
import time

import numpy as np

import orvanta

EXAMPLES = pathlib.Path(__file__).resolve().parent.parent / "examples"


def final_energy(item):
    ensemble, a1, steps, threads = item
    p = ensemble.parameters.copy()
    p[1] = a1
    ensemble.parameters = p
    ensemble.run(steps, threads=threads)
    return ensemble.kinetic_energy()


def items_of(cloud, count, steps, threads):
    """The sweep's items: the cloud with `count` values of A1."""
    return [(cloud, a1, steps, threads) for a1 in np.linspace(0.25, 2.0, count)]


# One side-by-side process: every workers-th item, one after the other.
SHARE = r"""
import sys
sys.path.insert(0, sys.argv[1])
import orvanta
import sweep_efficiency as bench
steps, count, workers, me = (int(v) for v in sys.argv[2:6])
cloud = orvanta.load(bench.EXAMPLES / "cloud.ato")
for item in bench.items_of(cloud, count, steps, 1)[me::workers]:
    bench.final_energy(item)
"""


def side_by_side(steps, count, workers):
    """Seconds for the items in `workers` plain processes at once, each a
    fresh interpreter running every workers-th item, with no sweep."""
    here = str(pathlib.Path(__file__).resolve().parent)
    start = time.perf_counter()
    processes = [
        subprocess.Popen([sys.executable, "-c", SHARE, here, str(steps), str(count),
                          str(workers), str(me)], env=dict(os.environ))
        for me in range(workers)]
    for process in processes:
        if process.wait() != 0:
            raise SystemExit("a side-by-side process failed")
    return time.perf_counter() - start


def timed(work):
    start = time.perf_counter()
    result = work()
    return time.perf_counter() - start, result


def report(name, serial, seconds, workers):
    efficiency = serial / (seconds * workers)
    print(f"{name:<29} {seconds:8.2f} s  efficiency {100 * efficiency:5.1f} %")


def main():
    ap = argparse.ArgumentParser(description=__doc__,
                                 formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--workers", type=int, default=4)
    ap.add_argument("--items", type=int, default=None, help="default: 4 per worker")
    ap.add_argument("--steps", type=int, default=500)
    ap.add_argument("--rounds", type=int, default=3,
                    help="rounds of serial, default pool, Dask, one after the other, so that "
                    "the load of a shared machine falls on each alike")
    ap.add_argument("--no-dask", action="store_true")
    args = ap.parse_args()
    count = args.items or 4 * args.workers
    cloud = orvanta.load(EXAMPLES / "cloud.ato")
    items = items_of(cloud, count, args.steps, None)
    one_thread = items_of(cloud, count, args.steps, 1)
    print(f"{count} items of {args.steps} steps, {args.workers} workers")

    with contextlib.ExitStack() as stack:
        executor = None
        if not args.no_dask:
            import distributed
            folder = stack.enter_context(tempfile.TemporaryDirectory())
            cluster = stack.enter_context(distributed.LocalCluster(
                n_workers=args.workers, threads_per_worker=1, processes=True, host="127.0.0.1",
                dashboard_address=":0", local_directory=folder, silence_logs=logging.ERROR))
            client = stack.enter_context(distributed.Client(cluster))
            client.wait_for_workers(args.workers)
            executor = client.get_executor()
        for round_number in range(1, args.rounds + 1):
            serial, alone = timed(
                lambda: [final_energy(copy.deepcopy(item)) for item in one_thread])
            print(f"{f'round {round_number}: serial':<29} {serial:8.2f} s")
            report(f"round {round_number}: side by side", serial,
                   side_by_side(args.steps, count, args.workers), args.workers)
            seconds, results = timed(
                lambda: orvanta.sweep(final_energy, items, workers=args.workers))
            assert [tuple(r) for r in results] == [tuple(r) for r in alone]
            report(f"round {round_number}: default pool", serial, seconds, args.workers)
            if executor is not None:
                seconds, results = timed(
                    lambda: orvanta.sweep(final_energy, items, executor=executor))
                assert [tuple(r) for r in results] == [tuple(r) for r in alone]
                report(f"round {round_number}: Dask LocalCluster", serial, seconds, args.workers)


if __name__ == "__main__":
    main()
