/*
 * Makes, loads and saves ensembles, with the saves and Python's reads of the state passing through
 * Access, which throws while the state is out of reach.
 */
#include "ensemble.h"

#include <stdexcept>

#include "app/open.h"
#include "io/checkpoint.h"
#include "io/record.h"

namespace orv::python {

namespace {

void CheckReachable(const Ensemble& e) {
  // Tested first because AfterForkInChild clears stepping as it sets this mark; the test below
  // alone would let a half-made step through.
  if (e.cutByFork) {
    throw std::runtime_error(
        "the ensemble's run was cut by a fork while another thread made its steps: in this "
        "process its state is not that of a step; load or make the ensemble anew");
  }
  if (e.stepping) throw std::runtime_error("the ensemble is running in another thread");
}

}  // namespace

GlobalState& Ensemble::Access() {
  CheckReachable(*this);
  return state;
}

const GlobalState& Ensemble::Access() const {
  CheckReachable(*this);
  return state;
}

Ensemble EmptyEnsemble() {
  Ensemble e;
  e.state.SpiralView = false;
  return e;
}

Ensemble LoadEnsemble(const std::string& path) {
  Ensemble e = EmptyEnsemble();
  const OpenedEnsemble opened = OpenEnsemble(e.state, path, OpenForRunner);
  // Otherwise math stays at its default, LawMath::Correct.
  if (opened.checkpoint) e.math = opened.checkpointMath;
  return e;
}

PlacedFile SaveEnsemble(Ensemble& e, const std::string& path) {
  // Access comes first, so a save during steps throws before anything is packed or written.
  GlobalState& s = e.Access();
  PackTaonRecord(s);
  return WriteTaonFile(s, path);
}

PlacedFile SaveCheckpoint(const Ensemble& e, const std::string& path) {
  return WriteCheckpointFile(e.Access(), e.math, path);
}

}  // namespace orv::python
