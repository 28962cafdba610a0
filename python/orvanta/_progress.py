"""The progress bar of a sweep: one line on a terminal, redrawn in place."""

import time

WIDTH = 30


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
        self._stream.write("\n")
        self._stream.flush()
        self._stream = None

    def _draw(self):
        if self._stream is None:
            return
        seconds = int(time.monotonic() - self._start)
        line = self.line(self._count, self._total, seconds)
        if line == self._drawn:
            return
        self._stream.write("\r" + line)
        self._stream.flush()
        self._drawn = line

    @staticmethod
    def line(count, total, seconds):
        filled = WIDTH * count // total if total else WIDTH
        percent = 100 * count // total if total else 100
        minutes, seconds = divmod(seconds, 60)
        hours, minutes = divmod(minutes, 60)
        clock = f"{hours}:{minutes:02d}:{seconds:02d}" if hours else f"{minutes}:{seconds:02d}"
        width = len(str(total))
        return (f"sweep {count:>{width}}/{total} [{'#' * filled}{'-' * (WIDTH - filled)}] "
                f"{percent:3d}%  {clock}")
