"""The present taons as an ase.Atoms, for the tools of ASE."""

import numpy

GROUP_SLOTS = ((1, 50), (51, 75), (76, 100))


def to_ase(ensemble, species=("H", "He", "Li")):
    """An ase.Atoms of the present taons in slot order.

    Each group's taons get the chemical symbol species[group - 1]; positions
    and velocities are rounded to float64, the numbers ASE keeps. The step and
    the time (step x dt) go into atoms.info, the slot numbers into the array
    "slot". Needs ASE (Debian's python3-ase).
    """
    try:
        import ase
    except ImportError as e:
        raise ImportError("to_ase needs ASE (the Debian package python3-ase)") from e
    if len(species) != 3:
        raise ValueError("species must name the three groups")
    present = ensemble.present
    slots = numpy.flatnonzero(present) + 1
    symbols = [species[_group_of(j)] for j in slots]
    atoms = ase.Atoms(symbols=symbols, positions=ensemble.positions[present].astype(float))
    atoms.set_velocities(ensemble.velocities[present].astype(float))
    atoms.set_array("slot", slots)
    atoms.info["step"] = ensemble.step
    atoms.info["time"] = float(ensemble.step * ensemble.parameters[0])
    return atoms


def _group_of(slot):
    for group, (first, last) in enumerate(GROUP_SLOTS):
        if first <= slot <= last:
            return group
    raise ValueError(f"no slot {slot}")
