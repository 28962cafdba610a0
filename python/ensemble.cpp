#include "ensemble.h"

#include <stdexcept>

#include "app/open.h"
#include "io/checkpoint.h"
#include "io/record.h"

namespace orv::python {

GlobalState& Ensemble::Access() {
  if (stepping) throw std::runtime_error("the ensemble is running in another thread");
  return state;
}

const GlobalState& Ensemble::Access() const {
  if (stepping) throw std::runtime_error("the ensemble is running in another thread");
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
  if (opened.checkpoint) e.math = opened.checkpointMath;
  return e;
}

PlacedFile SaveEnsemble(Ensemble& e, const std::string& path) {
  GlobalState& s = e.Access();
  PackTaonRecord(s);
  return WriteTaonFile(s, path);
}

PlacedFile SaveCheckpoint(const Ensemble& e, const std::string& path) {
  return WriteCheckpointFile(e.Access(), e.math, path);
}

}  // namespace orv::python
