#include "core/run.h"

#include <vector>

#include "core/boundary.h"
#include "core/lawfast.h"

namespace orv {

Extended CoolFactor(const RunSwitches& sw) {
  return sw.Cool ? 0.95L : 1;
}

int32_t NextStepNumber(int32_t step) {
  return static_cast<int32_t>(static_cast<uint32_t>(step) + 1u);
}

namespace {

// One part of the integration: the slots it moves, in order, and whether
// they move in x only. Every slot of a phase is moved, then every one copied
// (the fast form moves and copies each as soon as its force is known: the same
// numbers, since a slot's move and copy touch only that slot's entries).
struct Phase {
  std::vector<int> slots;
  bool xOnly = false;
};

void AddSlots(Phase& phase, const GlobalState& s, int first, int last, bool presentOnly) {
  for (int i = first; i <= last; ++i) {
    if (!presentOnly || s.TaonPresent[i] != 0) phase.slots.push_back(i);
  }
}

// Without blockade every slot, present or not, moves in full. With it the
// present slots of 1..N-30 and N-19..N move in full and are copied back, and
// only then the present slots of N-29..N-25 move in x, so that their forces
// see the copied-back positions; N-24..N-20 stand still.
std::vector<Phase> PhasesOf(const GlobalState& s, const RunSwitches& sw) {
  const int n = LawSlotCount(s);
  std::vector<Phase> phases(sw.Blockade ? 2 : 1);
  if (!sw.Blockade) {
    AddSlots(phases[0], s, 1, n, false);
    return phases;
  }
  AddSlots(phases[0], s, 1, n - 30, true);
  AddSlots(phases[0], s, n - 19, n, true);
  AddSlots(phases[1], s, n - 29, n - 25, true);
  phases[1].xOnly = true;
  return phases;
}

// Velocity first, then the position with the new velocity.
void Move(SlotArray<Extended>& pos, SlotArray<Extended>& vel, int i, Extended force,
          const RunSwitches& sw, Extended dt) {
  vel[i] = CoolFactor(sw) * vel[i] + force * dt;
  pos[i] = pos[i] + vel[i] * dt;
}

void MoveX(GlobalState& s, int i, Extended f, const RunSwitches& sw) {
  Move(s.NextX, s.NextUX, i, f, sw, s.RunParameters.dt);
}
void MoveY(GlobalState& s, int i, Extended f, const RunSwitches& sw) {
  Move(s.NextY, s.NextUY, i, f, sw, s.RunParameters.dt);
}
void MoveZ(GlobalState& s, int i, Extended f, const RunSwitches& sw) {
  Move(s.NextZ, s.NextUZ, i, f, sw, s.RunParameters.dt);
}

void CopyBackSlot(GlobalState& s, int i, bool xOnly) {
  s.TaonX[i] = s.NextX[i];
  s.TaonUX[i] = s.NextUX[i];
  if (!xOnly) {
    s.TaonY[i] = s.NextY[i];
    s.TaonUY[i] = s.NextUY[i];
    s.TaonZ[i] = s.NextZ[i];
    s.TaonUZ[i] = s.NextUZ[i];
  }
  s.ViewX[i] = s.NextX[i];
  if (!xOnly) {
    s.ViewY[i] = s.NextY[i];
    s.ViewZ[i] = s.NextZ[i];
  }
}

void CopyBack(GlobalState& s, const Phase& phase) {
  for (int i : phase.slots) CopyBackSlot(s, i, phase.xOnly);
}

// ---- the plain form: one force call at a time, each checked -----------------

template <class F>
void Checked(F arithmetic) {
  ClearFloatFlags();
  arithmetic();
  CheckFloatFlags();
}

void TranscribedPhase(GlobalState& w, const Phase& phase, const RunSwitches& sw) {
  for (int i : phase.slots) {
    const Extended fx = ForceX(w, i, sw.law);
    Checked([&] { MoveX(w, i, fx, sw); });
    if (phase.xOnly) continue;
    const Extended fy = ForceY(w, i, sw.law);
    Checked([&] { MoveY(w, i, fy, sw); });
    const Extended fz = ForceZ(w, i, sw.law);
    Checked([&] { MoveZ(w, i, fz, sw); });
  }
  CopyBack(w, phase);
}

void TranscribedPhases(GlobalState& w, const std::vector<Phase>& phases, const RunSwitches& sw,
                       int32_t number) {
  try {
    for (const Phase& phase : phases) TranscribedPhase(w, phase, sw);
  } catch (const FloatError& e) {
    throw StepFailure(e.kind(), number);
  }
}

// ---- the fast form: all forces of a phase at once ---------------------------

// What a fast phase does with the force of each of its slots: the slot is
// moved and copied back at once, on the law thread that summed its force.
// Slots move and copy independently (each reads and writes only its own
// entries), so this gives the numbers of moving every slot, then copying
// every one.
struct PhaseMoves {
  GlobalState& w;
  const RunSwitches& sw;
  bool xOnly;
};

void MoveAndCopyBack(void* context, int i, Extended fx, Extended fy, Extended fz) {
  const PhaseMoves& m = *static_cast<const PhaseMoves*>(context);
  MoveX(m.w, i, fx, m.sw);
  if (!m.xOnly) {
    MoveY(m.w, i, fy, m.sw);
    MoveZ(m.w, i, fz, m.sw);
  }
  CopyBackSlot(m.w, i, m.xOnly);
}

// False when an error flag was raised; w is then half-done and must be dropped.
bool FastPhase(GlobalState& w, const Phase& phase, const RunSwitches& sw, ForceEvaluator& evaluator,
               int threads) {
  ForceRequest request = RequestFor(w, sw.law);
  for (int i : phase.slots) request.target[i] = true;
  request.xOnly = phase.xOnly;
  PhaseMoves moves{w, sw, phase.xOnly};
  request.afterSum = {&MoveAndCopyBack, &moves};
  return evaluator.Evaluate(request, threads);
}

// ---- one step on a working copy, committed only when it succeeded -----------

// The arrays a step writes: every ensemble array.
void CopyMotion(GlobalState& to, const GlobalState& from) {
  for (EnsembleArray array : EnsembleArrays) to.*array = from.*array;
}

// A state holding what a step reads and writes.
GlobalState WorkCopy(const GlobalState& s) {
  GlobalState w;
  w.TaonCount = s.TaonCount;
  w.TaonPresent = s.TaonPresent;
  w.RunParameters = s.RunParameters;
  CopyMotion(w, s);
  return w;
}

// The boundary rules on the working copy, their flags checked like the law's:
// a rule that compared a NaN fails the step, which then changes nothing.
void Finish(GlobalState& s, GlobalState& w, const RunSwitches& sw, int32_t number) {
  ClearFloatFlags();
  ApplyBoundaryRules(w, sw.boundary, LawSlotCount(w));
  FloatError::Kind kind;
  if (RaisedFloatError(kind)) throw StepFailure(kind, number);
  CopyMotion(s, w);
  s.StepCount = number;
}

// The fast form; when it raised any error flag the plain form redoes the step
// from the start, which reports the first error in the serial order (or, if
// the flag came from work the plain form never does, gives the result).
void NumberedStep(GlobalState& state, const RunSwitches& sw, int32_t number,
                  ForceEvaluator& evaluator, int threads) {
  const std::vector<Phase> phases = PhasesOf(state, sw);
  GlobalState w = WorkCopy(state);
  for (const Phase& phase : phases) {
    if (FastPhase(w, phase, sw, evaluator, threads)) continue;
    w = WorkCopy(state);
    TranscribedPhases(w, phases, sw, number);
    break;
  }
  Finish(state, w, sw, number);
}

}  // namespace

void Step(GlobalState& state, const RunSwitches& sw, ForceEvaluator& evaluator, int threads) {
  NumberedStep(state, sw, NextStepNumber(state.StepCount), evaluator, threads);
}

void Step(GlobalState& state, const RunSwitches& sw, int threads) {
  ForceEvaluator evaluator;
  Step(state, sw, evaluator, threads);
}

void TranscribedStep(GlobalState& state, const RunSwitches& sw) {
  const int32_t number = NextStepNumber(state.StepCount);
  GlobalState w = WorkCopy(state);
  TranscribedPhases(w, PhasesOf(state, sw), sw, number);
  Finish(state, w, sw, number);
}

void RunLoop(GlobalState& state, int32_t firstStep,
             const std::function<RunSwitches()>& readSwitches,
             const std::function<void(GlobalState&)>& afterStep, int threads) {
  ForceEvaluator evaluator;
  RunLoop(state, firstStep, readSwitches, afterStep, evaluator, threads);
}

void RunLoop(GlobalState& state, int32_t firstStep,
             const std::function<RunSwitches()>& readSwitches,
             const std::function<void(GlobalState&)>& afterStep, ForceEvaluator& evaluator,
             int threads) {
  int32_t step = firstStep;
  evaluator.StartThreads(threads);
  try {
    for (;;) {
      const RunSwitches sw = readSwitches();
      step = NextStepNumber(step);
      NumberedStep(state, sw, step, evaluator, threads);
      afterStep(state);
      if (state.RunIdle) return;
    }
  } catch (...) {
    state.RunIdle = true;
    throw;
  }
}

}  // namespace orv
