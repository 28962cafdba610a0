"""Trajectories read back exactly: the frames that orvanta-run and the window
write, with every number as the numpy.longdouble it was written from."""

import os
import warnings

import numpy

from ._orvanta import Ensemble, _TrajectoryReader


class TrajectoryFrame:
    """One frame of a trajectory, its rows in the order of the file.

    step (int) and time (numpy.longdouble) as the frame names them, or None;
    species the list of the rows' species names; slots the rows' slot numbers
    (numpy.int32), or None when the frame has no id column; positions and
    velocities (rows, 3) numpy.longdouble; parameters the 19 run parameters
    (numpy.longdouble: dt, A1 .. G3), or None.
    """

    __slots__ = ("step", "time", "species", "slots", "positions", "velocities", "parameters")

    def __init__(self, step, time, species, slots, positions, velocities, parameters):
        self.step = step
        self.time = time
        self.species = species
        self.slots = slots
        self.positions = positions
        self.velocities = velocities
        self.parameters = parameters

    def __repr__(self):
        return f"<orvanta.TrajectoryFrame: step {self.step}, {len(self.species)} taons>"

    def to_ensemble(self):
        """The Ensemble of the frame: each row in its slot, present, with its
        position and velocity; the other slots empty and zero; the frame's
        parameters and step. As from an ensemble file, the Next and View
        arrays equal the current ones (a run from here restarts the boundary
        rules' corrections; only a checkpoint holds them). ValueError for a
        frame without slot numbers or with a slot twice."""
        if self.slots is None:
            raise ValueError("the frame has no slot numbers (no id column)")
        rows = numpy.asarray(self.slots, dtype=numpy.intp) - 1
        if len(numpy.unique(rows)) != len(rows):
            raise ValueError("the frame holds a slot twice")
        positions = numpy.zeros((100, 3), dtype=numpy.longdouble)
        velocities = numpy.zeros((100, 3), dtype=numpy.longdouble)
        present = numpy.zeros(100, dtype=bool)
        positions[rows] = self.positions
        velocities[rows] = self.velocities
        present[rows] = True
        e = Ensemble()
        e.positions = positions
        e.velocities = velocities
        e.present = present
        if self.parameters is not None:
            e.parameters = self.parameters
        if self.step is not None:
            e.step = self.step
        return e


def read_trajectory(path):
    """The frames of an extended XYZ trajectory, one TrajectoryFrame at a
    time, read as the file goes. Every number is read to the nearest
    numpy.longdouble, so the 21 digits of the program's own frames give back
    the very bits they were written from (a NaN keeps its sign, not its
    payload). Columns are found by the names of each frame's Properties: pos
    and velo, and species and id where present. The file is opened at once
    (OSError when it cannot be); text that is no whole frame raises OSError
    naming its line. A last frame that the file ends inside of (a run killed
    while writing it) is not read: every whole frame before it is, and then a
    UserWarning says where the cut frame starts."""
    return _frames(_TrajectoryReader(os.fsencode(path)), os.fspath(path))


def _frames(reader, path):
    for raw in reader:
        yield TrajectoryFrame(*raw)
    if reader.cut_short is not None:
        warnings.warn(f"{os.fsdecode(path)}: {reader.cut_short}", UserWarning, stacklevel=2)
