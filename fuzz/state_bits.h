// Bit-for-bit comparison of the parts of the state that reading, stepping and
// projecting may change. Reals are compared by their ten bytes, so NaNs with
// the same payload are equal and 0 differs from -0.
#pragma once

#include <cstring>
#include <initializer_list>

#include "core/global.h"

namespace orv::fuzz {

inline bool SameBits(Extended a, Extended b) {
  uint8_t x[ExtendedBytes], y[ExtendedBytes];
  StoreExtended(a, x);
  StoreExtended(b, y);
  return std::memcmp(x, y, ExtendedBytes) == 0;
}

inline bool SameSlots(const SlotArray<Extended>& a, const SlotArray<Extended>& b) {
  for (int j = 1; j <= MaxTaons; ++j) {
    if (!SameBits(a[j], b[j])) return false;
  }
  return true;
}

// The given ensemble arrays (all of them unless told) agree bit for bit.
inline bool SameArrays(const GlobalState& a, const GlobalState& b,
                       std::span<const EnsembleArray> arrays = EnsembleArrays) {
  for (EnsembleArray m : arrays) {
    if (!SameSlots(a.*m, b.*m)) return false;
  }
  return true;
}

// Everything an ensemble file or a step can change.
inline bool SameEnsemble(const GlobalState& a, const GlobalState& b) {
  for (int k = 0; k < TRunParameters::Count; ++k) {
    if (!SameBits(a.RunParameters[k], b.RunParameters[k])) return false;
  }
  return a.TaonPresent == b.TaonPresent && a.StepCount == b.StepCount &&
         a.FileRecord == b.FileRecord && SameArrays(a, b);
}

}  // namespace orv::fuzz
