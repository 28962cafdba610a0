"""run(trajectory=, log=, checkpoint=) writes the runner's files byte for
byte, with the runner's file safety."""

import os
import subprocess
import sys

import numpy as np
import pytest

import orvanta
from conftest import BOUNDARY_MODES, cells_of


@pytest.mark.parametrize("name,boundary", BOUNDARY_MODES[:2])
@pytest.mark.parametrize("steps,every", [(25, 10), (30, 10), (0, 4)])
def test_the_files_are_the_runners_bytes(examples, tmp_path, run_program, name, boundary, steps,
                                         every):
    source = examples / f"{name}.ato"
    done = run_program("-q", "-n", steps, "--every", every, "--boundary", boundary,
                       "--species", "H,He,Li", "--trajectory", tmp_path / "run.xyz",
                       "--log", tmp_path / "run.csv", "--checkpoint", tmp_path / "run.ato", source)
    assert done.returncode == 0, done.stderr
    e = orvanta.load(source)
    assert e.run(steps, boundary=boundary, every=every, threads=2, trajectory=tmp_path / "py.xyz",
                 log=tmp_path / "py.csv", checkpoint=tmp_path / "py.ato",
                 species=("H", "He", "Li")) == steps
    for kind in ("xyz", "csv", "ato"):
        assert (tmp_path / f"py.{kind}").read_bytes() == (tmp_path / f"run.{kind}").read_bytes()
    # The frames read back as the very state.
    last = list(orvanta.read_trajectory(tmp_path / "py.xyz"))[-1]
    assert last.step == e.step and cells_of(last.positions) == cells_of(e.positions[e.present])


@pytest.mark.parametrize("switches", [[], ["--exp-part", "--taoscope"]])
def test_forces_in_the_trajectory_are_the_runners_and_those_of_forces(examples, tmp_path,
                                                                      run_program, switches):
    source = examples / "cloud.ato"
    done = run_program("-q", "-n", 20, "--forces", *switches, "--trajectory",
                       tmp_path / "run.xyz", source)
    assert done.returncode == 0, done.stderr
    e = orvanta.load(source)
    law = {"exp_part": bool(switches), "taoscope": bool(switches)}
    first = e.forces(**law)
    e.run(20, trajectory=tmp_path / "py.xyz", forces=True, threads=3, **law)
    text = (tmp_path / "py.xyz").read_text()
    assert text.encode() == (tmp_path / "run.xyz").read_bytes()
    assert text.splitlines()[1].startswith(
        "Properties=species:S:1:pos:R:3:velo:R:3:id:I:1:masses:R:1:momenta:R:3:forces:R:3 ")
    # The start frame's column reads back as the very bits of forces().
    rows = text.splitlines()[2:2 + int(text.split("\n", 1)[0])]
    column = np.array([[np.longdouble(v) for v in row.split()[-3:]] for row in rows])
    assert cells_of(column) == cells_of(first[e.present])


def test_forces_need_a_trajectory(examples, run_program):
    done = run_program("-n", 5, "--forces", examples / "cloud.ato")
    assert done.returncode == 2
    assert "--forces: there is no --trajectory to write them into" in done.stderr
    with pytest.raises(ValueError, match="forces=True needs a trajectory"):
        orvanta.load(examples / "cloud.ato").run(5, forces=True)


def test_a_failing_step_still_writes_the_last_frame_and_the_checkpoint(tmp_path, run_program):
    e = orvanta.Ensemble.from_arrays([[0, 0, 0], [1, 0, 0]])  # empty slots at the origin
    e.save(tmp_path / "bad.ato")
    done = run_program("-q", "-n", 5, "--log", tmp_path / "run.csv", "--checkpoint",
                       tmp_path / "run.ato", tmp_path / "bad.ato")
    assert done.returncode == 1
    with pytest.raises(orvanta.FloatingPointError):
        orvanta.load(tmp_path / "bad.ato").run(5, log=tmp_path / "py.csv",
                                               checkpoint=tmp_path / "py.ato")
    assert (tmp_path / "py.csv").read_bytes() == (tmp_path / "run.csv").read_bytes()
    assert (tmp_path / "py.ato").read_bytes() == (tmp_path / "run.ato").read_bytes()


