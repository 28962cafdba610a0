// What the law, evaluator and step tests share besides the states of
// support/states.h: the force along one axis and bit-for-bit comparisons.
#pragma once

#include <cstring>

#include "core/global.h"
#include "core/law.h"

namespace orv::test {

enum class Axis { X, Y, Z };

inline Extended Force(const GlobalState& s, int k, Axis axis, const LawSwitches& sw) {
  switch (axis) {
    case Axis::X:
      return ForceX(s, k, sw);
    case Axis::Y:
      return ForceY(s, k, sw);
    case Axis::Z:
      return ForceZ(s, k, sw);
  }
  return 0;
}

// True when the ten significant bytes of every entry 1..100 are equal.
inline bool SameBits(const SlotArray<Extended>& a, const SlotArray<Extended>& b) {
  for (int i = 1; i <= MaxTaons; ++i) {
    if (std::memcmp(&a[i], &b[i], ExtendedBytes) != 0) return false;
  }
  return true;
}

// True when every array a step writes, and StepCount, agree bit for bit.
inline bool SameMotion(const GlobalState& a, const GlobalState& b) {
  for (EnsembleArray array : EnsembleArrays) {
    if (!SameBits(a.*array, b.*array)) return false;
  }
  return a.StepCount == b.StepCount;
}

}  // namespace orv::test
