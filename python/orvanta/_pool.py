"""The default pool of orvanta.sweep: worker processes of its own
(orvanta._worker), so that a failure, an interrupt or a timeout stops them
at once, and a worker that dies is noticed at once.

The main process sends each worker the function, then one item at a time:
the next when it has the answer to the last.
"""

import os
import signal
import subprocess
import sys
import time
from concurrent.futures.process import BrokenProcessPool
from multiprocessing.connection import Connection, wait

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


def _start_worker(func_bytes):
    """A worker process and the two ends of its pipes; its stdout and stderr
    are this process's, so that what func prints shows."""
    tasks_read, tasks_write = os.pipe()
    answers_read, answers_write = os.pipe()
    code = (f"import sys; sys.path[:] = {sys.path!r}; from orvanta._worker import main; "
            f"main({tasks_read}, {answers_write})")
    try:
        process = subprocess.Popen([sys.executable, "-c", code],
                                   pass_fds=(tasks_read, answers_write), stdin=subprocess.DEVNULL)
    except BaseException:
        for fd in (tasks_read, tasks_write, answers_read, answers_write):
            os.close(fd)
        raise
    os.close(tasks_read)
    os.close(answers_write)
    tasks = Connection(tasks_write, readable=False)
    answers = Connection(answers_read, writable=False)
    try:
        tasks.send_bytes(func_bytes)
    except OSError:
        pass  # it died at once: the first item finds out
    return process, tasks, answers


class Pool:
    """`workers` processes that run func_bytes on items."""

    def __init__(self, func_bytes, workers):
        self._workers = []  # (process, tasks, answers)
        self._running = {}  # worker number -> index of the item it runs
        try:
            for _ in range(workers):
                self._workers.append(_start_worker(func_bytes))
        except BaseException:
            self.close()
            raise

    def map(self, item_bytes, clock, progress):
        """The results of all items in their order. progress.done(count)
        after each item; clock.left() the seconds left (None: no limit), and
        clock.expired(count) the error to raise when none are."""
        results = [None] * len(item_bytes)
        pending = iter(enumerate(item_bytes))
        for number in range(len(self._workers)):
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
            self._workers[number][1].send(task)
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
        waits = {self._workers[number][2]: number for number in self._running}
        answers = []
        for conn in wait(list(waits), timeout):
            # A worker that ended leaves its pipe at its end.
            try:
                answers.append((waits[conn], conn.recv()))
            except (EOFError, OSError):
                self._raise_dead(waits[conn])
        return answers

    def _raise_dead(self, number):
        process = self._workers[number][0]
        try:
            process.wait(END_SECONDS)
        except subprocess.TimeoutExpired:
            pass
        raise BrokenProcessPool(
            f"a worker process of the sweep ended ({_exit_text(process.returncode)}) while it "
            f"ran item {self._running[number]}; the items not done were cancelled")

    def close(self):
        """Ends every worker: one at rest when it reads the end, one still
        running an item (after a failure, an interrupt or a timeout) at once
        by SIGTERM; SIGKILL for any that outlives END_SECONDS."""
        for number, (process, tasks, _) in enumerate(self._workers):
            if number in self._running:
                process.terminate()
            else:
                try:
                    tasks.send(None)
                except OSError:
                    pass
        # One second for them all, not one each: SIGKILL follows a second
        # after the ask however many ignore it.
        deadline = time.monotonic() + END_SECONDS
        for process, tasks, answers in self._workers:
            try:
                process.wait(max(deadline - time.monotonic(), 0))
            except subprocess.TimeoutExpired:
                process.kill()
                process.wait()
            tasks.close()
            answers.close()
        self._workers, self._running = [], {}
