"""The exceptions of the orvanta module, picklable so that a sweep's worker
can send them back."""

import builtins


class FloatingPointError(builtins.FloatingPointError):
    """A step met a floating-point error; the ensemble holds the step before.

    kind is the error's message ("Floating point division by zero",
    "Invalid floating point operation", "Floating point overflow"), step the
    number of the step that failed.
    """

    def __init__(self, kind, step):
        super().__init__(kind, step)

    @property
    def kind(self):
        return self.args[0]

    @property
    def step(self):
        return self.args[1]

    def __str__(self):
        return f"{self.kind} at step {self.step}"


class ReadBeyondEndError(OSError):
    """An ensemble file shorter than one record of 6296 bytes."""

    def __init__(self, strerror, filename):
        super().__init__(None, strerror, filename)

    def __reduce__(self):
        return (type(self), (self.strerror, self.filename))

    def __str__(self):
        return f"{self.strerror}: {self.filename!r}"
