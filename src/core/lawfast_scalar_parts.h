// What the two kinds of batch code of core/lawfast_scalar.cpp (one lane at a
// time, and the correctly rounded math on all four lanes at once) share: the
// box where a shape term is certainly 0 and the sum of a scalar's terms.
#pragma once

#include <array>
#include <cmath>

#include "core/law.h"
#include "core/lawfast_scalar.h"

namespace orv::scalar {

// Bound below which a factor cannot make the bracket of a shape term overflow.
// The evaluator's own tests compare quietly: a NaN must raise no flag that
// the plain law would not raise.
inline constexpr Extended Moderate = 1e2000L;
// Distances above this have Power(r, -2) = exp(-2 ln r) below 1e1998, so
// below Moderate.
inline constexpr Extended ModerateDistance = 1e-999L;

// Where a shape term is certainly a zero reached without any error flag, so
// that it need not be evaluated: x = q r from VanishFrom(w) on and below 1000,
// with q, Power(w q, -1) and Power(r, -2) below 1e2000. Its exponent
// V / (w q r) * ln x is (2.5 - x^20) / (w x) * ln x, which for x > 1.05 falls
// as x grows; since ln x >= 2 (x - 1) / (x + 1) for x >= 1 it lies below
// -(x^20 - 2.5) * 2 (x - 1) / ((x + 1) w x), and VanishFrom takes the first x
// where that bound is below -12000. The computed exponent differs from the
// exact one by a few roundings, far less than the margin to -11500, below
// which PowerOrZero gives 0 (exp gives exactly 0 below about -11400). In that
// box every factor of the bracket stays far inside the range, so the term is
// 0 times a finite number.
inline constexpr Extended VanishBelow = 1000;

constexpr bool VanishBound(Extended w, Extended x) {
  const Extended x2 = x * x, x4 = x2 * x2, x8 = x4 * x4, x16 = x8 * x8;
  return (x16 * x4 - 2.5L) * 2 * (x - 1) > 12000 * w * x * (x + 1);
}

// The first x of [1.05, VanishBelow) where VanishBound holds, found by
// bisection down to a relative width of 2^-40 and taken from its upper end,
// where the computed bound holds (its few roundings are far inside the margin
// to -11500); VanishBelow when none is (no term then vanishes).
constexpr Extended VanishFrom(Extended w) {
  Extended lo = 1.05L, hi = VanishBelow;
  if (!VanishBound(w, hi)) return VanishBelow;
  while (hi - lo > hi * 0x1p-40L) {
    const Extended mid = (lo + hi) / 2;
    (VanishBound(w, mid) ? hi : lo) = mid;
  }
  return hi;
}

inline constexpr std::array<Extended, ShapeTermCount> VanishStart = {
    VanishFrom(ShapeWidth[0]), VanishFrom(ShapeWidth[1]), VanishFrom(ShapeWidth[2]),
    VanishFrom(ShapeWidth[3]), VanishFrom(ShapeWidth[4])};

// True when shape term t of group g at x = q r is certainly 0; pairModerate:
// r above ModerateDistance.
inline bool Vanishes(const GroupPlan& g, int t, Extended x, bool pairModerate) {
  return pairModerate && g.moderate[t] && std::isgreaterequal(x, VanishStart[t]) &&
         std::isless(x, VanishBelow);
}

// True when a shape term of group g at r needs evaluating, and so r^-2.
inline bool AnyShapeLives(const ScalarPlan& plan, const GroupPlan& g, Extended r,
                          bool pairModerate) {
  for (int t = 0; t < plan.shapeTerms; ++t) {
    if (!Vanishes(g, t, g.q[t] * r, pairModerate)) return true;
  }
  return false;
}

inline Extended Combine(const Extended (&terms)[ShapeTermCount]) {
  return CombineTerms(terms[0], terms[1], terms[2], terms[3], terms[4]);
}

// Below this exponent PowerOrZero gives the 0 that exp gives.
inline constexpr Extended PowerZeroBelow = -11500.0L;

// The lanes of a batch that need r^-2: a lane whose shape terms do not all
// vanish, and the first of a pair's two lanes when its second does (the
// second takes the first's).
inline BatchFlags LanesNeedingInverseSquare(const ScalarPlan& plan, const ScalarBatch& b,
                                            BatchFlags& moderate) {
  BatchFlags live, needed;
  for (int i = 0; i < BatchScalars; ++i) {
    moderate[i] = std::isgreater(b.r[i], ModerateDistance);
    live[i] = AnyShapeLives(plan, plan.groups[b.groups[i]], b.r[i], moderate[i]);
  }
  for (int i = 0; i < BatchScalars; ++i) {
    needed[i] =
        !b.second[i] && (live[i] || (i + 1 < BatchScalars && b.second[i + 1] && live[i + 1]));
  }
  return needed;
}

// The pair scalars of b with the correctly rounded math, the four lanes of
// each exponential and logarithm in one call (core/lawfast_lanes.cpp).
void CorrectLaneScalars(const ScalarPlan& plan, const ScalarBatch& b, BatchReals& beta);

}  // namespace orv::scalar
