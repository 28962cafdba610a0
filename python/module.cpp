// The Python module orvanta._orvanta: ensembles of the program's core as
// objects with NumPy arrays, runs with the steps of the runner and the
// window, and the ensemble file. The package orvanta (orvanta/__init__.py)
// adds what is plain Python on top.
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <optional>
#include <string>

#include "arrays.h"
#include "core/energy.h"
#include "ensemble.h"
#include "exceptions.h"
#include "pyrun.h"
#include "snapshot.h"
#include "trajectory.h"

namespace py = pybind11;
using namespace orv;
using namespace orv::python;

namespace {

// A path as os.fspath gives it: str or bytes, or an os.PathLike.
std::string PathOf(const py::object& path) {
  return py::module_::import("os").attr("fsencode")(path).cast<std::string>();
}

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

int32_t Run(py::object self, int32_t steps, const std::string& boundary, bool blockade, bool cool,
            bool expPart, bool taoscope, std::optional<int> threads, int32_t every,
            py::object onFrame) {
  if (threads && *threads < 1) {
    throw py::value_error("threads must be at least 1, or None for as many as the taons need");
  }
  RunRequest rq;
  rq.steps = steps;
  rq.switches.boundary = BoundaryNamed(boundary);
  rq.switches.Blockade = blockade;
  rq.switches.Cool = cool;
  rq.switches.law.ExpPartOn = expPart;
  rq.switches.law.TaoscopeOn = taoscope;
  rq.threads = threads.value_or(0);
  rq.every = every;
  rq.onFrame = std::move(onFrame);
  return RunEnsemble(std::move(self), rq);
}

std::string Describe(const Ensemble& e) {
  const GlobalState& s = e.Access();
  int present = 0;
  for (int j = 1; j <= MaxTaons; ++j) present += s.TaonPresent[j] != 0;
  return "<orvanta.Ensemble: " + std::to_string(present) + " taons present, step " +
         std::to_string(s.StepCount) + ">";
}

}  // namespace

PYBIND11_MODULE(_orvanta, m) {
  m.doc() = "Ensembles of Orvanta's core with exact numpy.longdouble arrays.";
  RegisterErrorTranslation();
  WatchForks();
  RegisterTrajectoryReader(m);

  py::class_<Ensemble>(m, "Ensemble", "An ensemble of 100 taon slots and its 19 run parameters.")
      .def(py::init(&EmptyEnsemble), "A new ensemble: every number zero, no taon present, step 0.")
      .def_property(
          "positions", [](Ensemble& e) { return SlotTable(Positions(e.Access())); }, &SetPositions,
          "(100, 3) numpy.longdouble, row j-1 is slot j (read-only copy). Assigning stores the "
          "exact values into the current positions and their Next and View copies.")
      .def_property(
          "velocities", [](Ensemble& e) { return SlotTable(Velocities(e.Access())); },
          &SetVelocities,
          "(100, 3) numpy.longdouble of u(x), u(y), u(z) (read-only copy). Assigning stores the "
          "exact values into the current velocities and their Next copies.")
      .def_property(
          "present", [](Ensemble& e) { return PresenceArray(e.Access().TaonPresent); },
          [](Ensemble& e, py::handle v) { StorePresence(v, e.Access().TaonPresent); },
          "(100,) bool: which slots hold a taon.")
      .def_property(
          "parameters", [](Ensemble& e) { return ParameterArray(e.Access().RunParameters); },
          [](Ensemble& e, py::handle v) { StoreParameters(v, e.Access().RunParameters); },
          "(19,) numpy.longdouble: dt, A1, B1, C1, D1, F1, G1, A2 .. G2, A3 .. G3.")
      .def_property(
          "step", [](Ensemble& e) { return e.Access().StepCount; },
          [](Ensemble& e, int32_t step) { e.Access().StepCount = step; },
          "The step counter: the number of the last step made.")
      .def("run", &Run, py::arg("steps"), py::kw_only(), py::arg("boundary") = "atomstand",
           py::arg("blockade") = false, py::arg("cool") = false, py::arg("exp_part") = false,
           py::arg("taoscope") = false, py::arg("threads") = py::none(), py::arg("every") = 10,
           py::arg("on_frame") = py::none(),
           "Makes `steps` steps, bit for bit those of orvanta-run and the window, with the GIL "
           "released. on_frame(ensemble) is called after every step whose number is a multiple "
           "of `every`; returning False stops the run. Returns the number of steps made.")
      .def("_kinetic_energy", &EnergyArray)
      .def(
          "save", [](Ensemble& e, const py::object& path) { SaveEnsemble(e, PathOf(path)); },
          py::arg("path"),
          "Writes the ensemble file atomically, with the gap bytes of the file loaded.")
      .def(
          "save_checkpoint",
          [](Ensemble& e, const py::object& path) { SaveCheckpoint(e, PathOf(path)); },
          py::arg("path"),
          "Writes the ensemble as a checkpoint, atomically: the ensemble file's record followed "
          "by the Next and View arrays and the step counter, so that load(path).run(n) goes on "
          "exactly as this ensemble's run(n) would. Every reader of ensemble files opens it as "
          "its record.")
      .def("copy",
           [](const Ensemble& e) {
             Ensemble c;
             c.state = e.Access();
             return c;
           })
      .def("__repr__", &Describe)
      .def(py::pickle([](const Ensemble& e) { return py::bytes(Snapshot(e.Access())); },
                      [](const py::bytes& b) {
                        Ensemble e;
                        e.state = FromSnapshot(b.cast<std::string>());
                        return e;
                      }));

  m.def(
      "load", [](const py::object& path) { return LoadEnsemble(PathOf(path)); }, py::arg("path"),
      "The ensemble of an ensemble file (.ato), byte for byte; of a checkpoint (see "
      "Ensemble.save_checkpoint) with its Next and View arrays and its step counter too.");
}
