// The whole dynamic state of an ensemble as bytes, for pickling: a copy sent
// to another process goes on exactly as the original would. The bytes are
// those of a checkpoint (io/checkpoint.h): the record (gap bytes included),
// the Next and View arrays, which a boundary rule leaves different from the
// current ones, the step counter and the law's math.
#pragma once

#include <string>

#include "core/global.h"
#include "core/lawmath.h"

namespace orv::python {

std::string Snapshot(const GlobalState& state, LawMath math);

struct Snapshotted {
  GlobalState state;
  LawMath math = LawMath::Correct;
};

// The state of a snapshot; throws ValueError for bytes that are not one.
Snapshotted FromSnapshot(const std::string& bytes);

}  // namespace orv::python
