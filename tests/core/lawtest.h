// Fixtures shared by the law, evaluator and step tests.
#pragma once

#include <cstdint>
#include <cstring>

#include "core/global.h"
#include "core/law.h"

namespace orv::testutil {

enum class Axis { X, Y, Z };

// All slots absent at the origin, A..G = 1, 1, 2, 3, 4, 5 in every group and
// dt = 0.001: the parameters the window shows before any ensemble.
inline GlobalState DefaultState() {
  GlobalState s;
  for (int g = 1; g <= 3; ++g) {
    const Extended values[6] = {1, 1, 2, 3, 4, 5};
    for (int letter = 0; letter < 6; ++letter) s.RunParameters.Group(g, letter) = values[letter];
  }
  s.RunParameters.dt = 0.001L;
  return s;
}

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

// A small deterministic generator for jittered ensembles.
class Jitter {
 public:
  explicit Jitter(uint64_t seed) : state_(seed * 2654435761u + 1) {}
  // Uniform in [-1, 1).
  Extended Next() {
    state_ = state_ * 6364136223846793005u + 1442695040888963407u;
    return static_cast<Extended>(static_cast<int64_t>(state_ >> 11) - (int64_t{1} << 52)) /
           static_cast<Extended>(int64_t{1} << 52);
  }

 private:
  uint64_t state_;
};

// Places the slots on a jittered cubic lattice with the given spacing (five
// per edge), so that no two taons come closer than about half the spacing,
// and gives every slot a small velocity and Next values equal to the current
// ones. `presentEvery` = 1 makes every slot present, 3 every third one.
inline void PlaceLattice(GlobalState& s, uint64_t seed, Extended spacing, int presentEvery) {
  Jitter j(seed);
  for (int i = 1; i <= MaxTaons; ++i) {
    const int c = i - 1;
    s.TaonPresent[i] = (c % presentEvery == 0) ? 1 : 0;
    s.TaonX[i] = spacing * ((c % 5) + 0.2L * j.Next());
    s.TaonY[i] = spacing * (((c / 5) % 5) + 0.2L * j.Next());
    s.TaonZ[i] = spacing * ((c / 25) + 0.2L * j.Next());
    s.TaonUX[i] = 0.1L * j.Next();
    s.TaonUY[i] = 0.1L * j.Next();
    s.TaonUZ[i] = 0.1L * j.Next();
    CopyCurrentToNextAndView(s, i);
  }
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

}  // namespace orv::testutil
