"""The module as Python code sees it: its version, signatures, names and
type stub, and how it answers mistakes: counters past 32 bits, paths with a
NUL byte or naming a folder, ensembles made in unusual ways."""

import ast
import inspect
import pathlib
import pickle
import threading

import pytest

import orvanta

STUB = pathlib.Path(orvanta.__file__).with_name("__init__.pyi")
INT32_MAX = 2**31 - 1


def test_the_version_is_the_programs(run_program):
    done = run_program("--version")
    assert done.returncode == 0
    assert orvanta.__version__ and orvanta.__version__[0].isdigit()
    assert orvanta.__version__ in done.stdout


def public_functions():
    functions = {name: getattr(orvanta, name)
                 for name in ("load", "sweep", "Ensemble", "read_trajectory")}
    for name in ("run", "save", "save_checkpoint", "copy", "kinetic_energy", "to_ase", "from_ase",
                 "from_arrays", "forces", "plot"):
        functions[f"Ensemble.{name}"] = getattr(orvanta.Ensemble, name)
    return functions


@pytest.mark.parametrize("name,parameters", [
    ("load", ["path"]),
    ("sweep", ["func", "items", "executor", "workers", "progress", "timeout"]),
    ("Ensemble", []),
    ("Ensemble.run", ["self", "steps", "boundary", "blockade", "cool", "exp_part", "taoscope",
                      "threads", "every", "on_frame", "trajectory", "log", "checkpoint",
                      "species", "forces", "progress", "math"]),
    ("Ensemble.save", ["self", "path"]),
    ("Ensemble.save_checkpoint", ["self", "path"]),
    ("read_trajectory", ["path"]),
    ("Ensemble.copy", ["self"]),
    ("Ensemble.kinetic_energy", ["self"]),
    ("Ensemble.to_ase", ["self", "species"]),
    ("Ensemble.forces", ["self", "exp_part", "taoscope", "threads", "math"]),
    ("Ensemble.plot", ["self", "ax"]),
    ("Ensemble.from_ase", ["atoms", "species", "parameters"]),
    ("Ensemble.from_arrays", ["positions", "velocities", "groups", "slots", "parameters"]),
])
def test_every_function_has_its_signature(name, parameters):
    function = public_functions()[name]
    assert list(inspect.signature(function).parameters) == parameters
    assert function.__doc__


def test_the_run_docstring_names_every_boundary_and_switch():
    text = orvanta.Ensemble.run.__doc__
    for word in ("atomstand", "hot", "cold", "elcurrent1", "elcurrent2", "blockade", "cool",
                 "exp_part", "taoscope", "threads", "every", "on_frame", "math", "x87"):
        assert f"'{word}'" in text or f"\n{word} " in text, word
    bound = inspect.signature(orvanta.Ensemble().run)
    assert list(bound.parameters)[:2] == ["steps", "boundary"]
    assert bound.parameters["boundary"].default == "atomstand"


def test_the_stub_declares_every_public_name():
    assert STUB.is_file() and STUB.with_name("py.typed").is_file()
    tree = ast.parse(STUB.read_text())
    top = {node.name for node in tree.body if isinstance(node, (ast.FunctionDef, ast.ClassDef))}
    top |= {node.target.id for node in tree.body if isinstance(node, ast.AnnAssign)}
    assert set(orvanta.__all__) <= top
    ensemble = next(n for n in tree.body if isinstance(n, ast.ClassDef) and n.name == "Ensemble")
    members = {n.name for n in ensemble.body if isinstance(n, ast.FunctionDef)}
    members |= {n.target.id for n in ensemble.body if isinstance(n, ast.AnnAssign)}
    public = {name for name in dir(orvanta.Ensemble) if not name.startswith("_")}
    assert public <= members


def test_errors_name_the_class_as_users_import_it(examples):
    e = orvanta.load(examples / "square.ato")
    assert repr(orvanta.Ensemble) == "<class 'orvanta.Ensemble'>"
    with pytest.raises(AttributeError) as error:
        _ = e.mass
    assert "'orvanta.Ensemble' object" in str(error.value)
    with pytest.raises(TypeError) as error:
        e.save()
    assert "orvanta.Ensemble" in str(error.value) and "_orvanta" not in str(error.value)
    with pytest.raises(TypeError, match="run\\(\\) needs an orvanta.Ensemble, not int"):
        orvanta.Ensemble.run(5, 1)


