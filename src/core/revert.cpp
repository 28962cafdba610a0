#include "core/revert.h"

namespace orv {

namespace {

// Copies the ensemble's fields between a state and a snapshot, either way,
// so that the two directions can never list different fields.
template <class From, class To>
void CopyEnsemble(const From& from, To& to) {
  to.TaonCount = from.TaonCount;
  to.TaonPresent = from.TaonPresent;
  to.TaonX = from.TaonX;
  to.TaonY = from.TaonY;
  to.TaonZ = from.TaonZ;
  to.TaonUX = from.TaonUX;
  to.TaonUY = from.TaonUY;
  to.TaonUZ = from.TaonUZ;
  to.NextX = from.NextX;
  to.NextY = from.NextY;
  to.NextZ = from.NextZ;
  to.NextUX = from.NextUX;
  to.NextUY = from.NextUY;
  to.NextUZ = from.NextUZ;
  to.ViewX = from.ViewX;
  to.ViewY = from.ViewY;
  to.ViewZ = from.ViewZ;
  to.RunParameters = from.RunParameters;
  to.StepCount = from.StepCount;
}

}  // namespace

EnsembleSnapshot TakeEnsembleSnapshot(const GlobalState& state) {
  EnsembleSnapshot snapshot;
  CopyEnsemble(state, snapshot);
  return snapshot;
}

void RestoreEnsembleSnapshot(GlobalState& state, const EnsembleSnapshot& snapshot) {
  CopyEnsemble(snapshot, state);
}

}  // namespace orv
