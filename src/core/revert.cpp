#include "core/revert.h"

namespace orv {

namespace {

// Calls copy(field of the state, field of the snapshot) for every field the
// snapshot holds, so that taking and restoring can never list different
// fields.
template <class State, class Snapshot, class Copy>
void EachField(State& state, Snapshot& snapshot, Copy copy) {
  copy(state.TaonCount, snapshot.TaonCount);
  copy(state.TaonPresent, snapshot.TaonPresent);
  for (int k = 0; k < EnsembleArrayCount; ++k) copy(state.*EnsembleArrays[k], snapshot.arrays[k]);
  copy(state.RunParameters, snapshot.RunParameters);
  copy(state.StepCount, snapshot.StepCount);
}

}  // namespace

EnsembleSnapshot TakeEnsembleSnapshot(const GlobalState& state) {
  EnsembleSnapshot snapshot;
  EachField(state, snapshot, [](const auto& from, auto& to) { to = from; });
  return snapshot;
}

void RestoreEnsembleSnapshot(GlobalState& state, const EnsembleSnapshot& snapshot) {
  EachField(state, snapshot, [](auto& to, const auto& from) { to = from; });
}

}  // namespace orv
