#include "core/run.h"

#include <array>
#include <cstring>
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
// (the fast form moves each as soon as its force is known: the same numbers,
// since a slot's move and copy touch only that slot's entries).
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
void Move(SlotArray<Extended>& pos, SlotArray<Extended>& vel, int i, Extended force, Extended cool,
          Extended dt) {
  vel[i] = cool * vel[i] + force * dt;
  pos[i] = pos[i] + vel[i] * dt;
}

void MoveX(GlobalState& s, int i, Extended f, const RunSwitches& sw) {
  Move(s.NextX, s.NextUX, i, f, CoolFactor(sw), s.RunParameters.dt);
}
void MoveY(GlobalState& s, int i, Extended f, const RunSwitches& sw) {
  Move(s.NextY, s.NextUY, i, f, CoolFactor(sw), s.RunParameters.dt);
}
void MoveZ(GlobalState& s, int i, Extended f, const RunSwitches& sw) {
  Move(s.NextZ, s.NextUZ, i, f, CoolFactor(sw), s.RunParameters.dt);
}

// Entry i of `from` into `to` as its sixteen bytes, in two SSE moves: an x87
// load and store of each of the nine copies of a slot took more than its move.
void CopyEntry(SlotArray<Extended>& to, const SlotArray<Extended>& from, int i) {
  std::memcpy(&to[i], &from[i], sizeof(Extended));
}

void CopyBackSlot(GlobalState& s, int i, bool xOnly) {
  CopyEntry(s.TaonX, s.NextX, i);
  CopyEntry(s.TaonUX, s.NextUX, i);
  CopyEntry(s.ViewX, s.NextX, i);
  if (xOnly) return;
  CopyEntry(s.TaonY, s.NextY, i);
  CopyEntry(s.TaonUY, s.NextUY, i);
  CopyEntry(s.TaonZ, s.NextZ, i);
  CopyEntry(s.TaonUZ, s.NextUZ, i);
  CopyEntry(s.ViewY, s.NextY, i);
  CopyEntry(s.ViewZ, s.NextZ, i);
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
// moved at once, on the law thread that summed its force, and copied back
// once the evaluation is over. Slots move and copy independently (each reads
// and writes only its own entries), so this gives the numbers of moving
// every slot, then copying every one.
struct PhaseMoves {
  GlobalState& w;
  Extended cool, dt;
  bool xOnly;
};

void MoveSlot(void* context, int i, Extended fx, Extended fy, Extended fz) {
  const PhaseMoves& m = *static_cast<const PhaseMoves*>(context);
  // Locals, kept in registers: the stores of a move might change m for all
  // the compiler knows, and it loaded both again for every axis.
  GlobalState& w = m.w;
  const Extended cool = m.cool, dt = m.dt;
  Move(w.NextX, w.NextUX, i, fx, cool, dt);
  if (m.xOnly) return;
  Move(w.NextY, w.NextUY, i, fy, cool, dt);
  Move(w.NextZ, w.NextUZ, i, fz, cool, dt);
}

// False when an error flag was raised; w is then half-done.
bool FastPhase(GlobalState& w, const Phase& phase, const RunSwitches& sw, ForceEvaluator& evaluator,
               int threads) {
  ForceRequest request = RequestFor(w, sw.law);
  for (int i : phase.slots) request.target[i] = true;
  request.xOnly = phase.xOnly;
  PhaseMoves moves{w, CoolFactor(sw), w.RunParameters.dt, phase.xOnly};
  request.afterSum = {&MoveSlot, &moves};
  if (!evaluator.Evaluate(request, threads)) return false;
  CopyBack(w, phase);
  return true;
}

// ---- one step in place, undone when it fails --------------------------------

// The ensemble arrays (all that a step writes) as a step found them, so that
// a step that fails can put them back and change nothing: one copy of them a
// step, where a working copy of the whole state took two and a state to
// clear.
class EnsembleBackup {
 public:
  explicit EnsembleBackup(const GlobalState& s) {
    for (int a = 0; a < EnsembleArrayCount; ++a) saved_[a] = s.*EnsembleArrays[a];
  }
  void Restore(GlobalState& s) const {
    for (int a = 0; a < EnsembleArrayCount; ++a) s.*EnsembleArrays[a] = saved_[a];
  }

 private:
  std::array<SlotArray<Extended>, EnsembleArrayCount> saved_;
};

// The boundary rules, their flags checked like the law's: a rule that
// compared a NaN fails the step.
void ApplyRules(GlobalState& s, const RunSwitches& sw, int32_t number) {
  ClearFloatFlags();
  ApplyBoundaryRules(s, sw.boundary, LawSlotCount(s));
  FloatError::Kind kind;
  if (RaisedFloatError(kind)) throw StepFailure(kind, number);
}

// The step `moves` on state, then the boundary rules; when anything throws,
// the ensemble arrays as they were and the exception goes on. moves gets the
// backup, to start again from it.
template <class Moves>
void UndoableStep(GlobalState& state, const RunSwitches& sw, int32_t number, Moves moves) {
  const EnsembleBackup before(state);
  try {
    moves(before);
    ApplyRules(state, sw, number);
  } catch (...) {
    before.Restore(state);
    throw;
  }
  state.StepCount = number;
}

// The fast form; when it raised any error flag the plain form redoes the step
// from the start, which reports the first error in the serial order (or, if
// the flag came from work the plain form never does, gives the result).
void NumberedStep(GlobalState& state, const RunSwitches& sw, int32_t number,
                  ForceEvaluator& evaluator, int threads) {
  const std::vector<Phase> phases = PhasesOf(state, sw);
  UndoableStep(state, sw, number, [&](const EnsembleBackup& before) {
    for (const Phase& phase : phases) {
      if (FastPhase(state, phase, sw, evaluator, threads)) continue;
      before.Restore(state);
      TranscribedPhases(state, phases, sw, number);
      return;
    }
  });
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
  const std::vector<Phase> phases = PhasesOf(state, sw);
  UndoableStep(state, sw, number,
               [&](const EnsembleBackup&) { TranscribedPhases(state, phases, sw, number); });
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
