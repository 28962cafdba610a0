"""Trajectories read back: the runner's frames give the saved bits to
orvanta.read_trajectory, and ASE reads their positions, species and
velocities."""

import numpy as np
import pytest

import orvanta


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
    assert last.positions.tobytes() == end.positions[present].tobytes()
    assert last.velocities.tobytes() == end.velocities[present].tobytes()
    assert last.parameters.tobytes() == end.parameters.tobytes()
    assert last.time == 40 * end.parameters[0]

    e = last.to_ensemble()
    assert e.step == 40
    assert (e.present == present).all()
    assert e.positions.tobytes() == np.where(present[:, None], end.positions, 0).tobytes()
    assert e.parameters.tobytes() == end.parameters.tobytes()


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
