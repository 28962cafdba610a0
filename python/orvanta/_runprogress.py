"""The progress bar of Ensemble.run(progress=True): the sweep's bar, counting
steps."""

import sys

from ._progress import ProgressBar


class RunProgressBar(ProgressBar):
    """"run  700/1000 [#####################---------]  70%  0:12", redrawn
    a few times a second while the run goes on; a last newline at the end."""

    @staticmethod
    def line(count, total, seconds, columns=None):
        # The sweep's line for a terminal two columns wider, since "run" is
        # two characters shorter than "sweep".
        wider = None if columns is None else columns + 2
        return "run" + ProgressBar.line(count, total, seconds, wider)[len("sweep"):]


def bar_of(progress, steps):
    """The bar of run()'s progress argument: None for False."""
    if progress is False:
        return None
    if progress is True:
        return RunProgressBar(steps, sys.stderr)
    raise TypeError(f"progress must be True or False, not {type(progress).__name__}")
