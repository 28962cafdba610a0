"""What a scientist reaches for first: forces with the step's bits, ensembles
from arrays that run, errors that name their cause, the time, equality."""

import warnings

import numpy as np
import pytest

import orvanta
from conftest import cells_of

ase = pytest.importorskip("ase")


def pair(r, **parameters):
    """Slots 1 and 2 at distance r on the x axis, the empty slots far apart
    from them and from each other."""
    positions = np.zeros((100, 3), dtype=np.longdouble)
    positions[:, 0] = 1000 + 10 * np.arange(100)
    positions[0, 0], positions[1, 0] = 0, r
    e = orvanta.Ensemble.from_arrays(positions[:2], **parameters)
    e.positions = positions
    return e


def test_forces_are_those_the_step_multiplies_by_dt(examples):
    for name, boundary in [("cloud", "atomstand"), ("contact", "hot")]:
        e = orvanta.load(examples / f"{name}.ato")
        e.velocities = np.zeros((100, 3))
        forces = e.forces(threads=1)
        assert forces.shape == (100, 3) and forces.dtype == np.longdouble
        for threads in (2, 7, None):
            assert cells_of(e.forces(threads=threads)) == cells_of(forces)
        # From rest, without cooling, a step's new velocity is force x dt.
        e.run(1, boundary=boundary, threads=3)
        assert cells_of(e.velocities) == cells_of(forces * e.parameters[0])


def test_forces_follow_the_law_and_its_switches():
    # Two taons at distance 1 with the window's parameters, and at 6 with the
    # exponential part: the law's known values.
    assert pair(1).forces()[0, 0] == pytest.approx(0.463279755325459, rel=1e-12)
    assert pair(1).forces()[1, 0] == pytest.approx(-0.463279755325459, rel=1e-12)
    assert pair(6).forces(exp_part=True)[0, 0] == pytest.approx(0.623235672985956, rel=1e-12)
    assert not pair(1).forces()[:, 1:].any()
    three = pair(1)
    present = three.present.copy()
    present[1], present[2] = False, True
    positions = three.positions.copy()
    positions[[1, 2]] = positions[[2, 1]]
    three.present, three.positions = present, positions
    assert three.forces(taoscope=True)[0, 0] == pytest.approx(-0.463279755325459, rel=1e-12)


def test_ensembles_from_arrays_run_with_the_windows_parameters():
    e = orvanta.Ensemble.from_arrays([[0.5, 0, 0], [1.5, 0, 0]])
    assert list(e.parameters) == [0.001] + [1, 1, 2, 3, 4, 5] * 3
    assert cells_of(e.parameters[:1]) == cells_of(np.longdouble(0.001))
    with warnings.catch_warnings():
        warnings.simplefilter("error")
        atoms = orvanta.Ensemble.from_ase(ase.Atoms("H2", positions=[[0.5, 0, 0], [1.5, 0, 0]],
                                                     masses=[1, 1]))
    assert list(atoms.parameters) == list(e.parameters)
    assert e.run(10) == 10


@pytest.mark.parametrize("change,cause", [
    (lambda e, p: p.__setitem__(11, 0),
     "F2 is 0: B, C, D, F and G of every group must not be 0, even in a group without taons"),
    (lambda e, p: p.__setitem__(3, -2),
     "C1 is below 0, and group 1 has taons: its shape terms take the logarithm of a negative "
     "number"),
    (lambda e, p: e.__setattr__("positions", np.where(np.arange(100)[:, None] == 1,
                                                      e.positions[0], e.positions)),
     "the taons of slots 1 and 2 are at one place"),
    (lambda e, p: e.__setattr__("positions", np.where(np.arange(100)[:, None] == 50,
                                                      e.positions[1], e.positions)),
     "empty slot 51 is at the place of the taon of slot 2: empty slots move and feel the taons "
     "too (except with blockade), so give them places of their own"),
])
def test_a_failed_step_names_its_cause_and_changes_nothing(change, cause):
    e = pair(1)
    p = e.parameters.copy()
    change(e, p)
    e.parameters = p
    before = e.copy()
    with pytest.raises(orvanta.FloatingPointError) as error:
        e.run(5)
    assert (error.value.step, error.value.cause) == (1, cause)
    assert str(error.value).endswith(f"at step 1: {cause}")
    assert e == before
    with pytest.raises(orvanta.FloatingPointError) as error:
        e.forces()
    assert error.value.step is None and error.value.cause == cause
    assert str(error.value).startswith(f"{error.value.kind} in forces(): ")


