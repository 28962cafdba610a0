// The Python module orvanta._orvanta: ensembles of the program's core as
// objects with NumPy arrays, runs with the steps of the runner and the
// window, and the ensemble file. The package orvanta (orvanta/__init__.py)
// adds what is plain Python on top.
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <climits>
#include <string>

#include "arguments.h"
#include "arrays.h"
#include "core/energy.h"
#include "docstrings.h"
#include "ensemble.h"
#include "exceptions.h"
#include "forces.h"
#include "pyrun.h"
#include "snapshot.h"
#include "switches.h"
#include "trajectory.h"

namespace py = pybind11;
using namespace orv;
using namespace orv::python;

namespace {

SlotColumns Positions(GlobalState& s) {
  return {&s.TaonX, &s.TaonY, &s.TaonZ};
}
SlotColumns Velocities(GlobalState& s) {
  return {&s.TaonUX, &s.TaonUY, &s.TaonUZ};
}

void SetPositions(Ensemble& e, py::handle value) {
  GlobalState& s = e.Access();
  StoreSlotTable(value, "positions",
                 {Positions(s), SlotColumns{&s.NextX, &s.NextY, &s.NextZ},
                  SlotColumns{&s.ViewX, &s.ViewY, &s.ViewZ}},
                 3);
}

void SetVelocities(Ensemble& e, py::handle value) {
  GlobalState& s = e.Access();
  StoreSlotTable(value, "velocities",
                 {Velocities(s), SlotColumns{&s.NextUX, &s.NextUY, &s.NextUZ}, SlotColumns{}}, 2);
}

py::array EnergyArray(const Ensemble& e) {
  const KineticEnergy k = ComputeKineticEnergy(e.Access());
  const Extended values[4] = {k.total, k.group[1], k.group[2], k.group[3]};
  return ExtendedVector(values, 4);
}

int32_t StepsOf(py::handle value) {
  const int32_t steps = Int32Of(value, "steps", INT32_MIN, INT32_MAX);
  if (steps < 0) throw py::value_error("steps must be 0 or more");
  return steps;
}

int ThreadsOf(py::handle value) {
  if (value.is_none()) return 0;
  const int32_t threads = Int32Of(value, "threads", INT32_MIN, INT32_MAX);
  if (threads < 1) {
    throw py::value_error("threads must be at least 1, or None for as many as the taons need");
  }
  return threads;
}

// None: the ensemble's own math.
LawMath MathOf(const py::object& value, LawMath own) {
  if (value.is_none()) return own;
  if (!py::isinstance<py::str>(value)) {
    throw py::type_error("math must be 'correct', 'x87' or None, not " + TypeName(value));
  }
  const auto math = LawMathNamed(value.cast<std::string>());
  if (!math) throw py::value_error("math must be 'correct' or 'x87'");
  return *math;
}

int32_t EveryOf(py::handle value) {
  const int32_t every = Int32Of(value, "every", INT32_MIN, INT32_MAX);
  if (every < 1) throw py::value_error("every must be at least 1");
  return every;
}

// Everything is checked before the first step, so that a mistake costs
// nothing and changes nothing.
int32_t Run(const py::object& self, const py::object& steps, const std::string& boundary,
            bool blockade, bool cool, bool expPart, bool taoscope, const py::object& threads,
            const py::object& every, py::object onFrame, const py::object& trajectory,
            const py::object& log, const py::object& checkpoint, const py::object& species,
            bool forces, const py::object& progress, const py::object& math) {
  if (!py::isinstance<Ensemble>(self)) {
    throw py::type_error("run() needs an orvanta.Ensemble, not " + TypeName(self));
  }
  RunRequest rq;
  rq.steps = StepsOf(steps);
  rq.switches = RunSwitchesOf(boundary, blockade, cool, expPart, taoscope);
  Ensemble& e = self.cast<Ensemble&>();
  rq.switches.law.math = MathOf(math, e.math);
  rq.threads = ThreadsOf(threads);
  rq.every = EveryOf(every);
  if (!onFrame.is_none() && PyCallable_Check(onFrame.ptr()) == 0) {
    throw py::type_error("on_frame must be callable or None, not " + TypeName(onFrame));
  }
  rq.onFrame = std::move(onFrame);
  rq.progress = py::module_::import("orvanta._runprogress").attr("bar_of")(progress, rq.steps);
  rq.files = RunFilesOf(trajectory, log, checkpoint, species);
  rq.files.record.math = rq.switches.law.math;
  if (forces) {
    if (rq.files.record.trajectory.empty()) {
      throw py::value_error("forces=True needs a trajectory to write them into");
    }
    rq.files.record.forces = TrajectoryForces{rq.switches.law, ThreadsForRun(rq.threads)};
  }
  e.Access();  // not while it runs in another thread
  e.math = rq.switches.law.math;
  return RunEnsemble(self, rq);
}

// Works while a run goes on in another thread, when the state is out of
// reach: repr() of everything in sight is what debuggers and notebooks show.
std::string Describe(const Ensemble& e) {
  if (e.stepping) return "<orvanta.Ensemble: running in another thread>";
  const GlobalState& s = e.Access();
  int present = 0;
  for (int j = 1; j <= MaxTaons; ++j) present += s.TaonPresent[j] != 0;
  return "<orvanta.Ensemble: " + std::to_string(present) + " taons present, step " +
         std::to_string(s.StepCount) + ">";
}

Ensemble CopyOf(const Ensemble& e) {
  Ensemble c;
  c.state = e.Access();
  c.math = e.math;
  return c;
}

void SetState(Ensemble& e, const py::bytes& state) {
  Snapshotted s = FromSnapshot(state.cast<std::string>());
  e.Access() = s.state;
  e.math = s.math;
}

// Pickle and copy rebuild the ensemble through orvanta._copy, by a name any
// process that has orvanta can import. (pybind11 takes a method named
// __setstate__ for a constructor, which an ensemble made by __new__ ignores.)
py::tuple Reduce(const Ensemble& e) {
  const py::object rebuild = py::module_::import("orvanta._copy").attr("ensemble_from_state");
  return py::make_tuple(rebuild, py::make_tuple(py::bytes(Snapshot(e.Access(), e.math))));
}

// Ensemble.__new__ makes the whole ensemble, so that no way of making one
// leaves an object over memory never set; __init__ then has nothing left to
// do (pybind11 ignores an __init__ of an object already made).
py::object NewEnsemble(const py::object& type, const py::args& args, const py::kwargs& kwargs) {
  if (args.size() != 0 || kwargs.size() != 0) {
    throw py::type_error(
        "orvanta.Ensemble() takes no arguments; Ensemble.from_arrays builds one from arrays");
  }
  if (!type.is(py::type::of<Ensemble>())) {
    throw py::type_error("Ensemble.__new__(X): X is not orvanta.Ensemble");
  }
  return py::cast(EmptyEnsemble());
}

using EnsembleClass = py::class_<Ensemble>;

// The class is created under the name orvanta.Ensemble, as users import it:
// pybind11 takes the module part of the type's name (in error messages and
// in every signature) from a __module__ attribute of the scope, if it has one.
EnsembleClass MakeEnsembleClass(py::module_& m) {
  m.attr("__module__") = "orvanta";
  EnsembleClass c(m, "Ensemble", py::is_final(), doc::EnsembleClass);
  py::delattr(m, "__module__");
  return c;
}

void DefineEnsemble(py::module_& m) {
  MakeEnsembleClass(m)
      .def_static("__new__", &NewEnsemble, doc::New)
      .def(py::init(&EmptyEnsemble), doc::Init)
      .def_property(
          "positions", [](Ensemble& e) { return SlotTable(Positions(e.Access())); }, &SetPositions,
          doc::Positions)
      .def_property(
          "velocities", [](Ensemble& e) { return SlotTable(Velocities(e.Access())); },
          &SetVelocities, doc::Velocities)
      .def_property(
          "present", [](Ensemble& e) { return PresenceArray(e.Access().TaonPresent); },
          [](Ensemble& e, py::handle v) { StorePresence(v, e.Access().TaonPresent); }, doc::Present)
      .def_property(
          "parameters", [](Ensemble& e) { return ParameterArray(e.Access().RunParameters); },
          [](Ensemble& e, py::handle v) { StoreParameters(v, e.Access().RunParameters); },
          doc::Parameters)
      .def_property(
          "step", [](Ensemble& e) { return e.Access().StepCount; },
          [](Ensemble& e, py::handle v) {
            e.Access().StepCount = Int32Of(v, "step", INT32_MIN, INT32_MAX);
          },
          doc::Step)
      .def("run", &Run, py::arg("steps"), py::kw_only(), py::arg("boundary") = "atomstand",
           py::arg("blockade") = false, py::arg("cool") = false, py::arg("exp_part") = false,
           py::arg("taoscope") = false, py::arg("threads") = py::none(), py::arg("every") = 10,
           py::arg("on_frame") = py::none(), py::arg("trajectory") = py::none(),
           py::arg("log") = py::none(), py::arg("checkpoint") = py::none(),
           py::arg("species") = py::none(), py::arg("forces") = false, py::arg("progress") = false,
           py::arg("math") = py::none(), doc::Run)
      .def_property(
          "math", [](const Ensemble& e) { return std::string(LawMathName(e.math)); },
          [](Ensemble& e, const py::object& v) {
            e.Access();
            e.math = MathOf(v, e.math);
          },
          doc::Math)
      .def(
          "forces",
          [](Ensemble& e, bool expPart, bool taoscope, const py::object& threads,
             const py::object& math) {
            LawSwitches law = LawSwitchesOf(expPart, taoscope);
            law.math = MathOf(math, e.math);
            return EnsembleForces(e, law, ThreadsOf(threads));
          },
          py::kw_only(), py::arg("exp_part") = false, py::arg("taoscope") = false,
          py::arg("threads") = py::none(), py::arg("math") = py::none(), doc::Forces)
      .def("_kinetic_energy", &EnergyArray, doc::KineticEnergy)
      .def(
          "save",
          [](Ensemble& e, const py::object& path) {
            const std::string name = PathOf(path);
            WarnOfOtherNames(name, SaveEnsemble(e, name));
          },
          py::arg("path"), doc::Save)
      .def(
          "save_checkpoint",
          [](Ensemble& e, const py::object& path) {
            const std::string name = PathOf(path);
            WarnOfOtherNames(name, SaveCheckpoint(e, name));
          },
          py::arg("path"), doc::SaveCheckpoint)
      .def("copy", &CopyOf, doc::Copy)
      .def("__repr__", &Describe, doc::Repr)
      .def("__reduce__", &Reduce, doc::Reduce)
      .def("_set_state", &SetState, py::arg("state"), doc::SetState);
}

}  // namespace

PYBIND11_MODULE(_orvanta, m) {
  // The docstrings carry their own signatures (docstrings.h).
  py::options options;
  options.disable_function_signatures();
  m.doc() = doc::Module;
  m.attr("__version__") = ORVANTA_VERSION;
  RegisterErrorTranslation();
  WatchForks();
  DefineEnsemble(m);
  RegisterTrajectoryReader(m);
  m.def(
      "load", [](const py::object& path) { return LoadEnsemble(PathOf(path)); }, py::arg("path"),
      doc::Load);
  m.def("_set_default_threads", &SetDefaultThreads, py::arg("threads"), doc::SetDefaultThreads);
}
