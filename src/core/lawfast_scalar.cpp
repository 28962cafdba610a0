#include "core/lawfast_scalar.h"

#include <cmath>
#include <cstring>

namespace orv {

namespace {

// Bound below which a factor cannot make the bracket of a shape term overflow.
// The evaluator's own tests compare quietly: a NaN must raise no flag that
// the plain law would not raise.
constexpr Extended Moderate = 1e2000L;

bool SameBits(Extended a, Extended b) {
  return std::memcmp(&a, &b, ExtendedBytes) == 0;
}

// True when term t of the pair scalar is one function of r for groups a and b.
bool SameTerm(const TRunParameters& p, int a, int b, int t, bool expOn) {
  const int letters[ShapeTermCount] = {LetterB, LetterC, LetterD, LetterF, LetterG};
  if (!SameBits(p.Group(a, letters[t]), p.Group(b, letters[t]))) return false;
  return t != GTerm || !expOn || SameBits(p.Group(a, LetterA), p.Group(b, LetterA));
}

void PlanGroup(const TRunParameters& p, int g, const GroupReciprocals& q, ScalarPlan& plan) {
  GroupPlan& gp = plan.groups[g];
  gp.A = p.Group(g, LetterA);
  gp.G = p.Group(g, LetterG);
  gp.q = q;
  for (int t = 0; t < plan.shapeTerms; ++t) {
    gp.wq[t] = ShapeWidth[t] * q[t];
    gp.invWq[t] = Power(gp.wq[t], -1);
    gp.wqIsQ[t] = SameBits(gp.wq[t], q[t]);
    gp.moderate[t] = std::isgreater(q[t], 0) && std::isless(q[t], Moderate) &&
                     std::isless(gp.invWq[t], Moderate);
  }
  if (plan.expOn) {
    const Extended e = Power(ExpBase, -1);
    gp.expFactor = gp.A * gp.G * ExpWeight * e;
    gp.expRate = e * -0.5L * gp.G;
  }
}

// True when the shape term is certainly a zero reached without any error
// flag, so that it need not be evaluated: x = q r lies in (1, 1000) and
// x^(V / (w q r)) underflows to 0 by a wide margin. Its exponent is
// (2.5 - x^20) / (w x) * ln x, and since ln x >= (x - 1) / x it lies below
// -(x^20 - 2.5) (x - 1) / (w x^2), here below -20000 (exp gives exactly 0
// below about -11400). In that box, with q, Power(w q, -1) and Power(r, -2)
// below 1e2000, every factor of the bracket stays far inside the range, so
// the term is 0 times a finite number.
bool Vanishes(const GroupPlan& g, int t, Extended x, bool pairModerate) {
  if (!pairModerate || !g.moderate[t] || !std::isgreater(x, 1) || !std::isless(x, 1000)) {
    return false;
  }
  const Extended x2 = x * x, x4 = x2 * x2, x8 = x4 * x4, x16 = x8 * x8;
  return std::isgreater((x16 * x4 - 2.5L) * (x - 1), 20000 * ShapeWidth[t] * x2);
}

// Power(x, y) from ln x, where an exponent far below the range gives the 0
// that exp gives.
Extended PowerOrZero(const MathRoutines& m, Extended y, Extended lnx) {
  const Extended e = y * lnx;
  return std::isless(e, -11500.0L) ? 0 : LawExp(m, e);
}

Extended FastShape(const GroupPlan& g, const MathRoutines& m, int t, Extended r, Extended invR2,
                   bool pairModerate) {
  const Extended x = g.q[t] * r;
  if (Vanishes(g, t, x, pairModerate)) return 0;
  const Extended L = LawLog(m, x);
  const Extended lnWqr = g.wqIsQ[t] ? L : LawLog(m, g.wq[t] * r);
  const Extended x20 = LawExp(m, 20 * L);
  const Extended invWqr = LawExp(m, -1 * lnWqr);
  const Extended x18 = LawExp(m, 18 * L);
  const Extended V = 2.5L - x20;
  return PowerOrZero(m, V * invWqr, L) *
         ((1 - L) * V * invR2 * g.invWq[t] - L * x18 * 200 * g.q[t]);
}

Extended FastExponential(const GroupPlan& g, const MathRoutines& m, Extended r) {
  if (!(r > g.G)) return 0;
  const Extended d = r - g.G;
  const Extended lnD = LawLog(m, d);
  const Extended decay = LawExp(m, g.expRate / d);
  return g.expFactor * LawExp(m, -2 * lnD) * decay;
}

// Term t of the pair scalar for group g.
Extended FastTerm(const ScalarPlan& plan, const MathRoutines& m, const GroupPlan& g, int t,
                  Extended r, Extended invR2) {
  const bool pairModerate = std::isless(invR2, Moderate);
  if (t < GTerm) return FastShape(g, m, t, r, invR2, pairModerate);
  return plan.expOn ? FastExponential(g, m, r)
                    : -ShapeWeight[GTerm] * FastShape(g, m, GTerm, r, invR2, pairModerate);
}

Extended Combine(const Extended (&terms)[ShapeTermCount]) {
  return CombineTerms(terms[0], terms[1], terms[2], terms[3], terms[4]);
}

}  // namespace

bool MakeScalarPlan(const TRunParameters& p, bool expOn, const std::array<bool, 4>& used,
                    ScalarPlan& plan) {
  plan.expOn = expOn;
  plan.shapeTerms = expOn ? GTerm : ShapeTermCount;
  for (int a = 1; a <= 3; ++a) {
    for (int b = 1; b <= 3; ++b) {
      for (int t = 0; t < ShapeTermCount; ++t) plan.sameTerm[a][b][t] = SameTerm(p, a, b, t, expOn);
    }
  }
  ClearFloatFlags();
  const std::array<GroupReciprocals, 4> q = Reciprocals(p);
  for (int g = 1; g <= 3; ++g) {
    if (used[g]) PlanGroup(p, g, q[g], plan);
  }
  FloatError::Kind kind;
  return !RaisedFloatError(kind);
}

Extended FastPairScalar(const ScalarPlan& plan, const MathRoutines& m, int g, Extended r,
                        Extended invR2) {
  Extended terms[ShapeTermCount];
  for (int t = 0; t < ShapeTermCount; ++t) {
    terms[t] = FastTerm(plan, m, plan.groups[g], t, r, invR2);
  }
  return Combine(terms);
}

void FastPairScalars(const ScalarPlan& plan, const MathRoutines& m, int a, int b, Extended r,
                     Extended invR2, Extended& betaA, Extended& betaB) {
  Extended ta[ShapeTermCount], tb[ShapeTermCount];
  for (int t = 0; t < ShapeTermCount; ++t) {
    ta[t] = FastTerm(plan, m, plan.groups[a], t, r, invR2);
    tb[t] = plan.sameTerm[a][b][t] ? ta[t] : FastTerm(plan, m, plan.groups[b], t, r, invR2);
  }
  betaA = Combine(ta);
  betaB = Combine(tb);
}

}  // namespace orv
