"""Functions that the sweep tests send to worker processes, which import
them from here by name."""

import os
import signal
import time


def final_energy(case):
    """Runs an ensemble with parameter A1 set; returns its final kinetic energy
    and the ensemble itself."""
    ensemble, a1, steps = case
    p = ensemble.parameters.copy()
    p[1] = a1
    ensemble.parameters = p
    ensemble.run(steps, boundary="hot", threads=1)
    return ensemble.kinetic_energy(), ensemble


def fail_when_zero(case):
    """One step with C1 set to the given value; 0 divides by zero."""
    ensemble, c1 = case
    p = ensemble.parameters.copy()
    p[3] = c1
    ensemble.parameters = p
    ensemble.run(1, threads=1)
    return ensemble.step


def wait_for(paths, seconds=60):
    deadline = time.monotonic() + seconds
    while not all(p.exists() for p in paths) and time.monotonic() < deadline:
        time.sleep(0.01)


def start_then_sleep(case):
    """Leaves its pid in the folder and sleeps a minute, then leaves a mark
    that it ended. With fail set, item 0 raises once items 1 and 2 have
    started."""
    folder, index, fail = case
    # Put in place whole: a worker ended between making the file and writing
    # its pid left an empty file for the test to read.
    (folder / f"{index}.pid.new").write_text(str(os.getpid()))
    os.replace(folder / f"{index}.pid.new", folder / f"{index}.pid")
    if fail and index == 0:
        wait_for([folder / "1.pid", folder / "2.pid"])
        raise ZeroDivisionError("item 0 fails")
    time.sleep(60)
    (folder / f"{index}.done").write_text("")


def running_law_threads():
    """The law's threads of this process, the caller's own counted: the pool's
    threads are named, others (a BLAS library's) are not counted."""
    names = []
    for task in os.listdir("/proc/self/task"):
        try:
            with open(f"/proc/self/task/{task}/comm") as comm:
                names.append(comm.read().strip())
        except FileNotFoundError:
            pass  # a thread that ended meanwhile
    return 1 + names.count("orvanta-law")


def law_threads(threads):
    """The law's threads of this process while a run of the cloud makes steps."""
    ensemble, threads = threads
    seen = []
    ensemble.run(2, every=1, threads=threads, on_frame=lambda e: seen.append(running_law_threads()))
    return os.getpid(), max(seen)


def kill_myself(index):
    if index == 1:
        os.kill(os.getpid(), signal.SIGKILL)
    time.sleep(60)


def default_law_threads(_):
    """The law's threads that a run with threads=None would ask for here (0:
    as many as the taons need)."""
    from orvanta import _orvanta
    threads = _orvanta._set_default_threads(0)
    _orvanta._set_default_threads(threads)
    return threads
