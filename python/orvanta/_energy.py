"""The kinetic energy of an ensemble, as the energy window computes it."""

from typing import NamedTuple

import numpy


class KineticEnergy(NamedTuple):
    """1/2 * sum of |u|^2 over the present taons, in total and per group
    (slots 1-50, 51-75, 76-100), each a numpy.longdouble."""

    total: numpy.longdouble
    group1: numpy.longdouble
    group2: numpy.longdouble
    group3: numpy.longdouble


def kinetic_energy(ensemble):
    """The kinetic energy of the current velocities of the present taons."""
    return KineticEnergy(*ensemble._kinetic_energy())
