"""The default pool of orvanta.sweep: worker processes of its own, so that a
failure, an interrupt or a timeout stops them at once, and a worker that
dies is noticed at once.

Each worker starts from a fresh forkserver process (not as a fork of this
one, whose threads would not come along), loads the function once and then
runs one item at a time: the main process sends it the next item when it
has sent back a result. Ctrl-C reaches the main process only; it then ends
every worker.
"""

import multiprocessing
import multiprocessing.connection
import signal
import traceback
from concurrent.futures.process import BrokenProcessPool

from . import _items

# How often the main process looks up from waiting: for a timeout, the
# progress bar's clock and signals that Python only notes
# (_thread.interrupt_main), which do not end a wait.
POLL_SECONDS = 0.1
# How long a worker asked to end may take before it is killed.
END_SECONDS = 1.0


class RemoteTraceback(Exception):
    """The traceback of an exception raised in a worker process."""

    def __init__(self, text):
        super().__init__(text)
        self.text = text

    def __str__(self):
        return "\n" + self.text


def _worker(conn, func_bytes):
    signal.signal(signal.SIGINT, signal.SIG_IGN)
    try:
        func = _items.loads(func_bytes)
    except BaseException as error:  # noqa: B902 - sent back, raised there
        conn.send(_failure(None, error))
        return
    while True:
        task = conn.recv()
        if task is None:
            return
        index, item_bytes = task
        try:
            answer = ("done", index, _items.call(func, item_bytes))
        except BaseException as error:  # noqa: B902 - sent back, raised there
            answer = _failure(index, error)
        conn.send(answer)


def _failure(index, error):
    text = traceback.format_exc()
    try:
        data = _items.dumps(error)
    except Exception:
        data = None
    return ("error", index, data, f"{type(error).__name__}: {error}", text)


def _raise_failure(answer):
    _, index, data, summary, text = answer
    error = None
    if data is not None:
        try:
            error = _items.loads(data)
        except Exception:
            error = None
    if error is None:
        error = RuntimeError(f"a worker raised {summary} (which cannot be sent back)")
    where = "loading the function" if index is None else f"item {index}"
    if hasattr(error, "add_note"):
        error.add_note(f"(orvanta.sweep: in a worker process, {where})")
    raise error from RemoteTraceback(text)


def _exit_text(code):
    if code is not None and code < 0:
        try:
            return f"killed by {signal.Signals(-code).name}"
        except ValueError:
            return f"killed by signal {-code}"
    return f"exit status {code}"


class Pool:
    """`workers` processes that run func_bytes on items."""

    def __init__(self, func_bytes, workers):
        context = multiprocessing.get_context("forkserver")
        self._processes = []
        self._conns = []
        self._running = {}  # worker number -> index of the item it runs
        try:
            for number in range(workers):
                parent, child = context.Pipe()
                process = context.Process(target=_worker, args=(child, func_bytes), daemon=True,
                                          name=f"orvanta-sweep-{number + 1}")
                process.start()
                child.close()
                self._processes.append(process)
                self._conns.append(parent)
        except BaseException:
            self.close()
            raise

    def map(self, item_bytes, clock, progress):
        """The results of all items in their order. progress.done(count)
        after each item; clock.left() the seconds left (None: no limit), and
        clock.expired(count) the error to raise when none are."""
        results = [None] * len(item_bytes)
        pending = iter(enumerate(item_bytes))
        for number in range(len(self._processes)):
            self._send_next(number, pending)
        done = 0
        while self._running:
            for number, answer in self._answers(clock, done):
                if answer[0] == "error":
                    _raise_failure(answer)
                _, index, result_bytes = answer
                results[index] = _items.loads(result_bytes)
                del self._running[number]
                done += 1
                progress.done(done)
                self._send_next(number, pending)
            progress.tick()
        return results

    def _send_next(self, number, pending):
        task = next(pending, None)
        if task is None:
            return
        self._running[number] = task[0]
        try:
            self._conns[number].send(task)
        except OSError:
            self._raise_dead(number)

    def _answers(self, clock, done):
        """Waits a little for answers: a list of (worker number, answer)."""
        timeout = POLL_SECONDS
        left = clock.left()
        if left is not None:
            if left <= 0:
                raise clock.expired(done)
            timeout = min(timeout, left)
        waits = {}
        for number in self._running:
            waits[self._conns[number]] = number
            waits[self._processes[number].sentinel] = number
        answers = []
        for number in dict.fromkeys(waits[h] for h in
                                    multiprocessing.connection.wait(list(waits), timeout)):
            conn = self._conns[number]
            # A worker that ended leaves its pipe at its end (EOF) or, had it
            # sent an answer first, that answer.
            if not conn.poll():
                self._raise_dead(number)
            try:
                answers.append((number, conn.recv()))
            except (EOFError, OSError):
                self._raise_dead(number)
        return answers

    def _raise_dead(self, number):
        process = self._processes[number]
        process.join(END_SECONDS)
        raise BrokenProcessPool(
            f"a worker process of the sweep ended ({_exit_text(process.exitcode)}) while it "
            f"ran item {self._running[number]}; the items not done were cancelled")

    def close(self):
        """Ends every worker: one at rest when it reads the end, one still
        running an item (after a failure, an interrupt or a timeout) at once
        by SIGTERM; SIGKILL for any that outlives END_SECONDS."""
        for number, process in enumerate(self._processes):
            if number in self._running:
                process.terminate()
                continue
            try:
                self._conns[number].send(None)
            except OSError:
                pass
        for process in self._processes:
            process.join(END_SECONDS)
            if process.is_alive():
                process.kill()
                process.join()
        for conn in self._conns:
            conn.close()
        self._processes, self._conns, self._running = [], [], {}
