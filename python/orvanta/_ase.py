"""Ensembles and ASE's Atoms, both ways."""

import warnings

import numpy

GROUP_SLOTS = ((1, 50), (51, 75), (76, 100))
DEFAULT_SPECIES = ("H", "He", "Li")
# The window's parameters before any file is shown: dt, then A, B, C, D, F, G
# of each group.
DEFAULT_PARAMETERS = (0.001,) + (1, 1, 2, 3, 4, 5) * 3


def _ase():
    try:
        import ase
        import ase.data
    except ImportError as e:
        raise ImportError("this needs ASE (the Debian package python3-ase)") from e
    return ase


def _check_species(ase, species):
    if isinstance(species, str) or len(species) != 3:
        raise ValueError("species must name the three groups, such as ('H', 'He', 'Li')")
    for symbol in species:
        if symbol not in ase.data.atomic_numbers:
            raise ValueError(f"species {symbol!r} is no chemical symbol that ASE knows; give "
                             "three symbols such as ('H', 'He', 'Li')")
    if len(set(species)) != 3:
        raise ValueError(f"species {tuple(species)} must be three different symbols, one a "
                         "group, so that from_ase can tell the groups apart")


def to_ase(self, species=DEFAULT_SPECIES):
    """An ase.Atoms of the present taons in slot order.

    Each group's taons get the chemical symbol species[group - 1] (three
    different symbols that ASE knows). Every atom has the mass 1, the mass
    of the taons' law, so that ASE's energies are the ensemble's: the
    velocities ASE returns are the ensemble's rounded to float64, and so are
    the positions. The step and the time (step x dt) go into atoms.info, the
    slot numbers into the array "slot". Needs ASE (Debian's python3-ase).
    """
    ase = _ase()
    _check_species(ase, species)
    present = self.present
    slots = numpy.flatnonzero(present) + 1
    symbols = [species[_group_of(j) - 1] for j in slots]
    atoms = ase.Atoms(symbols=symbols, positions=self.positions[present].astype(float))
    atoms.set_masses(numpy.ones(len(slots)))
    atoms.set_velocities(self.velocities[present].astype(float))
    atoms.set_array("slot", slots)
    atoms.info["step"] = self.step
    atoms.info["time"] = float(self.step * self.parameters[0])
    return atoms


def from_ase(cls, atoms, species=DEFAULT_SPECIES, parameters=None):
    """An ensemble of the atoms of an ase.Atoms.

    When atoms has the array "slot" that to_ase writes, each atom goes
    back to the slot it names. Otherwise the group of each atom is the
    place of its symbol in species, and the atoms of a group take its slots
    in their order (group 1 slots 1-50, group 2 51-75, group 3 76-100).
    Positions and velocities (ASE's momenta / masses; zero without momenta)
    convert exactly from float64. parameters: the 19 run parameters, or
    None for the window's defaults (dt 0.001, A..G 1, 1, 2, 3, 4, 5 in every
    group). The step counter is 0.

    The law knows unit masses only: every taon has the mass 1, so ASE's
    masses are dropped (with a UserWarning when they are not all 1) and the
    velocities are ASE's own, momenta / masses. Numbers are in the model's
    units, not ASE's angstrom and eV (docs/law.md).
    """
    ensemble = _ensemble_of_atoms(cls, atoms, species, parameters)
    masses = atoms.get_masses()
    if len(masses) and not numpy.all(masses == 1):
        warnings.warn("the Atoms' masses are not all 1: every taon has the mass 1 (the law "
                      "knows unit masses only), so kinetic energies differ from ASE's; "
                      "velocities are kept", UserWarning, stacklevel=2)
    return ensemble


def _ensemble_of_atoms(cls, atoms, species, parameters):
    if "slot" in atoms.arrays:
        return from_arrays(cls, atoms.get_positions(), atoms.get_velocities(),
                           slots=atoms.get_array("slot"), parameters=parameters)
    _check_species(_ase(), species)
    groups = []
    for number, symbol in enumerate(atoms.get_chemical_symbols()):
        if symbol not in species:
            raise ValueError(f"atom {number} is {symbol!r}, none of the species "
                             f"{', '.join(species)} of the three groups")
        groups.append(species.index(symbol) + 1)
    return from_arrays(cls, atoms.get_positions(), atoms.get_velocities(),
                       groups=numpy.array(groups, dtype=int), parameters=parameters)


