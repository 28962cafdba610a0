"""Trajectories read back: the runner's frames give the saved bits to
orvanta.read_trajectory, and ASE reads their positions, species and
velocities."""

import numpy as np
import pytest

import orvanta
from conftest import BOUNDARY_MODES, cells_of

MODES = BOUNDARY_MODES


@pytest.fixture
def recorded(examples, run_program, tmp_path):
    """40 steps of the cloud with a frame every 20, and the ensemble after."""
    done = run_program("-q", "-n", 40, "--every", 20, "--species", "H,He,Li", "--trajectory",
                       tmp_path / "t.xyz", "-o", tmp_path / "out.ato", examples / "cloud.ato")
    assert done.returncode == 0, done.stderr
    return tmp_path / "t.xyz", orvanta.load(tmp_path / "out.ato")


def test_frames_read_back_as_the_bits_of_the_run(recorded):
    path, end = recorded
    frames = list(orvanta.read_trajectory(path))
    assert [f.step for f in frames] == [0, 20, 40]
    last = frames[-1]
    present = end.present
    assert list(last.slots) == list(np.flatnonzero(present) + 1)
    assert last.species[0] == "H"
    assert last.positions.dtype == np.longdouble
    # Every coordinate and velocity, to the last bit.
    assert cells_of(last.positions) == cells_of(end.positions[present])
    assert cells_of(last.velocities) == cells_of(end.velocities[present])
    assert cells_of(last.parameters) == cells_of(end.parameters)
    assert last.time == 40 * end.parameters[0]

    e = last.to_ensemble()
    assert e.step == 40
    assert (e.present == present).all()
    assert cells_of(e.positions) == cells_of(np.where(present[:, None], end.positions, 0))
    assert cells_of(e.parameters) == cells_of(end.parameters)


def test_ase_reads_positions_species_and_velocities(recorded):
    ase_io = pytest.importorskip("ase.io")
    path, end = recorded
    atoms = ase_io.read(path, index=-1)
    present = end.present
    assert atoms.get_chemical_symbols()[:1] == ["H"]
    assert len(atoms) == present.sum()
    velocities = end.velocities[present].astype(float)
    assert np.abs(velocities).max() > 0
    np.testing.assert_allclose(atoms.get_velocities(), velocities, rtol=1e-15, atol=0)
    np.testing.assert_allclose(atoms.get_positions(), end.positions[present].astype(float),
                               rtol=1e-15, atol=0)
    assert list(atoms.arrays["id"]) == list(np.flatnonzero(present) + 1)
    assert atoms.info["Step"] == 40


@pytest.mark.parametrize("example,boundary", MODES, ids=[m[1] for m in MODES])
def test_ase_gives_the_kinetic_energy_of_the_runners_log(examples, run_program, tmp_path,
                                                           example, boundary):
    """Every frame: ASE's velocities are the frame's rounded to float64, its
    masses 1, so its kinetic energy is the log's total, as near as a float64
    sum of the rounded squares comes (a few units of the last place)."""
    ase_io = pytest.importorskip("ase.io")
    done = run_program("-q", "-n", 60, "--every", 20, "--boundary", boundary, "--species",
                       "H,He,Li", "--trajectory", tmp_path / "t.xyz", "--log", tmp_path / "e.csv",
                       examples / f"{example}.ato")
    assert done.returncode == 0, done.stderr
    lines = [line for line in (tmp_path / "e.csv").read_text().splitlines()
             if not line.startswith("#")][1:]
    logged = {int(line.split(",")[0]): np.longdouble(line.split(",")[2]) for line in lines}
    frames = list(orvanta.read_trajectory(tmp_path / "t.xyz"))
    atoms_list = ase_io.read(tmp_path / "t.xyz", index=":")
    assert [f.step for f in frames] == [0, 20, 40, 60] == sorted(logged)
    for frame, atoms in zip(frames, atoms_list):
        velocities = frame.velocities.astype(np.float64)
        assert np.array_equal(atoms.get_masses(), np.ones(len(atoms)))
        # ASE rounds the 21 digits to float64 at once, the module to 80 bits and then to
        # float64: the two roundings may differ by one unit in the last place.
        np.testing.assert_array_max_ulp(atoms.get_velocities(), velocities, maxulp=1)
        energy = atoms.get_kinetic_energy()
        assert abs(energy - 0.5 * np.vdot(velocities, velocities)) <= 4 * np.spacing(energy)
        total = np.float64(logged[frame.step])
        assert abs(energy - total) <= 16 * np.spacing(total), (frame.step, energy, total)


def test_files_that_hold_no_trajectory_are_refused(tmp_path):
    with pytest.raises(FileNotFoundError):
        orvanta.read_trajectory(tmp_path / "missing.xyz")  # at once, not when iterated
    (tmp_path / "bad.xyz").write_text("1\nProperties=species:S:1:pos:R:3:velo:R:3\nH 1 2 3\n")
    frames = orvanta.read_trajectory(tmp_path / "bad.xyz")
    with pytest.raises(OSError, match="line 3: 4 columns where Properties names 7"):
        next(frames)
    (tmp_path / "noid.xyz").write_text("1\nProperties=pos:R:3:velo:R:3\n1 2 3 4 5 6\n")
    frame = next(orvanta.read_trajectory(tmp_path / "noid.xyz"))
    assert frame.slots is None and frame.step is None
    with pytest.raises(ValueError, match="no slot numbers"):
        frame.to_ensemble()
