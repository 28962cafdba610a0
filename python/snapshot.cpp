#include "snapshot.h"

#include <pybind11/pybind11.h>

#include "io/checkpoint.h"

namespace orv::python {

std::string Snapshot(const GlobalState& state, LawMath math) {
  return CheckpointBytes(state, math);
}

Snapshotted FromSnapshot(const std::string& bytes) {
  try {
    CheckCheckpoint(bytes, "");
  } catch (const InOutError&) {
    throw pybind11::value_error("not an ensemble snapshot");
  }
  Snapshotted s;
  s.state.SpiralView = false;
  LoadCheckpoint(s.state, bytes);
  s.math = CheckpointMath(bytes);
  return s;
}

}  // namespace orv::python
