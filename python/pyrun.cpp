#include "pyrun.h"

#include <pthread.h>

#include <chrono>
#include <climits>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/boundary.h"
#include "core/lawfast.h"
#include "core/mathkernels.h"
#include "core/printable.h"
#include "core/workerpool.h"
#include "ensemble.h"
#include "exceptions.h"
#include "interrupt.h"

namespace orv::python {

namespace {

bool forkedChild = false;
// Per thread: a sweep sets it on the thread that runs an item, which in an
// executor of threads is not the only one of the process.
thread_local int defaultThreads = 0;

// How often a run on the main thread takes the GIL back to let Python act on
// the signals it has noted without a real signal (_thread.interrupt_main, a
// handler's own flag): a short wait, and rare enough to cost nothing.
constexpr std::chrono::milliseconds SignalCheckInterval{50};

// The ensembles whose runs are going, changed with the GIL held only.
std::vector<Ensemble*> runningEnsembles;

extern "C" void AfterForkInChild() {
  forkedChild = true;
  // The threads of those runs are not in this child: none will end them.
  for (Ensemble* e : runningEnsembles) {
    if (e->stepping) e->cutByFork = true;
    e->stepping = false;
    e->running = false;
  }
  runningEnsembles.clear();
}

// Marks the ensemble as running for the whole run, so that a frame callback
// cannot start a second run of it.
class RunningMark {
 public:
  explicit RunningMark(Ensemble& e) : e_(e) {
    if (e_.running) throw std::runtime_error("the ensemble is already running");
    e_.running = true;
    runningEnsembles.push_back(&e_);
  }
  ~RunningMark() {
    e_.running = false;
    std::erase(runningEnsembles, &e_);
  }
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

int ThreadsOf(const RunRequest& rq) {
  return ThreadsForRun(rq.threads);
}

bool OnMainThread() {
  const py::module_ threading = py::module_::import("threading");
  return threading.attr("current_thread")().is(threading.attr("main_thread")());
}

// Steps without the GIL until the run is done, a frame is due, Ctrl-C came,
// the counter is at its end or (on the main thread) it is time to look at
// Python's signals. A StepFailure leaves with the GIL taken back.
void StepsWithoutGil(Ensemble& e, const RunRequest& rq, const InterruptWatch& watch,
                     bool checkSignals, ForceEvaluator& evaluator, RunRecorder& recorder,
                     int32_t& done) {
  using Clock = std::chrono::steady_clock;
  const SteppingMark mark(e);
  const py::gil_scoped_release release;
  const bool frames = !rq.onFrame.is_none();
  const int threads = ThreadsOf(rq);
  const Clock::time_point checkAt = Clock::now() + SignalCheckInterval;
  while (done < rq.steps && !watch.Requested() && e.state.StepCount != INT32_MAX) {
    Step(e.state, rq.switches, evaluator, threads);
    ++done;
    if (FrameDue(e.state.StepCount, rq.every)) recorder.Write(e.state);
    if (frames && FrameDue(e.state.StepCount, rq.every)) break;
    if ((checkSignals || !rq.progress.is_none()) && Clock::now() >= checkAt) break;
  }
}

[[noreturn]] void RaiseOverflow(const std::string& message) {
  PyErr_SetString(PyExc_OverflowError, message.c_str());
  throw py::error_already_set();
}

// The counter is 32 bits: a run that would pass its end is refused whole.
void CheckCounterRoom(int32_t step, int32_t steps) {
  if (static_cast<int64_t>(step) + steps <= INT32_MAX) return;
  RaiseOverflow("the step counter would pass 2147483647: step " + std::to_string(step) + " + " +
                std::to_string(steps) + " steps");
}

// A false answer stops the run: False, numpy.False_, 0, an empty list. None
// (a callback without a return) goes on.
bool AnswerStops(const py::object& answer) {
  if (answer.is_none()) return false;
  const int truth = PyObject_IsTrue(answer.ptr());
  if (truth < 0) throw py::error_already_set();
  return truth == 0;
}

}  // namespace

BoundaryMode BoundaryNamed(const std::string& name) {
  if (const auto mode = BoundaryModeNamed(name)) return *mode;
  // The name as typed may hold anything, a NUL or an escape sequence too.
  throw py::value_error("boundary '" + PrintableText(name, true) + "' is not one of " +
                        BoundaryModeNames);
}

int ThreadsForRun(int threads) {
  if (forkedChild) return 1;
  return threads != 0 ? threads : defaultThreads;
}

int SetDefaultThreads(int threads) {
  if (threads < 0) throw py::value_error("threads must be 0 or more");
  const int previous = defaultThreads;
  defaultThreads = threads;
  return previous;
}

void WatchForks() {
  // What a step makes on its first use is made now, before any thread can
  // make a step: a fork while another thread was in the middle of such a
  // first use left the child waiting for it forever (seen once in 20 runs
  // of the fork test, in the law threads' pool).
  { const PoolLease lease; }
  static_cast<void>(RoutinesFor(LawMath::Correct));
  static_cast<void>(RoutinesFor(LawMath::X87));
  pthread_atfork(nullptr, nullptr, AfterForkInChild);
}

namespace {

// The steps of a run, with its frames recorded and its callbacks called.
int32_t RunSteps(const py::object& self, const RunRequest& rq, RunRecorder& recorder) {
  Ensemble& e = self.cast<Ensemble&>();
  InterruptWatch watch;
  const bool checkSignals = OnMainThread();
  // Kept from run to run; the law threads are the process's and outlive both.
  ForceEvaluator& evaluator = e.evaluator.Get();
  evaluator.StartThreads(ThreadsOf(rq));
  int32_t done = 0;
  const bool frames = !rq.onFrame.is_none();
  while (done < rq.steps) {
    const int32_t before = done;
    try {
      StepsWithoutGil(e, rq, watch, checkSignals, evaluator, recorder, done);
    } catch (const StepFailure& f) {
      RaiseLawFailure(f, py::int_(f.step()), rq.switches, e.state);
    }
    // Python's handlers act now on what they have seen; one that does not
    // raise lets the run go on.
    watch.Consume();
    if (PyErr_CheckSignals() != 0) throw py::error_already_set();
    if (!rq.progress.is_none()) rq.progress.attr("done")(done);
    if (frames && done > before && FrameDue(e.state.StepCount, rq.every)) {
      if (AnswerStops(rq.onFrame(self))) break;
      continue;
    }
    // Only a frame callback can have set the counter to its end.
    if (done < rq.steps && e.state.StepCount == INT32_MAX) {
      RaiseOverflow("the step counter is at 2147483647 after " + std::to_string(done) +
                    " steps; set step lower to go on");
    }
  }
  return done;
}

// The last frames and the checkpoint, as of the last step made. Returns the
// files that failed: the trajectory's or the log's, then the checkpoint's.
std::vector<InOutError> FinishFiles(const Ensemble& e, const RunFiles& files,
                                    RunRecorder& recorder) {
  recorder.Finish(e.state);
  std::vector<InOutError> failures = recorder.failures();
  if (!files.checkpoint.empty()) {
    try {
      SaveCheckpoint(e, files.checkpoint);
    } catch (const InOutError& error) {
      failures.push_back(error);
    }
  }
  return failures;
}

// Each failure but the one raised becomes a RuntimeWarning, so that none goes
// unsaid: the checkpoint's is raised before a trajectory's or a log's, as the
// one that loses the state.
void WarnOfFailures(const std::vector<InOutError>& failures, std::size_t raised) {
  for (std::size_t i = 0; i < failures.size(); ++i) {
    if (i == raised) continue;
    const std::string text = failures[i].path() + ": " + failures[i].what();
    if (PyErr_WarnEx(PyExc_RuntimeWarning, text.c_str(), 1) != 0) {
      throw py::error_already_set();
    }
  }
}

// The bar's last line; a bar that fails to draw then costs the run nothing.
void CloseProgress(const py::object& progress) {
  if (progress.is_none()) return;
  try {
    progress.attr("close")();
  } catch (const py::error_already_set&) {
  }
}

}  // namespace

int32_t RunEnsemble(const py::object& self, const RunRequest& rq) {
  if (rq.steps < 0) throw py::value_error("steps must be 0 or more");
  if (rq.every < 1) throw py::value_error("every must be at least 1");
  Ensemble& e = self.cast<Ensemble&>();
  const RunningMark running(e);
  CheckCounterRoom(e.Access().StepCount, rq.steps);
  CheckRunFiles(rq.files);
  // Its messages are the runner's; here the first failure is raised instead.
  RunRecorder recorder([](const std::string&) {});
  recorder.Open(rq.files.record, e.state);
  for (const auto& [path, placed] : recorder.Placed()) WarnOfOtherNames(path, placed);
  int32_t done = 0;
  try {
    done = RunSteps(self, rq, recorder);
  } catch (...) {
    // The error of the run goes on; the files still hold its last step.
    CloseProgress(rq.progress);
    WarnOfFailures(FinishFiles(e, rq.files, recorder), SIZE_MAX);
    throw;
  }
  CloseProgress(rq.progress);
  const std::vector<InOutError> failures = FinishFiles(e, rq.files, recorder);
  if (failures.empty()) return done;
  WarnOfFailures(failures, failures.size() - 1);
  throw failures.back();
}

}  // namespace orv::python
