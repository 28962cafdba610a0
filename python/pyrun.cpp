#include "pyrun.h"

#include <pthread.h>

#include <stdexcept>

#include "core/boundary.h"
#include "core/lawfast.h"
#include "ensemble.h"
#include "interrupt.h"

namespace orv::python {

namespace {

bool forkedChild = false;

extern "C" void AfterForkInChild() {
  forkedChild = true;
}

// Marks the ensemble as running for the whole run, so that a frame callback
// cannot start a second run of it.
class RunningMark {
 public:
  explicit RunningMark(Ensemble& e) : e_(e) {
    if (e_.running) throw std::runtime_error("the ensemble is already running");
    e_.running = true;
  }
  ~RunningMark() { e_.running = false; }
  RunningMark(const RunningMark&) = delete;
  RunningMark& operator=(const RunningMark&) = delete;

 private:
  Ensemble& e_;
};

// Marks the state as out of Python's reach while steps are made; constructed
// and destroyed with the GIL held, around the release of the GIL.
class SteppingMark {
 public:
  explicit SteppingMark(Ensemble& e) : e_(e) { e_.stepping = true; }
  ~SteppingMark() { e_.stepping = false; }
  SteppingMark(const SteppingMark&) = delete;
  SteppingMark& operator=(const SteppingMark&) = delete;

 private:
  Ensemble& e_;
};

bool FrameDue(int32_t step, int32_t every) {
  return step % every == 0;
}

// Steps without the GIL until the run is done, a frame is due or Ctrl-C came.
// A StepFailure leaves with the GIL taken back.
void StepsWithoutGil(Ensemble& e, const RunRequest& rq, const InterruptWatch& watch,
                     ForceEvaluator& evaluator, int32_t& done) {
  const SteppingMark mark(e);
  const py::gil_scoped_release release;
  const bool frames = !rq.onFrame.is_none();
  while (done < rq.steps && !watch.Requested()) {
    Step(e.state, rq.switches, evaluator, forkedChild ? 1 : rq.threads);
    ++done;
    if (frames && FrameDue(e.state.StepCount, rq.every)) break;
  }
}

}  // namespace

BoundaryMode BoundaryNamed(const std::string& name) {
  if (const auto mode = BoundaryModeNamed(name)) return *mode;
  throw py::value_error("boundary '" + name + "' is not one of " + BoundaryModeNames);
}

void WatchForks() {
  pthread_atfork(nullptr, nullptr, AfterForkInChild);
}

int32_t RunEnsemble(py::object self, const RunRequest& rq) {
  if (rq.steps < 0) throw py::value_error("steps must be 0 or more");
  if (rq.every < 1) throw py::value_error("every must be at least 1");
  Ensemble& e = self.cast<Ensemble&>();
  const RunningMark running(e);
  InterruptWatch watch;
  // Kept from run to run; the law threads are the process's and outlive both.
  ForceEvaluator& evaluator = e.evaluator.Get();
  if (!forkedChild) evaluator.StartThreads(rq.threads);
  int32_t done = 0;
  while (done < rq.steps) {
    StepsWithoutGil(e, rq, watch, evaluator, done);
    if (watch.Requested()) {
      // Python's handler has seen the signal too: let it act now. A handler
      // that does not raise lets the run go on.
      watch.Consume();
      if (PyErr_CheckSignals() != 0) throw py::error_already_set();
      continue;
    }
    if (!rq.onFrame.is_none() && FrameDue(e.state.StepCount, rq.every)) {
      const py::object answer = rq.onFrame(self);
      if (answer.is(py::bool_(false))) break;
    }
  }
  return done;
}

}  // namespace orv::python
