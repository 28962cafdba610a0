"""The kinetic energy of an ensemble, as the energy window computes it."""

import typing

import numpy


class KineticEnergy(typing.NamedTuple):
    """1/2 * sum of |u|^2 over the present taons, in total and per group
    (slots 1-50, 51-75, 76-100), each a numpy.longdouble."""

    total: numpy.longdouble
    group1: numpy.longdouble
    group2: numpy.longdouble
    group3: numpy.longdouble


def kinetic_energy(self):
    """The kinetic energy of the current velocities of the present taons."""
    return KineticEnergy(*self._kinetic_energy())
