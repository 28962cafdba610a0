// The pair scalars of a batch with the correctly rounded math, lane-wise:
// each exponential and logarithm of a term is one call for all four lanes
// (CorrectExp4, CorrectLog4), which moves the arguments' bits between memory
// and the integer registers and works on the four side by side. One call at
// a time serialised: a value leaving an x87 register through a 10-byte store
// is not forwarded to the integer loads that read it.
//
// The numbers are those of the lane-by-lane code of core/lawfast_scalar.cpp,
// bit for bit: every lane takes the same operations in the same order, and a
// lane that the lane-by-lane code would not call a routine for (a vanishing
// term, an exponent below PowerZeroBelow, r^-2 nobody needs, the exponential
// part at r <= G) passes it 1 (or 0 to an exponential), which raises no error
// flag, and its result is dropped.
#include <cmath>

#include "core/lawfast_scalar_parts.h"
#include "core/math/exp_log.h"

namespace orv::scalar {

namespace {

static_assert(BatchScalars == 4, "CorrectExp4 and CorrectLog4 take four lanes");

using Lanes = BatchReals;

void Exp4(const Lanes& x, Lanes& y) {
  CorrectExp4(x.data(), y.data());
}
void Log4(const Lanes& x, Lanes& y) {
  CorrectLog4(x.data(), y.data());
}

bool AnyOf(const BatchFlags& f) {
  return f[0] || f[1] || f[2] || f[3];
}

// r^-2 of the lanes that need it, the second lane of a pair taking the first's.
Lanes InverseSquares(const ScalarPlan& plan, const ScalarBatch& b, BatchFlags& moderate) {
  const BatchFlags needed = LanesNeedingInverseSquare(plan, b, moderate);
  Lanes invR2{};
  if (AnyOf(needed)) {
    Lanes arg, lnR, e;
    for (int i = 0; i < BatchScalars; ++i) arg[i] = needed[i] ? b.r[i] : 1;
    Log4(arg, lnR);
    for (int i = 0; i < BatchScalars; ++i) e[i] = needed[i] ? -2 * lnR[i] : 0;
    Exp4(e, invR2);
    for (int i = 0; i < BatchScalars; ++i) {
      if (!needed[i]) invR2[i] = 0;
    }
  }
  for (int i = 1; i < BatchScalars; ++i) {
    if (b.second[i]) invR2[i] = invR2[i - 1];
  }
  return invR2;
}

// Shape term t of every lane, 0 where it vanishes.
Lanes Shapes(const ScalarPlan& plan, const ScalarBatch& b, int t, const Lanes& invR2,
             const BatchFlags& moderate) {
  const GroupPlan* g[BatchScalars];
  BatchFlags live, ownLog;
  Lanes x;
  for (int i = 0; i < BatchScalars; ++i) {
    g[i] = &plan.groups[b.groups[i]];
    x[i] = g[i]->q[t] * b.r[i];
    live[i] = !Vanishes(*g[i], t, x[i], moderate[i]);
    ownLog[i] = live[i] && !g[i]->wqIsQ[t];
  }
  Lanes shape{};
  if (!AnyOf(live)) return shape;
  Lanes arg, L, lnWqr;
  for (int i = 0; i < BatchScalars; ++i) arg[i] = live[i] ? x[i] : 1;
  Log4(arg, L);
  if (AnyOf(ownLog)) {
    for (int i = 0; i < BatchScalars; ++i) arg[i] = ownLog[i] ? g[i]->wq[t] * b.r[i] : 1;
    Log4(arg, lnWqr);
  }
  Lanes e20, eInv, e18;
  for (int i = 0; i < BatchScalars; ++i) {
    if (!ownLog[i]) lnWqr[i] = L[i];
    e20[i] = 20 * L[i];
    eInv[i] = -1 * lnWqr[i];
    e18[i] = 18 * L[i];
  }
  Lanes x20, invWqr, x18;
  Exp4(e20, x20);
  Exp4(eInv, invWqr);
  Exp4(e18, x18);
  Lanes V, e, power;
  BatchFlags zero;
  for (int i = 0; i < BatchScalars; ++i) {
    V[i] = 2.5L - x20[i];
    e[i] = V[i] * invWqr[i] * L[i];
    zero[i] = std::isless(e[i], PowerZeroBelow);
    arg[i] = live[i] && !zero[i] ? e[i] : 0;
  }
  Exp4(arg, power);
  for (int i = 0; i < BatchScalars; ++i) {
    if (!live[i]) continue;
    const Extended p = zero[i] ? 0 : power[i];
    shape[i] =
        p * ((1 - L[i]) * V[i] * invR2[i] * g[i]->invWq[t] - L[i] * x18[i] * 200 * g[i]->q[t]);
  }
  return shape;
}

// The exponential part of every lane, 0 at r <= G.
Lanes Exponentials(const ScalarPlan& plan, const ScalarBatch& b) {
  const GroupPlan* g[BatchScalars];
  BatchFlags live;
  for (int i = 0; i < BatchScalars; ++i) {
    g[i] = &plan.groups[b.groups[i]];
    live[i] = b.r[i] > g[i]->G;
  }
  Lanes part{};
  if (!AnyOf(live)) return part;
  Lanes d, lnD;
  for (int i = 0; i < BatchScalars; ++i) d[i] = live[i] ? b.r[i] - g[i]->G : 1;
  Log4(d, lnD);
  Lanes rate, square, decay, inverseSquare;
  for (int i = 0; i < BatchScalars; ++i) {
    rate[i] = live[i] ? g[i]->expRate / d[i] : 0;
    square[i] = live[i] ? -2 * lnD[i] : 0;
  }
  Exp4(rate, decay);
  Exp4(square, inverseSquare);
  for (int i = 0; i < BatchScalars; ++i) {
    if (live[i]) part[i] = g[i]->expFactor * inverseSquare[i] * decay[i];
  }
  return part;
}

}  // namespace

[[gnu::flatten]] void CorrectLaneScalars(const ScalarPlan& plan, const ScalarBatch& b,
                                         BatchReals& beta) {
  BatchFlags moderate;
  const Lanes invR2 = InverseSquares(plan, b, moderate);
  Extended terms[BatchScalars][ShapeTermCount];
  for (int t = 0; t < ShapeTermCount; ++t) {
    Lanes term;
    if (t < GTerm) {
      term = Shapes(plan, b, t, invR2, moderate);
    } else if (plan.expOn) {
      term = Exponentials(plan, b);
    } else {
      term = Shapes(plan, b, GTerm, invR2, moderate);
      for (Extended& v : term) v = -ShapeWeight[GTerm] * v;
    }
    for (int i = 0; i < BatchScalars; ++i) terms[i][t] = term[i];
  }
  for (int i = 0; i < BatchScalars; ++i) beta[i] = Combine(terms[i]);
}

}  // namespace orv::scalar