def test_a_run_stopped_from_on_frame_ends_its_files_at_its_last_step(examples, tmp_path):
    def stop(e):
        if e.step == 20:
            raise KeyboardInterrupt

    e = orvanta.load(examples / "cloud.ato")
    with pytest.raises(KeyboardInterrupt):
        e.run(100, every=10, on_frame=stop, trajectory=tmp_path / "t.xyz",
              checkpoint=tmp_path / "c.ato")
    assert [f.step for f in orvanta.read_trajectory(tmp_path / "t.xyz")] == [0, 10, 20]
    assert orvanta.load(tmp_path / "c.ato") == e and e.step == 20


def test_the_frame_after_a_failed_step_has_nan_forces(tmp_path, run_program):
    e = orvanta.Ensemble.from_arrays([[0, 0, 0], [1, 0, 0]])  # empty slots at the origin
    e.save(tmp_path / "bad.ato")
    done = run_program("-q", "-n", 5, "--forces", "--trajectory", tmp_path / "run.xyz",
                       tmp_path / "bad.ato")
    assert done.returncode == 1 and "Floating point division by zero at step 1" in done.stderr
    with pytest.raises(orvanta.FloatingPointError):
        orvanta.load(tmp_path / "bad.ato").run(5, trajectory=tmp_path / "py.xyz", forces=True)
    text = (tmp_path / "py.xyz").read_bytes()
    assert text == (tmp_path / "run.xyz").read_bytes()
    # One frame, of step 0: the state whose forces fail.
    rows = text.decode().splitlines()
    assert len(rows) == 4 and all(row.split()[-3:] == ["nan"] * 3 for row in rows[2:])


def test_names_that_cannot_be_written_change_nothing(examples, tmp_path):
    e = orvanta.load(examples / "cloud.ato")
    before = e.copy()
    kept = tmp_path / "kept.csv"
    kept.write_text("old")
    with pytest.raises(ValueError, match="log '.*kept.csv' is the trajectory file too"):
        e.run(5, trajectory=kept, log=kept)
    with pytest.raises(FileNotFoundError) as error:
        e.run(5, log=kept, checkpoint=tmp_path / "no-folder" / "c.ato")
    assert error.value.strerror == "File not found"
    (tmp_path / "a-folder").mkdir()
    with pytest.raises(IsADirectoryError):
        e.run(5, trajectory=tmp_path / "a-folder")
    with pytest.raises(ValueError, match="species must be three names"):
        e.run(5, trajectory=tmp_path / "t.xyz", species="HHeLi")
    assert e == before and kept.read_text() == "old"
    assert sorted(os.listdir(tmp_path)) == ["a-folder", "kept.csv"]


@pytest.mark.parametrize("limit,raised,warned", [
    # The log fills up; the checkpoint of 15320 bytes still fits.
    (16000, "full.csv", []),
    # Neither fits: the checkpoint's error is raised, the log's said as a warning.
    (4000, "c.ato", ["full.csv: I/O error: File too large"]),
])
def test_a_file_that_fills_up_keeps_whole_lines_and_the_run_goes_on(examples, tmp_path, limit,
                                                                    raised, warned):
    # Under a file size limit, as `ulimit -f` sets it.
    script = f"""
import resource, signal, warnings, orvanta
signal.signal(signal.SIGXFSZ, signal.SIG_IGN)
resource.setrlimit(resource.RLIMIT_FSIZE, ({limit}, {limit}))
e = orvanta.load({str(examples / "cloud.ato")!r})
with warnings.catch_warnings(record=True) as said:
    warnings.simplefilter("always")
    try:
        e.run(200, every=1, log="full.csv", checkpoint="c.ato")
    except OSError as error:
        print(error.strerror, error.filename, e.step)
print([str(w.message) for w in said])
"""
    done = subprocess.run([sys.executable, "-c", script], cwd=tmp_path, capture_output=True,
                          text=True, timeout=120)
    assert done.stdout.splitlines() == [f"I/O error: File too large {raised} 200",
                                        str(warned)], done.stderr
    lines = (tmp_path / "full.csv").read_text().splitlines(keepends=True)
    assert all(line.endswith("\n") for line in lines) and len(lines) > 5
    assert (tmp_path / "c.ato").exists() == (raised != "c.ato")
    if raised != "c.ato":
        assert orvanta.load(tmp_path / "c.ato").step == 200
