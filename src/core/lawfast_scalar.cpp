#include "core/lawfast_scalar.h"

#include <cmath>

namespace orv {

namespace {

// Bound below which a factor cannot make the bracket of a shape term overflow.
// The evaluator's own tests compare quietly: a NaN must raise no flag that
// the plain law would not raise.
constexpr Extended Moderate = 1e2000L;
// Distances above this have Power(r, -2) = exp(-2 ln r) below 1e1998, so
// below Moderate.
constexpr Extended ModerateDistance = 1e-999L;

// True when term t of the pair scalar is one function of r for groups a and b.
bool SameTerm(const TRunParameters& p, int a, int b, int t, bool expOn) {
  const int letters[ShapeTermCount] = {LetterB, LetterC, LetterD, LetterF, LetterG};
  if (!SameBits(p.Group(a, letters[t]), p.Group(b, letters[t]))) return false;
  return t != GTerm || !expOn || SameBits(p.Group(a, LetterA), p.Group(b, LetterA));
}

void PlanGroup(const TRunParameters& p, int g, const GroupReciprocals& q, LawMath math,
               ScalarPlan& plan) {
  GroupPlan& gp = plan.groups[g];
  gp.A = p.Group(g, LetterA);
  gp.G = p.Group(g, LetterG);
  gp.q = q;
  for (int t = 0; t < plan.shapeTerms; ++t) {
    gp.wq[t] = ShapeWidth[t] * q[t];
    gp.invWq[t] = Power(gp.wq[t], -1, math);
    gp.wqIsQ[t] = SameBits(gp.wq[t], q[t]);
    gp.moderate[t] = std::isgreater(q[t], 0) && std::isless(q[t], Moderate) &&
                     std::isless(gp.invWq[t], Moderate);
  }
  if (plan.expOn) {
    const Extended e = Power(ExpBase, -1, math);
    gp.expFactor = gp.A * gp.G * ExpWeight * e;
    gp.expRate = e * -0.5L * gp.G;
  }
}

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
constexpr Extended VanishBelow = 1000;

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

constexpr std::array<Extended, ShapeTermCount> VanishStart = {
    VanishFrom(ShapeWidth[0]), VanishFrom(ShapeWidth[1]), VanishFrom(ShapeWidth[2]),
    VanishFrom(ShapeWidth[3]), VanishFrom(ShapeWidth[4])};

}  // namespace

Extended ShapeVanishStart(int t) {
  return VanishStart[t];
}

namespace {

bool Vanishes(const GroupPlan& g, int t, Extended x, bool pairModerate) {
  return pairModerate && g.moderate[t] && std::isgreaterequal(x, VanishStart[t]) &&
         std::isless(x, VanishBelow);
}

// The exponential and logarithm of the scalar code. Where both inline x87
// forms were chosen they are written in place, so that no call path is left
// in the code and the values in flight can stay in the x87 registers (a call
// may change every one of them); the correctly rounded ones are called
// directly, so that their inline parts are in place too; otherwise they go
// through the routines.
struct InlineMath {
  Extended Exp(Extended x) const { return X87Exp(x); }
  Extended Log(Extended x) const { return X87Log(x); }
};
struct CorrectMath {
  Extended Exp(Extended x) const { return CorrectExp(x); }
  Extended Log(Extended x) const { return CorrectLog(x); }
};
struct RoutineMath {
  const MathRoutines& m;
  Extended Exp(Extended x) const { return LawExp(m, x); }
  Extended Log(Extended x) const { return LawLog(m, x); }
};

// Power(r, -2) from ln r, as Power computes it.
template <class Math>
Extended InverseSquareOf(const Math& m, Extended r) {
  return m.Exp(-2 * m.Log(r));
}

// Power(x, y) from ln x, where an exponent far below the range gives the 0
// that exp gives.
template <class Math>
Extended PowerOrZero(const Math& m, Extended y, Extended lnx) {
  const Extended e = y * lnx;
  return std::isless(e, -11500.0L) ? 0 : m.Exp(e);
}

template <class Math>
Extended FastShape(const GroupPlan& g, const Math& m, int t, Extended r, Extended invR2,
                   bool pairModerate) {
  const Extended x = g.q[t] * r;
  if (Vanishes(g, t, x, pairModerate)) return 0;
  const Extended L = m.Log(x);
  const Extended lnWqr = g.wqIsQ[t] ? L : m.Log(g.wq[t] * r);
  const Extended x20 = m.Exp(20 * L);
  const Extended invWqr = m.Exp(-1 * lnWqr);
  const Extended x18 = m.Exp(18 * L);
  const Extended V = 2.5L - x20;
  return PowerOrZero(m, V * invWqr, L) *
         ((1 - L) * V * invR2 * g.invWq[t] - L * x18 * 200 * g.q[t]);
}

template <class Math>
Extended FastExponential(const GroupPlan& g, const Math& m, Extended r) {
  if (!(r > g.G)) return 0;
  const Extended d = r - g.G;
  const Extended lnD = m.Log(d);
  const Extended decay = m.Exp(g.expRate / d);
  return g.expFactor * m.Exp(-2 * lnD) * decay;
}

// Term t of the pair scalar for group g; pairModerate: r above ModerateDistance.
template <class Math>
Extended FastTerm(const ScalarPlan& plan, const Math& m, const GroupPlan& g, int t, Extended r,
                  Extended invR2, bool pairModerate) {
  if (t < GTerm) return FastShape(g, m, t, r, invR2, pairModerate);
  return plan.expOn ? FastExponential(g, m, r)
                    : -ShapeWeight[GTerm] * FastShape(g, m, GTerm, r, invR2, pairModerate);
}

// True when a shape term of group g at r needs evaluating, and so r^-2.
bool AnyShapeLives(const ScalarPlan& plan, const GroupPlan& g, Extended r, bool pairModerate) {
  for (int t = 0; t < plan.shapeTerms; ++t) {
    if (!Vanishes(g, t, g.q[t] * r, pairModerate)) return true;
  }
  return false;
}

Extended Combine(const Extended (&terms)[ShapeTermCount]) {
  return CombineTerms(terms[0], terms[1], terms[2], terms[3], terms[4]);
}

// The pair scalars take r^-2 only where a shape term needs it: far apart,
// where every shape term vanishes, they skip its logarithm and exponential.
template <class Math>
Extended PairScalarWith(const ScalarPlan& plan, const Math& m, int g, Extended r) {
  const bool pairModerate = std::isgreater(r, ModerateDistance);
  const GroupPlan& gp = plan.groups[g];
  const Extended invR2 = AnyShapeLives(plan, gp, r, pairModerate) ? InverseSquareOf(m, r) : 0;
  Extended terms[ShapeTermCount];
  // Written out term by term, each with its own constants in place: as a loop
  // a step of the lattice or of the exponential part took 1-3 % longer.
#pragma GCC unroll ShapeTermCount
  for (int t = 0; t < ShapeTermCount; ++t) {
    terms[t] = FastTerm(plan, m, gp, t, r, invR2, pairModerate);
  }
  return Combine(terms);
}

template <class Math>
void PairScalarsWith(const ScalarPlan& plan, const Math& m, int a, int b, Extended r,
                     Extended& betaA, Extended& betaB) {
  if (plan.sameScalar[a][b]) {
    betaA = betaB = PairScalarWith(plan, m, a, r);
    return;
  }
  const bool pairModerate = std::isgreater(r, ModerateDistance);
  const GroupPlan &ga = plan.groups[a], &gb = plan.groups[b];
  const bool live = AnyShapeLives(plan, ga, r, pairModerate) ||
                    (a != b && AnyShapeLives(plan, gb, r, pairModerate));
  const Extended invR2 = live ? InverseSquareOf(m, r) : 0;
  Extended ta[ShapeTermCount], tb[ShapeTermCount];
  for (int t = 0; t < ShapeTermCount; ++t) {
    ta[t] = FastTerm(plan, m, ga, t, r, invR2, pairModerate);
    tb[t] = plan.sameTerm[a][b][t] ? ta[t] : FastTerm(plan, m, gb, t, r, invR2, pairModerate);
  }
  betaA = Combine(ta);
  betaB = Combine(tb);
}

// The pair scalars with the inline routines, each one function with every
// term written in place: called per term, each shape term passed r and r^-2
// through memory and returned through it, in 80-bit loads and stores that
// cost more than the arithmetic around them, and a call boundary holds back
// the next term's slow instructions (a step was 3-6 % slower that way).
[[gnu::flatten]] Extended InlinePairScalar(const ScalarPlan& plan, int g, Extended r) {
  return PairScalarWith(plan, InlineMath{}, g, r);
}

[[gnu::flatten]] void InlinePairScalars(const ScalarPlan& plan, int a, int b, Extended r,
                                        Extended& betaA, Extended& betaB) {
  PairScalarsWith(plan, InlineMath{}, a, b, r, betaA, betaB);
}

// BatchScalars pair scalars, as PairScalarWith gives each, with the terms of
// all of them side by side; the two directions of a pair take r^-2 where
// either needs it, as PairScalarsWith does.
template <class Math>
void BatchScalarsWith(const ScalarPlan& plan, const Math& m, const BatchGroups& groups,
                      const BatchReals& r, const BatchFlags& second, BatchReals& beta) {
  BatchFlags moderate, live;
#pragma GCC unroll BatchScalars
  for (int i = 0; i < BatchScalars; ++i) {
    moderate[i] = std::isgreater(r[i], ModerateDistance);
    live[i] = AnyShapeLives(plan, plan.groups[groups[i]], r[i], moderate[i]);
  }
  BatchReals invR2;
#pragma GCC unroll BatchScalars
  for (int i = 0; i < BatchScalars; ++i) {
    if (i > 0 && second[i]) {
      invR2[i] = invR2[i - 1];
      continue;
    }
    const bool needed = live[i] || (i + 1 < BatchScalars && second[i + 1] && live[i + 1]);
    invR2[i] = needed ? InverseSquareOf(m, r[i]) : 0;
  }
  Extended terms[BatchScalars][ShapeTermCount];
#pragma GCC unroll ShapeTermCount
  for (int t = 0; t < ShapeTermCount; ++t) {
#pragma GCC unroll BatchScalars
    for (int i = 0; i < BatchScalars; ++i) {
      terms[i][t] = FastTerm(plan, m, plan.groups[groups[i]], t, r[i], invR2[i], moderate[i]);
    }
  }
  for (int i = 0; i < BatchScalars; ++i) beta[i] = Combine(terms[i]);
}

[[gnu::flatten]] void InlineBatchScalars(const ScalarPlan& plan, const BatchGroups& groups,
                                         const BatchReals& r, const BatchFlags& second,
                                         BatchReals& beta) {
  BatchScalarsWith(plan, InlineMath{}, groups, r, second, beta);
}

[[gnu::flatten]] Extended CorrectPairScalar(const ScalarPlan& plan, int g, Extended r) {
  return PairScalarWith(plan, CorrectMath{}, g, r);
}

[[gnu::flatten]] void CorrectPairScalars(const ScalarPlan& plan, int a, int b, Extended r,
                                         Extended& betaA, Extended& betaB) {
  PairScalarsWith(plan, CorrectMath{}, a, b, r, betaA, betaB);
}

[[gnu::flatten]] void CorrectBatchScalars(const ScalarPlan& plan, const BatchGroups& groups,
                                          const BatchReals& r, const BatchFlags& second,
                                          BatchReals& beta) {
  BatchScalarsWith(plan, CorrectMath{}, groups, r, second, beta);
}

bool InlinesBoth(const MathRoutines& m) {
  return m.InlineExp && m.InlineLog;
}

}  // namespace

bool MakeScalarPlan(const TRunParameters& p, bool expOn, LawMath math,
                    const std::array<bool, 4>& used, ScalarPlan& plan) {
  plan.expOn = expOn;
  plan.shapeTerms = expOn ? GTerm : ShapeTermCount;
  for (int a = 1; a <= 3; ++a) {
    for (int b = 1; b <= 3; ++b) {
      bool every = true, none = true;
      for (int t = 0; t < ShapeTermCount; ++t) {
        plan.sameTerm[a][b][t] = SameTerm(p, a, b, t, expOn);
        every = every && plan.sameTerm[a][b][t];
        none = none && !plan.sameTerm[a][b][t];
      }
      plan.sameScalar[a][b] = every;
      plan.sharesNoTerm[a][b] = none;
    }
  }
  ClearFloatFlags();
  const std::array<GroupReciprocals, 4> q = Reciprocals(p);
  for (int g = 1; g <= 3; ++g) {
    if (used[g]) PlanGroup(p, g, q[g], math, plan);
  }
  FloatError::Kind kind;
  return !RaisedFloatError(kind);
}

Extended FastPairScalar(const ScalarPlan& plan, const MathRoutines& m, int g, Extended r) {
  if (m.Correct) return CorrectPairScalar(plan, g, r);
  return InlinesBoth(m) ? InlinePairScalar(plan, g, r) : PairScalarWith(plan, RoutineMath{m}, g, r);
}

void FastPairScalars(const ScalarPlan& plan, const MathRoutines& m, int a, int b, Extended r,
                     Extended& betaA, Extended& betaB) {
  if (m.Correct) {
    CorrectPairScalars(plan, a, b, r, betaA, betaB);
  } else if (InlinesBoth(m)) {
    InlinePairScalars(plan, a, b, r, betaA, betaB);
  } else {
    PairScalarsWith(plan, RoutineMath{m}, a, b, r, betaA, betaB);
  }
}

void FastPairScalarBatch(const ScalarPlan& plan, const MathRoutines& m, const BatchGroups& groups,
                         const BatchReals& r, const BatchFlags& second, BatchReals& beta) {
  if (m.Correct) {
    CorrectBatchScalars(plan, groups, r, second, beta);
  } else if (InlinesBoth(m)) {
    InlineBatchScalars(plan, groups, r, second, beta);
  } else {
    BatchScalarsWith(plan, RoutineMath{m}, groups, r, second, beta);
  }
}

}  // namespace orv
