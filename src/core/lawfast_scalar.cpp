#include "core/lawfast_scalar.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

#include "core/lawfast_scalar_parts.h"

namespace orv {

namespace {

using scalar::AnyShapeLives;
using scalar::Combine;
using scalar::Moderate;
using scalar::Vanishes;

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

}  // namespace

Extended ShapeVanishStart(int t) {
  return scalar::VanishStart[t];
}

namespace {

// The exponential and logarithm of the code that takes one lane at a time.
// Where both inline x87 forms were chosen they are written in place, so that
// no call path is left in the code and the values in flight can stay in the
// x87 registers (a call may change every one of them); otherwise they go
// through the routines.
struct InlineMath {
  Extended Exp(Extended x) const { return X87Exp(x); }
  Extended Log(Extended x) const { return X87Log(x); }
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
  return std::isless(e, scalar::PowerZeroBelow) ? 0 : m.Exp(e);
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

// The pair scalars of a batch, one lane at a time but the terms of all lanes
// side by side (the first term of each lane, then the second, ...). The
// pair scalars take r^-2 only where a shape term needs it: far apart, where
// every shape term vanishes, they skip its logarithm and exponential. Each
// term is written out with its own constants in place: as a loop a step of
// the lattice or of the exponential part took 1-3 % longer.
template <class Math>
void LaneByLaneScalars(const ScalarPlan& plan, const Math& m, const ScalarBatch& b,
                       BatchReals& beta) {
  BatchFlags moderate;
  const BatchFlags needed = scalar::LanesNeedingInverseSquare(plan, b, moderate);
  BatchReals invR2;
#pragma GCC unroll BatchScalars
  for (int i = 0; i < BatchScalars; ++i) {
    if (i > 0 && b.second[i]) {
      invR2[i] = invR2[i - 1];
      continue;
    }
    invR2[i] = needed[i] ? InverseSquareOf(m, b.r[i]) : 0;
  }
  Extended terms[BatchScalars][ShapeTermCount];
#pragma GCC unroll ShapeTermCount
  for (int t = 0; t < ShapeTermCount; ++t) {
#pragma GCC unroll BatchScalars
    for (int i = 0; i < BatchScalars; ++i) {
      terms[i][t] = FastTerm(plan, m, plan.groups[b.groups[i]], t, b.r[i], invR2[i], moderate[i]);
    }
  }
  for (int i = 0; i < BatchScalars; ++i) beta[i] = Combine(terms[i]);
}

// The inline routines' batch as one function with every term written in
// place: called per term, each shape term passed r and r^-2 through memory
// and returned through it, in 80-bit loads and stores that cost more than the
// arithmetic around them, and a call boundary holds back the next term's
// slow instructions (a step was 3-6 % slower that way).
[[gnu::flatten]] void InlineScalars(const ScalarPlan& plan, const ScalarBatch& b,
                                    BatchReals& beta) {
  LaneByLaneScalars(plan, InlineMath{}, b, beta);
}

// Parameters of a group outside this range are never taken as quiet: within
// it q, (w q)^-1 and r^-2 stay below 2^2100 in the box.
constexpr Extended QuietParameterMin = 0x1p-1000L;
constexpr Extended QuietParameterMax = 0x1p1000L;
// The x that the box keeps every shape term between, and the relative margin
// that covers the roundings of q, r and x (a few units in 2^-63).
constexpr Extended QuietXFrom = 2;
constexpr Extended QuietXTo = 0x1p60L;
constexpr Extended QuietMargin = 0x1p-20L;
constexpr Extended Sqrt3 = 1.7320508075688772935L;

}  // namespace

QuietBox QuietBoxFor(const TRunParameters& p, int g, bool expOn) {
  QuietBox box;
  if (expOn || !std::isfinite(p.Group(g, 0))) return box;
  Extended low = QuietParameterMax, high = QuietParameterMin;
  for (int letter = 1; letter <= ShapeTermCount; ++letter) {
    const Extended P = p.Group(g, letter);
    if (!std::isgreaterequal(P, QuietParameterMin) || !std::islessequal(P, QuietParameterMax)) {
      return box;
    }
    low = std::fmin(low, P), high = std::fmax(high, P);
  }
  // x = (1.029 / P) r is smallest for the largest P, largest for the smallest.
  box.from = high * (QuietXFrom / LawScale) * (1 + QuietMargin);
  box.to = low * (QuietXTo / (LawScale * Sqrt3)) * (1 - QuietMargin);
  box.on = box.from <= box.to;
  return box;
}

namespace {

// The rough coordinates' range: from 2^1001 on a coordinate is a NaN (so
// that no difference or sum of the test overflows), below RoughMin it is 0.
constexpr int RoughMaxExponent = 1000;
constexpr int RoughMinExponent = -900;
constexpr double RoughMin = 0x1p-900;
constexpr double RoughNaN = std::numeric_limits<double>::quiet_NaN();
// A slot's slack: 2^-46 of the sum of its magnitudes, against a rounding
// error of at most 2^-52 of each coordinate and 2^-53 of a difference, and
// 2^-897 against the RoughMin of each coordinate taken as 0.
constexpr double SlackScale = 0x1p-46;
constexpr double SlackFloor = 0x1p-897;
constexpr int ExtendedBias = 16383;
constexpr int DoubleBias = 1023;

// v truncated to a double from its bits alone, in integer code: no flag is
// raised, whatever v holds (a conversion in the x87 would raise the invalid
// operation for a signalling NaN or an unsupported encoding, and overflow
// for a huge v).
double RoughDouble(const Extended& v) {
  uint64_t mantissa = 0;
  uint16_t signExponent = 0;
  std::memcpy(&mantissa, &v, sizeof mantissa);
  std::memcpy(&signExponent, reinterpret_cast<const unsigned char*>(&v) + 8, sizeof signExponent);
  const int exponent = (signExponent & 0x7FFF) - ExtendedBias;
  const uint64_t sign = static_cast<uint64_t>(signExponent >> 15) << 63;
  const bool integerBit = (mantissa >> 63) != 0;
  // A zero, a denormal or a pseudo-denormal: far below RoughMin.
  if ((signExponent & 0x7FFF) == 0) return 0;
  // An unnormal (no integer bit) is no number the x87 computes with.
  if (!integerBit || exponent > RoughMaxExponent) return RoughNaN;
  if (exponent < RoughMinExponent) return 0;
  const uint64_t bits =
      sign | (static_cast<uint64_t>(exponent + DoubleBias) << 52) | ((mantissa << 1) >> 12);
  double d = 0;
  std::memcpy(&d, &bits, sizeof d);
  return d;
}

}  // namespace

void RoughPointsOf(const SlotArray<Extended>& x, const SlotArray<Extended>& y,
                   const SlotArray<Extended>& z, int n, SlotArray<RoughPoint>& places) {
  for (int k = 1; k <= n; ++k) {
    RoughPoint& p = places[k];
    p.x = RoughDouble(x[k]), p.y = RoughDouble(y[k]), p.z = RoughDouble(z[k]);
    p.slack = (std::fabs(p.x) + std::fabs(p.y) + std::fabs(p.z)) * SlackScale + SlackFloor;
  }
}

RoughBox RoughBoxOf(const QuietBox& box) {
  RoughBox rough;
  if (!box.on) return rough;
  // Truncation takes to down; from goes up to the next double above its
  // truncation (RoughMin where it is below that).
  rough.to = RoughDouble(std::fmin(box.to, 0x1p1000L));
  const double from = RoughDouble(box.from);
  rough.from = box.from < RoughMin ? RoughMin
                                   : std::nextafter(from, std::numeric_limits<double>::infinity());
  return rough;
}

bool MakeScalarPlan(const TRunParameters& p, bool expOn, LawMath math,
                    const std::array<bool, 4>& used, ScalarPlan& plan) {
  plan.expOn = expOn;
  plan.shapeTerms = expOn ? GTerm : ShapeTermCount;
  plan.anyQuiet = false;
  for (int g = 1; g <= 3; ++g) {
    plan.quiet[g] = QuietBoxFor(p, g, expOn);
    plan.rough[g] = RoughBoxOf(plan.quiet[g]);
    plan.anyQuiet = plan.anyQuiet || plan.quiet[g].on;
  }
  for (int a = 1; a <= 3; ++a) {
    for (int b = 1; b <= 3; ++b) {
      bool every = true;
      for (int t = 0; t < ShapeTermCount; ++t) every = every && SameTerm(p, a, b, t, expOn);
      plan.sameScalar[a][b] = every;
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

void PairScalars(const ScalarPlan& plan, const MathRoutines& m, const ScalarBatch& b,
                 BatchReals& beta) {
  if (m.correct) {
    scalar::CorrectLaneScalars(plan, b, beta);
  } else if (m.inlineExp && m.inlineLog) {
    InlineScalars(plan, b, beta);
  } else {
    LaneByLaneScalars(plan, RoutineMath{m}, b, beta);
  }
}

}  // namespace orv
