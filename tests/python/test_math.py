"""The law's math from Python: correctly rounded by default, the x87 math of
version 1.1 on request, as the runner's --math; kept by the ensemble and
recorded by its checkpoints and pickles."""

import pickle

import pytest

import orvanta


@pytest.mark.parametrize("math", ["correct", "x87"])
def test_each_math_gives_the_runners_bytes(examples, run_program, tmp_path, math):
    by_runner = tmp_path / "runner.ato"
    done = run_program("-q", "-n", 15, "--boundary", "hot", "--math", math, "-o", by_runner,
                       examples / "contact.ato")
    assert done.returncode == 0, done.stderr
    e = orvanta.load(examples / "contact.ato")
    e.run(15, boundary="hot", math=math)
    e.save(tmp_path / "module.ato")
    assert (tmp_path / "module.ato").read_bytes() == by_runner.read_bytes()


def test_the_two_maths_follow_other_trajectories(examples):
    correct = orvanta.load(examples / "cloud.ato")
    x87 = correct.copy()
    assert correct.math == "correct"
    correct.run(30)
    x87.run(30, math="x87")
    assert (correct.positions != x87.positions).any()


def test_the_ensemble_keeps_its_math_in_checkpoints_pickles_and_copies(examples, run_program,
                                                                        tmp_path):
    e = orvanta.load(examples / "cloud.ato")
    e.run(5, math="x87")
    assert e.math == "x87"
    assert e.copy().math == "x87"
    assert pickle.loads(pickle.dumps(e)).math == "x87"
    e.save_checkpoint(tmp_path / "c.ato")
    assert orvanta.load(tmp_path / "c.ato").math == "x87"
    # The runner goes on from it with the x87 math, as the module does.
    done = run_program("-q", "-n", 5, "--checkpoint", tmp_path / "r.ato", tmp_path / "c.ato")
    assert done.returncode == 0, done.stderr
    e.run(5)
    e.save_checkpoint(tmp_path / "m.ato")
    assert (tmp_path / "m.ato").read_bytes() == (tmp_path / "r.ato").read_bytes()
    e.math = "correct"
    assert e.math == "correct"


@pytest.mark.parametrize("value,error", [("x86", ValueError), ("", ValueError), (87, TypeError),
                                         (b"x87", TypeError)])
def test_a_math_that_is_none_is_refused_before_any_step(examples, value, error):
    e = orvanta.load(examples / "cloud.ato")
    before = e.positions.copy()
    with pytest.raises(error, match="math must be"):
        e.run(3, math=value)
    with pytest.raises(error, match="math must be"):
        e.math = value
    assert e.step == 0 and e.math == "correct"
    assert (e.positions == before).all()
