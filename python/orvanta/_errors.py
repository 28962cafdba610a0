"""The exceptions of the orvanta module, picklable so that a sweep's worker
can send them back."""

import builtins


class FloatingPointError(builtins.FloatingPointError):
    """A step met a floating-point error; the ensemble holds the step before.

    kind is the error's message ("Floating point division by zero",
    "Invalid floating point operation", "Floating point overflow"), step the
    number of the step that failed (None for Ensemble.forces()), and cause
    what in the ensemble made it fail, where that can be named (a parameter
    B-G at 0, two taons at one place, an empty slot at a taon's place), else
    None.
    """

    def __init__(self, kind, step, cause=None):
        super().__init__(kind, step, cause)

    @property
    def kind(self):
        return self.args[0]

    @property
    def step(self):
        return self.args[1]

    @property
    def cause(self):
        return self.args[2]

    def __str__(self):
        where = "in forces()" if self.step is None else f"at step {self.step}"
        text = f"{self.kind} {where}"
        return text if self.cause is None else f"{text}: {self.cause}"


class ReadBeyondEndError(OSError):
    """An ensemble file shorter than one record of 6296 bytes."""

    def __init__(self, strerror, filename):
        super().__init__(None, strerror, filename)

    def __reduce__(self):
        return (type(self), (self.strerror, self.filename))

    def __str__(self):
        return f"{self.strerror}: {self.filename!r}"