def from_arrays(cls, positions, velocities=None, *, groups=None, slots=None, parameters=None):
    """An ensemble of n taons from plain arrays.

    positions   (n, 3) real numbers, n at most 100.
    velocities  (n, 3), or None for zero.
    slots       (n,) the slot of each taon, 1..100, each once; or
    groups      (n,) the group of each taon, 1, 2 or 3: the taons of a group
                take its slots in their order (1-50, 51-75, 76-100);
                neither: the taons take slots 1..n.
    parameters  the 19 run parameters (dt, A1..G1, A2..G2, A3..G3), or None
                for the window's defaults (dt 0.001; A..G 1, 1, 2, 3, 4, 5 in
                every group).
    Values of any real dtype are taken exactly (float64, numpy.longdouble,
    integers); the step counter is 0.
    """
    rows = numpy.asarray(positions)
    if rows.ndim != 2 or rows.shape[1] != 3 or len(rows) > 100:
        raise ValueError(f"positions must have the shape (n, 3) with n at most 100, not "
                         f"{rows.shape}")
    count = len(rows)
    if slots is not None and groups is not None:
        raise ValueError("give slots or groups, not both")
    if slots is not None:
        slot_numbers = _slots_given(slots, count)
    elif groups is not None:
        slot_numbers = _slots_of_groups(groups, count)
    else:
        slot_numbers = numpy.arange(1, count + 1)
    ensemble = cls()
    ensemble.positions = _table(rows, slot_numbers, "positions")
    if velocities is not None:
        moving = numpy.asarray(velocities)
        if moving.shape != rows.shape:
            raise ValueError(f"velocities must have the shape {rows.shape} of positions, not "
                             f"{moving.shape}")
        ensemble.velocities = _table(moving, slot_numbers, "velocities")
    present = numpy.zeros(100, dtype=bool)
    present[slot_numbers - 1] = True
    ensemble.present = present
    ensemble.parameters = DEFAULT_PARAMETERS if parameters is None else parameters
    return ensemble


def _table(rows, slot_numbers, name):
    """A (100, 3) array with row slot - 1 from rows, zero elsewhere, in the
    rows' own dtype (the ensemble checks and converts it exactly)."""
    if rows.dtype.kind not in "biufO":
        raise TypeError(f"{name} must hold real numbers, not {rows.dtype}")
    table = numpy.zeros((100, 3), dtype=rows.dtype)
    table[slot_numbers - 1] = rows
    return table


def _slots_given(slots, count):
    numbers = numpy.asarray(slots)
    if numbers.shape != (count,) or numbers.dtype.kind not in "iu":
        raise ValueError(f"slots must be {count} integer{'' if count == 1 else 's'}, one a taon")
    if numbers.size and (numbers.min() < 1 or numbers.max() > 100):
        raise ValueError("slots must be numbers 1..100")
    if len(set(numbers.tolist())) != count:
        raise ValueError("slots must name each slot once")
    return numbers.astype(numpy.int64)


def _slots_of_groups(groups, count):
    numbers = numpy.asarray(groups)
    if numbers.shape != (count,) or numbers.dtype.kind not in "iu":
        raise ValueError(f"groups must be {count} integers, one a taon")
    slot_numbers = numpy.zeros(count, dtype=numpy.int64)
    for group, (first, last) in enumerate(GROUP_SLOTS, start=1):
        members = numpy.flatnonzero(numbers == group)
        if len(members) > last - first + 1:
            raise ValueError(f"group {group} has {last - first + 1} slots ({first}-{last}), not "
                             f"{len(members)}")
        slot_numbers[members] = numpy.arange(first, first + len(members))
    others = set(numbers.tolist()) - {1, 2, 3}
    if others:
        raise ValueError(f"groups must be 1, 2 or 3, not {sorted(others)[0]}")
    return slot_numbers


def _group_of(slot):
    for group, (first, last) in enumerate(GROUP_SLOTS, start=1):
        if first <= slot <= last:
            return group
    raise ValueError(f"no slot {slot}")
