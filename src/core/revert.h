// The ensemble as it was when a run began, so that the run can be undone:
// the current, Next and View arrays, presence, the run parameters and the
// step count. The view (angles, scale, shifts) and the file names are not
// part of it: going back in time does not move the camera or rename the file.
#pragma once

#include <array>
#include <cstdint>

#include "core/global.h"

namespace orv {

struct EnsembleSnapshot {
  int32_t TaonCount = MaxTaons;
  SlotArray<uint8_t> TaonPresent{};
  // The ensemble arrays in the order of EnsembleArrays.
  std::array<SlotArray<Extended>, EnsembleArrayCount> arrays{};
  TRunParameters RunParameters;
  int32_t StepCount = 0;
};

EnsembleSnapshot TakeEnsembleSnapshot(const GlobalState& state);
// Puts every field of the snapshot back into the state, bit for bit.
void RestoreEnsembleSnapshot(GlobalState& state, const EnsembleSnapshot& snapshot);

}  // namespace orv
