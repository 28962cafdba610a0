"""What a scientist reaches for on an ensemble: the time step and the time,
equality of whole states, and a look at it in a notebook or with matplotlib."""

import numbers

import numpy

_GROUP_COLOURS = ("tab:blue", "tab:orange", "tab:green")


def _get_dt(self):
    """The time step, parameters[0], as a numpy.longdouble."""
    return self.parameters[0]


def _set_dt(self, value):
    if isinstance(value, bool) or not isinstance(value, numbers.Real):
        raise TypeError(f"dt must be a real number, not {type(value).__name__}")
    parameters = self.parameters.copy()
    parameters[0] = value
    self.parameters = parameters


dt = property(_get_dt, _set_dt)


def _get_time(self):
    """The model time of the state, step x dt, as the trajectory's Time."""
    return numpy.longdouble(self.step) * self.parameters[0]


time = property(_get_time)


def _state_bytes(ensemble):
    return ensemble.__reduce__()[1][0]


def equals(self, other):
    """Two ensembles are equal when every bit a run goes on from is equal:
    the record with its gap bytes, the Next and View arrays, the step."""
    if type(other) is not type(self):
        return NotImplemented
    return _state_bytes(self) == _state_bytes(other)


def repr_html(self):
    """A table of the present taons, for notebooks."""
    slots = numpy.flatnonzero(self.present) + 1
    head = (f"<p>orvanta.Ensemble: {len(slots)} taons present, step {self.step}, "
            f"dt {float(self.dt):g}</p>")
    columns = ("slot", "group", "x", "y", "z", "u(x)", "u(y)", "u(z)")
    rows = ["<tr>" + "".join(f"<th>{c}</th>" for c in columns) + "</tr>"]
    for slot in slots:
        values = list(self.positions[slot - 1]) + list(self.velocities[slot - 1])
        cells = [str(slot), str(_group_of(slot))] + [f"{float(v):.6g}" for v in values]
        rows.append("<tr>" + "".join(f"<td>{c}</td>" for c in cells) + "</tr>")
    return head + "<table>" + "".join(rows) + "</table>"


def plot(self, ax=None):
    """The present taons seen along z (x to the right, y up), one colour a
    group, on the matplotlib Axes ax or a new figure's; returns the Axes.
    Needs matplotlib (Debian's python3-matplotlib)."""
    try:
        import matplotlib.pyplot as pyplot
    except ImportError as e:
        raise ImportError("plot() needs matplotlib (the Debian package python3-matplotlib)") \
            from e
    if ax is None:
        ax = pyplot.figure().add_subplot()
    slots = numpy.flatnonzero(self.present) + 1
    groups = numpy.array([_group_of(j) for j in slots], dtype=int)
    for group in (1, 2, 3):
        rows = slots[groups == group] - 1
        if len(rows):
            xy = self.positions[rows, :2].astype(float)
            ax.scatter(xy[:, 0], xy[:, 1], s=12, color=_GROUP_COLOURS[group - 1],
                       label=f"group {group}")
    ax.set_xlabel("x")
    ax.set_ylabel("y")
    ax.set_aspect("equal")
    ax.set_title(f"step {self.step}")
    return ax


def _group_of(slot):
    return 1 if slot <= 50 else 2 if slot <= 75 else 3
