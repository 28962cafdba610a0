#include "snapshot.h"

#include <pybind11/pybind11.h>

#include "io/checkpoint.h"

namespace orv::python {

std::string Snapshot(const GlobalState& state) {
  return CheckpointBytes(state);
}

GlobalState FromSnapshot(const std::string& bytes) {
  try {
    CheckCheckpoint(bytes, "");
  } catch (const InOutError&) {
    throw pybind11::value_error("not an ensemble snapshot");
  }
  GlobalState s;
  s.SpiralView = false;
  LoadCheckpoint(s, bytes);
  return s;
}

}  // namespace orv::python
