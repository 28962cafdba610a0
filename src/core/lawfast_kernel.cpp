#include "core/lawfast_kernel.h"

#include <algorithm>
#include <cmath>

namespace orv {

PairKernel::PairKernel(const ForceRequest& rq, const ScalarPlan& plan, const PairList& pairs,
                       const MathRoutines& math, ForceResult* out, ForceTerms* terms, uint8_t* live)
    : rq_(rq),
      plan_(plan),
      pairs_(pairs),
      math_(math),
      out_(out),
      terms_(terms),
      live_(live),
      stride_(pairs.n + 1) {
  sigma_[0] = PairSign(0, 0, rq.law) * TaoscopeSign(rq.law);
  sigma_[1] = PairSign(1, 0, rq.law) * TaoscopeSign(rq.law);
  // A pair costs the rough test a few nanoseconds against 14-20 for the
  // exact one in 80-bit loads and subtractions; without a quiet box there is
  // nothing to skip and the places are not made.
  if (!plan.anyQuiet) return;
  RoughPointsOf(*rq.x, *rq.y, *rq.z, pairs.n, rough_);
}

Extended PairKernel::Distance(int k, int j) const {
  return PairDistance((*rq_.x)[k] - (*rq_.x)[j], (*rq_.y)[k] - (*rq_.y)[j],
                      (*rq_.z)[k] - (*rq_.z)[j]);
}

// The force terms of k with partner j: what the row sum of k adds for j.
void PairKernel::DirectionTerms(int k, int j, Extended r, Extended beta) {
  ForceTerms& t = Terms(k, j);
  const Extended A = GroupA(j), sigma = Sigma(k, j);
  Pack(t.x, PairTerm(A, sigma, (*rq_.x)[k] - (*rq_.x)[j], r, beta));
  if (rq_.xOnly) return;
  Pack(t.y, PairTerm(A, sigma, (*rq_.y)[k] - (*rq_.y)[j], r, beta));
  Pack(t.z, PairTerm(A, sigma, (*rq_.z)[k] - (*rq_.z)[j], r, beta));
}

// Both directions of (k, j) at the distance r that is not a NaN. The
// difference of j and k is the negated difference of k and j, and so is
// (sigma u) / r, since negation is exact and rounding is symmetric: one
// quotient serves both directions.
void PairKernel::BothDirectionTerms(int k, int j, Extended r, Extended betaKJ, Extended betaJK) {
  ForceTerms& kj = Terms(k, j);
  ForceTerms& jk = Terms(j, k);
  const Extended Aj = GroupA(j), Ak = GroupA(k), sigma = Sigma(k, j);
  const auto both = [&](const SlotArray<Extended>& c, PackedExtended& toKJ, PackedExtended& toJK) {
    const Extended q = (sigma * (c[k] - c[j])) / r;
    Pack(toKJ, Aj * q * betaKJ);
    Pack(toJK, Ak * -q * betaJK);
  };
  both(*rq_.x, kj.x, jk.x);
  if (rq_.xOnly) return;
  both(*rq_.y, kj.y, jk.y);
  both(*rq_.z, kj.z, jk.z);
}

// A pair at a distance that is a NaN, each direction with a distance of its
// own (a NaN need not be the same both ways), through expl and logl, which
// take NaNs without the invalid operation that the kernels may raise for
// them. Rare: a batch of its own, its unused lanes repeating the first.
void PairKernel::NaNPair(const PairList::Pair& p) {
  const int k = p.k, j = p.j;
  ScalarBatch b;
  b.groups.fill(p.kj ? pairs_.groupOf[j] : pairs_.groupOf[k]);
  b.r.fill(p.kj ? Distance(k, j) : Distance(j, k));
  if (p.kj && p.jk) b.groups[1] = pairs_.groupOf[k], b.r[1] = Distance(j, k);
  BatchReals beta;
  PairScalars(plan_, LibraryRoutines(), b, beta);
  if (p.kj) DirectionTerms(k, j, b.r[0], beta[0]);
  if (p.jk) DirectionTerms(j, k, p.kj ? b.r[1] : b.r[0], p.kj ? beta[1] : beta[0]);
}

// Inlined into the loop over pairs, so that the tests of consecutive pairs
// overlap.
[[gnu::always_inline]] inline bool PairKernel::RoughlyQuiet(const PairList::Pair& p) const {
  const RoughPoint& a = rough_[p.k];
  const RoughPoint& b = rough_[p.j];
  // A slot with a NaN among its rough places has a NaN slack: it is left to
  // the exact test before any maximum, which raises the invalid operation
  // for a NaN.
  const double e = a.slack + b.slack;
  if (std::isnan(e)) return false;
  const double ax = std::fabs(a.x - b.x), ay = std::fabs(a.y - b.y), az = std::fabs(a.z - b.z);
  const double m = std::max(ax, std::max(ay, az));
  return (!p.kj | plan_.rough[pairs_.groupOf[p.j]].Holds(m, e)) &
         (!p.jk | plan_.rough[pairs_.groupOf[p.k]].Holds(m, e));
}

// Pair p: its quiet directions are marked as such, the others go into the
// batch.
void PairKernel::Add(const PairList::Pair& p, Batch& batch) {
  const int k = p.k, j = p.j;
  const Extended dx = (*rq_.x)[k] - (*rq_.x)[j], dy = (*rq_.y)[k] - (*rq_.y)[j],
                 dz = (*rq_.z)[k] - (*rq_.z)[j];
  const Extended ax = std::fabs(dx), ay = std::fabs(dy), az = std::fabs(dz);
  const bool kj = p.kj && !plan_.quiet[pairs_.groupOf[j]].Holds(ax, ay, az);
  const bool jk = p.jk && !plan_.quiet[pairs_.groupOf[k]].Holds(ax, ay, az);
  Live(p) = static_cast<uint8_t>((kj ? KJLive : 0) | (jk ? JKLive : 0));
  if (!kj && !jk) return;
  ++batch.live;
  const Extended r = PairDistance(dx, dy, dz);
  if (std::isnan(r)) {
    NaNPair(p);
    return;
  }
  AddLive(p, kj, jk, r, batch);
}

// The directions kj and jk of pair p at r into the batch, whose scalars are
// computed once it is full: one lane for a pair that wants one direction or
// whose directions share the pair scalar, two for one whose directions differ
// in some term.
void PairKernel::AddLive(const PairList::Pair& p, bool kj, bool jk, Extended r, Batch& batch) {
  const int a = pairs_.groupOf[p.j], b = pairs_.groupOf[p.k];
  As as = kj ? As::KJ : As::JK;
  if (kj && jk) as = plan_.sameScalar[a][b] ? As::Shared : As::Both;
  const int lanes = as == As::Both ? 2 : 1;
  if (batch.lanes + lanes > BatchScalars) Finish(batch);
  const int first = batch.lanes;
  batch.pair[batch.pairs] = &p;
  batch.as[batch.pairs] = as;
  batch.lane[batch.pairs++] = static_cast<uint8_t>(first);
  ScalarBatch& s = batch.scalars;
  s.groups[first] = as == As::JK ? b : a;
  s.r[first] = r;
  s.second[first] = false;
  if (lanes == 2) s.groups[first + 1] = b, s.r[first + 1] = r, s.second[first + 1] = true;
  batch.lanes += lanes;
  if (batch.lanes == BatchScalars) Finish(batch);
}

// How often a pair tries the rough test again after one failed it (see
// Pairs): each extra exact test costs a few nanoseconds where a live run ends.
constexpr int RoughRetry = 8;

// The rough test passes only pairs that the exact one of Add passes too; the
// pairs it leaves in doubt take the exact one, so that the same pairs are
// skipped either way.
void PairKernel::Pairs(int begin, int end, Batch& batch) {
  const PairList::Pair* pairs = pairs_.pairs.data();
  if (!plan_.anyQuiet) {
    for (int i = begin; i < end; ++i) Add(pairs[i], batch);
    return;
  }
  // After a pair that the rough test could not pass, only every
  // RoughRetry-th pair tries it until one passes: where every pair is live
  // (100 taons close together) the test of each cost the step 0.7 %.
  bool lastQuiet = true;
  for (int i = begin; i < end; ++i) {
    const PairList::Pair& p = pairs[i];
    lastQuiet = (lastQuiet || i % RoughRetry == 0) && RoughlyQuiet(p);
    if (!lastQuiet) {
      Add(p, batch);
      continue;
    }
    Live(p) = 0;
  }
}

// The batch's scalars and its pairs' terms. The lanes that no pair filled
// repeat the first: they raise no flag that it does not raise itself, and
// their scalars are dropped.
void PairKernel::Finish(Batch& batch) {
  if (batch.lanes == 0) return;
  ScalarBatch& s = batch.scalars;
  for (int i = batch.lanes; i < BatchScalars; ++i) {
    s.groups[i] = s.groups[0], s.r[i] = s.r[0], s.second[i] = false;
  }
  BatchReals beta;
  PairScalars(plan_, math_, s, beta);
  for (int q = 0; q < batch.pairs; ++q) {
    const int k = batch.pair[q]->k, j = batch.pair[q]->j, i = batch.lane[q];
    switch (batch.as[q]) {
      case As::Shared:
        BothDirectionTerms(k, j, s.r[i], beta[i], beta[i]);
        break;
      case As::Both:
        BothDirectionTerms(k, j, s.r[i], beta[i], beta[i + 1]);
        break;
      case As::KJ:
        DirectionTerms(k, j, s.r[i], beta[i]);
        break;
      case As::JK:
        DirectionTerms(j, k, s.r[i], beta[i]);
        break;
    }
  }
  batch.lanes = batch.pairs = 0;
}

void PairKernel::SumRow(int row) {
  const int k = pairs_.targets[row];
  Extended sx = 0, sy = 0, sz = 0;
  const bool xOnly = rq_.xOnly;  // a local, so that the compiler takes the test out of the loop
  // A quiet direction's terms are +0 or -0 and are left out: the sum starts
  // from +0 and never becomes -0, and adding a zero to anything else changes
  // no bit.
  const uint16_t* pairOf = &pairs_.pairOf[pairs_.Cell(k, 0)];
  for (const int j : pairs_.partners) {
    // Row k is the pair's first slot for a partner above k.
    if (j == k || (live_[pairOf[j]] & (j > k ? KJLive : JKLive)) == 0) continue;
    const ForceTerms& t = Terms(k, j);
    sx = sx + Unpack(t.x);
    if (xOnly) continue;
    sy = sy + Unpack(t.y);
    sz = sz + Unpack(t.z);
  }
  if (out_ != nullptr) {
    out_->fx[k] = sx;
    out_->fy[k] = sy;
    out_->fz[k] = sz;
  }
  if (rq_.afterSum.run != nullptr) rq_.afterSum.run(rq_.afterSum.context, k, sx, sy, sz);
}

}  // namespace orv
