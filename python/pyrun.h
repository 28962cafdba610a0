// A run of an ensemble from Python: the steps of the runner and the window,
// made with the GIL released, with a frame callback every few steps and
// Ctrl-C taken after the step in progress.
#pragma once

#include <pybind11/pybind11.h>

#include <cstdint>
#include <string>

#include "core/run.h"
#include "record.h"

namespace orv::python {

namespace py = pybind11;

struct RunRequest {
  int32_t steps = 0;
  RunSwitches switches;
  int threads = 0;  // 0: as many as the pairs of the taons call for
  int32_t every = 10;
  py::object onFrame;   // None, or called as onFrame(ensemble)
  RunFiles files;       // written as orvanta-run writes them
  py::object progress;  // None, or a bar: progress.done(steps made), progress.close()
};

// The boundary mode of a name of the runner's --boundary ("atomstand", "hot",
// "cold", "elcurrent1", "elcurrent2"); ValueError for any other.
BoundaryMode BoundaryNamed(const std::string& name);

// Call once at import: from then on, a process forked from this one makes its
// steps on one thread whatever a run asks for (the same bits), since the law's
// worker threads of the parent do not exist in the child and waiting for them
// would never end.
void WatchForks();

// The law's threads of a run that asks for none (rq.threads 0) from now on
// on the calling thread; 0: as many as the pairs call for. A sweep sets 1
// while an item runs, so that its workers together use each CPU once.
// Returns the one it replaces.
int SetDefaultThreads(int threads);

// The threads a run or forces() uses for `threads` (0: the default of this
// thread, see SetDefaultThreads): 1 in a forked child.
int ThreadsForRun(int threads);

// Makes up to rq.steps steps of the ensemble `self`. After every step whose
// number is a multiple of rq.every, rq.onFrame(self) is called with the GIL
// held; a false result other than None stops the run there. Returns the
// number of steps made. A floating-point error raises
// orvanta.FloatingPointError, with its cause where one can be named, and
// leaves the ensemble as of the step before. Ctrl-C, and a SIGINT that Python only notes
// (_thread.interrupt_main), stop after a step and the KeyboardInterrupt goes
// on to the caller; so does an exception of onFrame. A step counter that
// would pass 2147483647 raises OverflowError, before the first step when the
// run cannot fit. The files of rq.files are checked before step 1 (OSError,
// nothing written), recorded at the start, at the steps that are multiples
// of rq.every and at the last step, and the checkpoint written at the end,
// also when an error or Ctrl-C ended the run; a file that could not be
// written whole raises its OSError after the run, the others written.
int32_t RunEnsemble(const py::object& self, const RunRequest& rq);

}  // namespace orv::python
