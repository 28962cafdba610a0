"""A run from Python writes the same bytes as orvanta-run with the same
options, on every switch set."""

import pytest

import orvanta

# (example, orvanta-run options, run keywords)
CASES = [
    ("cloud", [], {}),
    ("cloud", ["--cool", "--taoscope"], {"cool": True, "taoscope": True}),
    ("contact", ["--boundary", "hot"], {"boundary": "hot"}),
    ("contact", ["--boundary", "cold", "--exp-part"], {"boundary": "cold", "exp_part": True}),
    ("elcurrent1", ["--boundary", "elcurrent1"], {"boundary": "elcurrent1"}),
    ("elcurrent2", ["--boundary", "elcurrent2", "-j", "3"], {"boundary": "elcurrent2",
                                                              "threads": 3}),
    ("blockade", ["--blockade", "--boundary", "hot"], {"blockade": True, "boundary": "hot"}),
    ("square", ["--cool", "--blockade"], {"cool": True, "blockade": True}),
]
STEPS = 12


@pytest.mark.parametrize("example,options,switches", CASES,
                         ids=[f"{c[0]}{''.join(c[1])}" for c in CASES])
def test_same_bytes_as_the_runner(examples, run_program, tmp_path, example, options, switches):
    source = examples / f"{example}.ato"
    by_runner = tmp_path / "runner.ato"
    done = run_program("-q", "-n", STEPS, *options, "-o", by_runner, source)
    assert done.returncode == 0, done.stderr

    e = orvanta.load(source)
    assert e.run(STEPS, **switches) == STEPS
    assert e.step == STEPS
    by_module = tmp_path / "module.ato"
    e.save(by_module)
    assert by_module.read_bytes() == by_runner.read_bytes()


def test_two_runs_go_on_as_one(examples, run_program, tmp_path):
    """The step counter and the Next arrays carry over from one run to the
    next, as they do across the runner's and the window's runs."""
    by_runner = tmp_path / "runner.ato"
    done = run_program("-q", "-n", 9, "--boundary", "hot", "-o", by_runner,
                       examples / "contact.ato")
    assert done.returncode == 0, done.stderr
    e = orvanta.load(examples / "contact.ato")
    e.run(4, boundary="hot")
    e.run(5, boundary="hot", threads=1)
    assert e.step == 9
    e.save(tmp_path / "module.ato")
    assert (tmp_path / "module.ato").read_bytes() == by_runner.read_bytes()
