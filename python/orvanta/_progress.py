"""The progress bar of a sweep: one line on a terminal, redrawn in place.

A progress bar is never worth a result: a stream that cannot be written
(closed, full, over a file size limit) ends the bar, never the sweep."""

import os
import time

WIDTH = 30
# The least bar there is room for on a narrow terminal.
LEAST_WIDTH = 5


class NoProgress:
    def done(self, count):
        pass

    def tick(self):
        pass

    def close(self):
        pass


class ProgressBar:
    """"sweep  7/12 [#################-------------]  58%  0:12", redrawn
    when an item is done and every second for the clock; a last newline at
    close."""

    def __init__(self, total, stream):
        self._total = total
        self._stream = stream
        self._count = 0
        self._start = time.monotonic()
        self._drawn = None
        self._draw()

    def done(self, count):
        self._count = count
        self._draw()

    def tick(self):
        self._draw()

    def close(self):
        if self._stream is None:
            return
        self._draw()
        self._write("\n")
        self._stream = None

    def _draw(self):
        if self._stream is None:
            return
        seconds = int(time.monotonic() - self._start)
        line = self.line(self._count, self._total, seconds, self._columns())
        if line == self._drawn:
            return
        self._write("\r" + line)
        self._drawn = line

    def _write(self, text):
        try:
            self._stream.write(text)
            self._stream.flush()
        except (OSError, ValueError):  # ValueError: a closed stream
            self._stream = None

    def _columns(self):
        """The terminal's width, or None when the stream is no terminal."""
        try:
            return os.get_terminal_size(self._stream.fileno()).columns
        except (AttributeError, OSError, ValueError):
            return None

    @staticmethod
    def line(count, total, seconds, columns=None):
        """The bar's line; on a terminal of `columns` it keeps to one line
        short of the last column (where a terminal would wrap), with a
        shorter bar, and at the least the count alone."""
        line = ProgressBar._line(count, total, seconds, WIDTH)
        if columns is None or len(line) < columns:
            return line
        width = WIDTH - (len(line) - columns + 1)
        if width >= LEAST_WIDTH:
            return ProgressBar._line(count, total, seconds, width)
        return f"sweep {count}/{total}"[:max(columns - 1, 0)]

    @staticmethod
    def _line(count, total, seconds, bar):
        filled = bar * count // total if total else bar
        percent = 100 * count // total if total else 100
        minutes, seconds = divmod(seconds, 60)
        hours, minutes = divmod(minutes, 60)
        clock = f"{hours}:{minutes:02d}:{seconds:02d}" if hours else f"{minutes}:{seconds:02d}"
        width = len(str(total))
        return (f"sweep {count:>{width}}/{total} [{'#' * filled}{'-' * (bar - filled)}] "
                f"{percent:3d}%  {clock}")
