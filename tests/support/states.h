// Ensembles for tests and benchmarks: the parameters of an empty start, and a
// jittered lattice of taons that come no closer than about half its spacing.
#pragma once

#include <cstdint>

#include "core/global.h"

namespace orv::test {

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
    const int x = c % 5, y = (c / 5) % 5, z = c / 25;  // the cell of slot i
    s.TaonPresent[i] = (c % presentEvery == 0) ? 1 : 0;
    s.TaonX[i] = spacing * (x + 0.2L * j.Next());
    s.TaonY[i] = spacing * (y + 0.2L * j.Next());
    s.TaonZ[i] = spacing * (z + 0.2L * j.Next());
    s.TaonUX[i] = 0.1L * j.Next();
    s.TaonUY[i] = 0.1L * j.Next();
    s.TaonUZ[i] = 0.1L * j.Next();
    CopyCurrentToNextAndView(s, i);
  }
}

}  // namespace orv::test
