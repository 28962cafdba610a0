"""A worker process of orvanta.sweep's default pool.

The pool starts it as a fresh interpreter (python -c, never a fork of the
main process, whose threads would not come along, and without running the
main module again, which a script from stdin or a notebook cannot be): it
reads the function, then one item at a time, and answers each. Ctrl-C is
the main process's to answer; it then ends the workers.
"""

import signal
import traceback
from multiprocessing.connection import Connection

from . import _items


def main(tasks_fd, answers_fd):
    signal.signal(signal.SIGINT, signal.SIG_IGN)
    tasks = Connection(tasks_fd, writable=False)
    answers = Connection(answers_fd, readable=False)
    try:
        func_bytes = tasks.recv_bytes()
    except EOFError:
        return
    try:
        func = _items.loads(func_bytes)
    except BaseException as error:  # noqa: B902 - sent back, raised there
        answers.send(failure(None, error))
        return
    while True:
        try:
            task = tasks.recv()
        except EOFError:
            return  # the main process has gone
        if task is None:
            return
        index, item_bytes = task
        try:
            answer = ("done", index, _items.call(func, item_bytes))
        except BaseException as error:  # noqa: B902 - sent back, raised there
            answer = failure(index, error)
        answers.send(answer)


def failure(index, error):
    """The answer for an exception: it pickled if it can be, its summary
    and its traceback."""
    text = traceback.format_exc()
    try:
        data = _items.dumps(error)
    except Exception:
        data = None
    return ("error", index, data, f"{type(error).__name__}: {error}", text)