def test_repr_while_a_run_goes_on_in_another_thread(examples):
    e = orvanta.load(examples / "cloud.ato")
    seen = []
    runner = threading.Thread(target=e.run, args=(40,), kwargs={"threads": 1})
    runner.start()
    while runner.is_alive() and not seen:
        text = repr(e)
        if "running" in text:
            seen.append(text)
    runner.join()
    assert seen == ["<orvanta.Ensemble: running in another thread>"]
    assert repr(e) == "<orvanta.Ensemble: 100 taons present, step 40>"


@pytest.mark.parametrize("start,steps,error,message", [
    (0, 2**31, OverflowError, "steps must be between"),
    (0, 2**70, OverflowError, "steps must be between"),
    (0, 2.0, TypeError, "steps must be an integer, not float"),
    (INT32_MAX - 2, 3, OverflowError,
     "the step counter would pass 2147483647: step 2147483645 \\+ 3 steps"),
])
def test_a_run_past_the_32_bit_counter_is_refused_before_any_step(examples, start, steps, error,
                                                                  message):
    e = orvanta.load(examples / "square.ato")
    e.step = start
    before = pickle.dumps(e)
    with pytest.raises(error, match=message):
        e.run(steps)
    assert pickle.dumps(e) == before


def test_the_counter_reaches_its_end_and_no_further(examples):
    e = orvanta.load(examples / "square.ato")
    e.step = INT32_MAX - 2
    assert e.run(2) == 2 and e.step == INT32_MAX
    with pytest.raises(OverflowError, match="step must be between -2147483648 and 2147483647"):
        e.step = 2**31
    assert e.step == INT32_MAX

    # A frame callback that moves the counter to its end stops the run there.
    e.step = 0

    def to_the_end(ensemble):
        ensemble.step = INT32_MAX

    with pytest.raises(OverflowError, match="the step counter is at 2147483647 after 2 steps"):
        e.run(10, every=2, on_frame=to_the_end)
    assert e.step == INT32_MAX


def test_a_callback_that_cannot_be_called_is_refused_before_the_first_step(examples):
    e = orvanta.load(examples / "square.ato")
    with pytest.raises(TypeError, match="on_frame must be callable or None, not str"):
        e.run(5, on_frame="print")
    assert e.step == 0


@pytest.mark.parametrize("use", ["load", "save"])
def test_a_nul_byte_in_a_path_is_refused_and_nothing_is_written(examples, tmp_path, use):
    (tmp_path / "victim.txt").write_text("kept")
    e = orvanta.load(examples / "square.ato")
    for path in (tmp_path / "victim.txt\0.ato", str(tmp_path / "victim.txt\0.ato").encode()):
        with pytest.raises(ValueError, match="embedded null byte"):
            orvanta.load(path) if use == "load" else e.save(path)
    assert [p.name for p in tmp_path.iterdir()] == ["victim.txt"]
    assert (tmp_path / "victim.txt").read_text() == "kept"


def test_loading_a_folder_raises_is_a_directory_error(tmp_path):
    with pytest.raises(IsADirectoryError) as error:
        orvanta.load(tmp_path)
    assert error.value.filename == str(tmp_path)


def test_every_way_of_making_an_ensemble_gives_a_whole_one():
    empty = pickle.dumps(orvanta.Ensemble())
    made = orvanta.Ensemble.__new__(orvanta.Ensemble)
    assert repr(made) == "<orvanta.Ensemble: 0 taons present, step 0>"
    assert pickle.dumps(made) == empty
    assert pickle.dumps(made.copy()) == empty
    made.__init__()  # a second __init__ changes nothing
    assert pickle.dumps(made) == empty
    with pytest.raises(TypeError, match="takes no arguments"):
        orvanta.Ensemble(5)
    with pytest.raises(TypeError):
        class Derived(orvanta.Ensemble):
            pass