@pytest.mark.parametrize("place,kind,cause", [
    # x^20 overflows at q r above about 4e246: no cause that can be named.
    ("1e300", "Floating point overflow", None),
    ("inf", "Invalid floating point operation", "the position of slot 2 is not finite"),
])
def test_errors_of_other_causes(place, kind, cause):
    e = pair(1)
    positions = e.positions.copy()
    positions[1, 0] = np.longdouble(place)
    e.positions = positions
    with pytest.raises(orvanta.FloatingPointError) as error:
        e.run(1)
    assert (error.value.kind, error.value.cause) == (kind, cause)
    assert str(error.value) == f"{kind} at step 1" + (f": {cause}" if cause else "")


def test_from_ase_warns_of_masses_other_than_1():
    atoms = ase.Atoms("He2", positions=[[0, 0, 0], [2, 0, 0]])
    atoms.set_velocities([[1, 0, 0], [0, 1, 0]])
    with pytest.warns(UserWarning, match="the law knows unit masses only"):
        e = orvanta.Ensemble.from_ase(atoms)
    assert e.velocities[50, 0] == 1 and e.kinetic_energy().total == 1


def test_dt_time_and_equality(examples):
    e = orvanta.load(examples / "cloud.ato")
    assert cells_of(e.dt) == cells_of(e.parameters[0]) and e.time == 0
    e.run(7)
    assert cells_of(e.time) == cells_of(np.longdouble(7) * e.parameters[0])
    e.dt = np.longdouble(1) / 3
    assert cells_of(e.parameters[0]) == cells_of(np.longdouble(1) / 3)
    with pytest.raises(TypeError, match="dt must be a real number, not str"):
        e.dt = "0.5"
    assert cells_of(e.dt) == cells_of(np.longdouble(1) / 3)

    copy = e.copy()
    assert copy == e and copy is not e and not (copy != e)
    copy.run(1)
    assert copy != e
    # -0 and 0 are equal numbers but other bits: a different state.
    same = e.copy()
    v = same.velocities.copy()
    v[99, 2] = -v[99, 2] if v[99, 2] else np.longdouble("-0.0")
    same.velocities = v
    assert same != e
    assert e != "an ensemble"
    with pytest.raises(TypeError, match="unhashable"):
        hash(e)


def test_notebook_table_and_plot(examples):
    e = orvanta.load(examples / "contact.ato")
    html = e._repr_html_()
    assert html.count("<tr>") == 1 + int(e.present.sum())
    assert f"step {e.step}" in html
    matplotlib = pytest.importorskip("matplotlib")
    matplotlib.use("Agg")
    ax = e.plot()
    points = sum(len(c.get_offsets()) for c in ax.collections)
    assert points == e.present.sum()


def test_a_run_shows_its_progress_when_asked(examples, monkeypatch):
    import io
    import sys
    stream = io.StringIO()
    monkeypatch.setattr(sys, "stderr", stream)
    e = orvanta.load(examples / "cloud.ato")
    assert e.run(30, progress=True) == 30
    lines = stream.getvalue().split("\r")
    assert lines[-1].startswith("run 30/30 [" + "#" * 30 + "] 100%")
    assert lines[-1].endswith("\n") and lines[1].startswith("run  0/30 [")
    assert e.run(5) == 5 and stream.getvalue().count("\n") == 1  # no bar unless asked
    with pytest.raises(TypeError, match="progress must be True or False, not str"):
        e.run(5, progress="yes")
    assert e.step == 35
