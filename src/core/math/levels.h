// The levels of precision at which CorrectExp and CorrectLog evaluate (Ziv's
// strategy): each a fixed-point width in 64-bit limbs, the degree of its
// series and the bound on its error.
#pragma once

#include "core/math/decode80.h"
#include "core/math/round80.h"

namespace orv::math {

// The fast level (128 bits), the slow level (256 bits) and a last one (384
// bits) for a value the slow level cannot round, should one exist.
inline constexpr int FastLimbs = 2, SlowLimbs = 4, LastLimbs = 6;

// The error of every level's result is below this many units of its last
// limb (the sums of the per-step bounds in exp.cpp and log.cpp are below 16).
inline constexpr uint64_t ErrorUlps = 64;

// One level of exp for a finite x with 2^-65 <= |x| < 11400.
template <int N>
Attempt ExpAt(const Decoded& x);
// One level of ln for a finite x > 0, x != 1.
template <int N>
Attempt LogAt(const Decoded& x);

struct ExpLevels {
  template <int N>
  static Attempt At(const Decoded& x) {
    return ExpAt<N>(x);
  }
};
struct LogLevels {
  template <int N>
  static Attempt At(const Decoded& x) {
    return LogAt<N>(x);
  }
};

// Ziv's strategy from the fast level (or the slow one): each level until one
// decides, the last level's rounding should none.
template <typename Levels>
Attempt Evaluate(const Decoded& x, bool fast) {
  Attempt a{};
  if (fast) a = Levels::template At<FastLimbs>(x);
  if (!a.decided) a = Levels::template At<SlowLimbs>(x);
  if (!a.decided) a = Levels::template At<LastLimbs>(x);
  return a;
}

// How many levels x needs, from the fast one or the slow one: 1 when the
// fast one decides, 4 when none does.
template <typename Levels>
int CountLevels(const Decoded& x, bool fast) {
  if (fast && Levels::template At<FastLimbs>(x).decided) return 1;
  if (Levels::template At<SlowLimbs>(x).decided) return 2;
  return Levels::template At<LastLimbs>(x).decided ? 3 : 4;
}

}  // namespace orv::math

namespace orv::math {

// For the tests: CorrectExp and CorrectLog without their fast level, and the
// number of levels an argument needs (0 for a special value answered without
// evaluation, 1 when the fast level decides, 4 when even the last one cannot).
Extended CorrectExpSlow(Extended x);
Extended CorrectLogSlow(Extended x);
int ExpLevelsNeeded(Extended x);
int LogLevelsNeeded(Extended x);

}  // namespace orv::math
