"""Checkpoints from Python: a chain of runs through them is one long run, and
they are the runner's checkpoints byte for byte."""

import pickle

import pytest

import orvanta
from conftest import BOUNDARY_MODES

CHECKPOINT = 15324
MODES = BOUNDARY_MODES


@pytest.mark.parametrize("example,boundary", MODES, ids=[m[1] for m in MODES])
def test_ten_runs_of_a_hundred_steps_are_one_run_of_a_thousand(examples, tmp_path, example,
                                                               boundary):
    whole = orvanta.load(examples / f"{example}.ato")
    whole.run(1000, boundary=boundary, threads=2)
    whole.save_checkpoint(tmp_path / "whole.ato")

    chain = tmp_path / "chain.ato"
    e = orvanta.load(examples / f"{example}.ato")
    for _ in range(10):
        e.run(100, boundary=boundary, threads=2)
        e.save_checkpoint(chain)
        e = orvanta.load(chain)
    assert e.step == 1000
    assert chain.read_bytes() == (tmp_path / "whole.ato").read_bytes()
    assert len(chain.read_bytes()) == CHECKPOINT


def test_the_runner_and_the_module_go_on_from_each_others_checkpoints(examples, run_program,
                                                                       tmp_path):
    source = examples / "contact.ato"
    done = run_program("-q", "-n", 20, "--boundary", "hot", "--checkpoint",
                       tmp_path / "runner.ato", source)
    assert done.returncode == 0, done.stderr
    e = orvanta.load(source)
    e.run(20, boundary="hot")
    e.save_checkpoint(tmp_path / "module.ato")
    assert (tmp_path / "module.ato").read_bytes() == (tmp_path / "runner.ato").read_bytes()

    done = run_program("-q", "-n", 15, "--boundary", "hot", "--checkpoint",
                       tmp_path / "runner.ato", tmp_path / "module.ato")
    assert done.returncode == 0, done.stderr
    e = orvanta.load(tmp_path / "runner.ato")
    assert e.step == 35
    e.run(5, boundary="hot")
    whole = orvanta.load(source)
    whole.run(40, boundary="hot")
    assert e.positions.tobytes() == whole.positions.tobytes()
    assert e.velocities.tobytes() == whole.velocities.tobytes()


@pytest.mark.parametrize("at,byte,reason", [
    (9000, None, "the checkpoint's check sum does not match: the file was changed or damaged"),
    # a damaged tag must not make the checkpoint a plain ensemble
    (6296, ord("o"), "the file is longer than an ensemble record (6296 bytes) but no checkpoint "
                     "tag follows it: it looks like a damaged checkpoint"),
], ids=["sum", "tag"])
def test_a_damaged_checkpoint_is_refused_with_its_reason(examples, tmp_path, at, byte, reason):
    e = orvanta.load(examples / "contact.ato")
    e.run(3, boundary="hot")
    e.save_checkpoint(tmp_path / "c.ato")
    data = bytearray((tmp_path / "c.ato").read_bytes())
    data[at] = data[at] ^ 1 if byte is None else byte
    (tmp_path / "c.ato").write_bytes(bytes(data))
    with pytest.raises(OSError) as error:
        orvanta.load(tmp_path / "c.ato")
    assert error.value.strerror == "I/O error: " + reason
    assert (tmp_path / "c.ato").read_bytes() == bytes(data)


def test_a_pickle_is_the_checkpoint_and_goes_on_exactly(examples, tmp_path):
    e = orvanta.load(examples / "contact.ato")
    e.run(30, boundary="hot")
    e.save_checkpoint(tmp_path / "c.ato")
    _, (state,) = e.__reduce__()
    assert state == (tmp_path / "c.ato").read_bytes()
    again = pickle.loads(pickle.dumps(e))
    assert again.step == 30
    again.run(30, boundary="hot")
    whole = orvanta.load(examples / "contact.ato")
    whole.run(60, boundary="hot")
    assert pickle.dumps(again) == pickle.dumps(whole)

    target = orvanta.load(examples / "square.ato")
    before = pickle.dumps(target)
    for damaged in (state[:-1], state[:100] + bytes([state[100] ^ 1]) + state[101:]):
        with pytest.raises(ValueError, match="not an ensemble snapshot"):
            target._set_state(damaged)
    assert pickle.dumps(target) == before


def test_a_save_over_a_file_with_other_names_warns(examples, tmp_path):
    e = orvanta.load(examples / "contact.ato")
    for save in (e.save, e.save_checkpoint):
        (tmp_path / "out.ato").write_bytes(b"old")
        (tmp_path / "other.ato").unlink(missing_ok=True)
        (tmp_path / "other.ato").hardlink_to(tmp_path / "out.ato")
        with pytest.warns(UserWarning) as warned:
            save(tmp_path / "out.ato")
        assert [str(w.message) for w in warned] == [
            f"{tmp_path / 'out.ato'}: the replaced file has 1 other name (a hard link), "
            "which keeps the old content"]
        assert (tmp_path / "other.ato").read_bytes() == b"old"
        assert (tmp_path / "out.ato").read_bytes() != b"old"
