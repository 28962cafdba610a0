// The integration step and the run loop.
//
// A step moves every taon that moves in it: the force from the current
// positions, then the new velocity and, with it, the new position, in the Next
// arrays; then it copies the Next arrays into the current and View arrays and
// applies the boundary rules of the chosen mode to the Next arrays. A step
// that meets a floating-point error changes nothing at all.
#pragma once

#include <cstdint>
#include <functional>

#include "core/boundary.h"
#include "core/global.h"
#include "core/law.h"

namespace orv {

// The switches of the window that a step reads.
struct RunSwitches {
  LawSwitches law;
  bool Blockade = false;  // 71-75 move in x only, 76-80 stand still
  bool Cool = false;      // velocities shrink by 0.95 per step
  BoundaryMode boundary = BoundaryMode::AtomStand;
};

// 0.95 while cooling, else 1.
Extended CoolFactor(const RunSwitches& sw);

// A floating-point error met in the step numbered step(); what() is the
// FloatError message.
class StepFailure : public FloatError {
 public:
  StepFailure(Kind kind, int32_t step) : FloatError(kind), step_(step) {}
  int32_t step() const { return step_; }

 private:
  int32_t step_;
};

// The step after `step`; the 32-bit count wraps as the run's counter does.
int32_t NextStepNumber(int32_t step);

class ForceEvaluator;

// One step numbered NextStepNumber(state.StepCount), using the caller's fast
// force evaluator on `threads` threads (0 = as many as the pairs of the present
// taons call for, at most one per usable CPU). On success StepCount is that
// number; on a floating-point error nothing changes and StepFailure is thrown.
// The result never depends on the thread count. A run keeps one evaluator
// for all its steps: it holds the worker threads and what it worked out about
// the present taons.
void Step(GlobalState& state, const RunSwitches& sw, ForceEvaluator& evaluator, int threads = 0);
// The same step with an evaluator of its own, for a single step.
void Step(GlobalState& state, const RunSwitches& sw, int threads = 0);

// The same step computed by the plain law, one force call at a time in the
// order of the integration: the reference that Step must match bit for bit.
void TranscribedStep(GlobalState& state, const RunSwitches& sw);

// Steps firstStep + 1, firstStep + 2, ...: before each step the switches are
// read anew through readSwitches; after each successful step afterStep(state)
// runs and may change anything (a handler that sets StepCount is overridden by
// the next step, which writes the run's own number). Returns after the first
// step at whose end RunIdle is true. When a step fails (or a callback throws)
// RunIdle becomes true and the exception goes on to the caller. The loop
// keeps one force evaluator for the whole run.
void RunLoop(GlobalState& state, int32_t firstStep,
             const std::function<RunSwitches()>& readSwitches,
             const std::function<void(GlobalState&)>& afterStep, int threads = 0);

// The same loop with the caller's evaluator, whose threads then outlive the
// run (the window keeps one for all its runs).
void RunLoop(GlobalState& state, int32_t firstStep,
             const std::function<RunSwitches()>& readSwitches,
             const std::function<void(GlobalState&)>& afterStep, ForceEvaluator& evaluator,
             int threads = 0);

}  // namespace orv
