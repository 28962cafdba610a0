"""Ensembles and ASE's Atoms, both ways, and ensembles from plain arrays."""

import numpy as np
import pytest

import orvanta
from conftest import cells_of

ase = pytest.importorskip("ase", reason="no ASE (Debian's python3-ase)")


def test_to_ase_gives_the_present_taons_by_group(examples):
    e = orvanta.load(examples / "contact.ato")
    e.run(2)
    atoms = e.to_ase(species=("Ar", "Cu", "Au"))
    assert isinstance(atoms, ase.Atoms)
    slots = np.flatnonzero(e.present) + 1
    assert list(atoms.get_array("slot")) == list(slots)
    expected = ["Ar" if j <= 50 else "Cu" if j <= 75 else "Au" for j in slots]
    assert atoms.get_chemical_symbols() == expected
    assert np.array_equal(atoms.positions, e.positions[e.present].astype(float))
    assert atoms.info["step"] == 2
    assert atoms.info["time"] == pytest.approx(2 * float(e.parameters[0]))


def test_ase_gives_the_ensembles_velocities_and_energy(examples):
    """Unit masses: ASE's velocities are the ensemble's rounded to float64,
    and its kinetic energy is the ensemble's."""
    e = orvanta.load(examples / "cloud.ato")
    e.run(100)
    atoms = e.to_ase()
    assert np.array_equal(atoms.get_masses(), np.ones(len(atoms)))
    assert np.array_equal(atoms.get_velocities(), e.velocities[e.present].astype(np.float64))
    total = float(e.kinetic_energy().total)
    assert atoms.get_kinetic_energy() == pytest.approx(total, rel=1e-14, abs=0)


@pytest.mark.parametrize("species,message", [
    (("G1", "G2", "G3"), "species 'G1' is no chemical symbol that ASE knows"),
    (("H", "He"), "species must name the three groups"),
    ("HHeLi", "species must name the three groups"),
    (("H", "H", "Li"), "must be three different symbols"),
])
def test_species_that_ase_cannot_take_are_refused(examples, species, message):
    e = orvanta.load(examples / "square.ato")
    with pytest.raises(ValueError, match=message):
        e.to_ase(species=species)


def test_from_ase_gives_back_the_ensemble_of_to_ase(examples):
    e = orvanta.load(examples / "contact.ato")
    e.run(3)
    back = orvanta.Ensemble.from_ase(e.to_ase(), parameters=e.parameters)
    assert isinstance(back, orvanta.Ensemble)
    assert np.array_equal(back.present, e.present)
    for name in ("positions", "velocities"):
        rounded = getattr(e, name).astype(np.float64).astype(np.longdouble)
        rounded[~e.present] = 0
        assert cells_of(getattr(back, name)) == cells_of(rounded)
    assert back.parameters.tobytes() == e.parameters.tobytes()
    assert back.step == 0


def test_from_ase_takes_the_groups_from_the_species():
    atoms = ase.Atoms("HeHLiH", positions=[[0, 0, 1], [1, 0, 0], [2, 0, 0], [3, 0, 0]])
    atoms.set_velocities([[0.5, 0, 0]] * 4)  # chemical masses: ASE divides them out again
    with pytest.warns(UserWarning, match="masses are not all 1: every taon has the mass 1"):
        e = orvanta.Ensemble.from_ase(atoms)
    assert list(np.flatnonzero(e.present) + 1) == [1, 2, 51, 76]
    assert [e.positions[j - 1, 0] for j in (1, 2, 51, 76)] == [1, 3, 0, 2]
    assert e.velocities[75, 0] == 0.5
    with pytest.raises(ValueError, match="atom 0 is 'C', none of the species H, He, Li"):
        orvanta.Ensemble.from_ase(ase.Atoms("C"))


def test_from_arrays_places_taons_by_slot_or_group():
    positions = np.array([[1, 2, 3], [4, 5, 6], [7, 8, 9]], dtype=np.longdouble) / 3
    in_order = orvanta.Ensemble.from_arrays(positions)
    assert list(np.flatnonzero(in_order.present)) == [0, 1, 2]
    assert cells_of(in_order.positions[:3]) == cells_of(positions)
    assert not in_order.velocities.any()

    by_group = orvanta.Ensemble.from_arrays(positions, positions * 2, groups=[3, 1, 3],
                                            parameters=np.arange(19))
    assert list(np.flatnonzero(by_group.present) + 1) == [1, 76, 77]
    assert cells_of(by_group.positions[75]) == cells_of(positions[0])
    assert cells_of(by_group.velocities[0]) == cells_of(positions[1] * 2)
    assert by_group.parameters[18] == 18

    by_slot = orvanta.Ensemble.from_arrays(positions, slots=[100, 5, 60])
    assert list(np.flatnonzero(by_slot.present) + 1) == [5, 60, 100]


@pytest.mark.parametrize("arguments,error,message", [
    ({"positions": np.zeros((101, 3))}, ValueError, "with n at most 100, not \\(101, 3\\)"),
    ({"positions": np.zeros((2, 2))}, ValueError, "shape \\(n, 3\\)"),
    ({"positions": np.zeros((2, 3)), "velocities": np.zeros((3, 3))}, ValueError,
     "velocities must have the shape \\(2, 3\\)"),
    ({"positions": np.zeros((26, 3)), "groups": [2] * 26}, ValueError,
     "group 2 has 25 slots \\(51-75\\), not 26"),
    ({"positions": np.zeros((2, 3)), "groups": [1, 4]}, ValueError, "groups must be 1, 2 or 3"),
    ({"positions": np.zeros((2, 3)), "slots": [3, 3]}, ValueError, "each slot once"),
    ({"positions": np.zeros((2, 3)), "slots": [0, 3]}, ValueError, "numbers 1..100"),
    ({"positions": np.full((2, 3), 1j)}, TypeError, "positions must hold real numbers"),
])
def test_from_arrays_refuses_what_does_not_fit(arguments, error, message):
    with pytest.raises(error, match=message):
        orvanta.Ensemble.from_arrays(**arguments)
