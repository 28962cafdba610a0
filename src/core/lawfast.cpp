#include "core/lawfast.h"

#include <atomic>
#include <cmath>

#include "core/lawfast_scalar.h"

namespace orv {

namespace {

// Pair tasks that a thread takes at once from the shared counter: a share of
// what is left (a fraction of it per participant), so that the first takes
// are large and cheap and the last are small, and the participants reach the
// row sums close together; never fewer than PairChunkMin.
constexpr int PairChunkMin = 4;
constexpr int PairShareDivisor = 3;
// How long a participant done with its pair scalars spins for the others
// before it sleeps.
constexpr int BarrierMicros = 100;

// Counters that every participant updates, each on a cache line of its own,
// apart from the fields the participants only read.
struct alignas(64) SharedCounter {
  std::atomic<int> value{0};
};

class Evaluation {
 public:
  Evaluation(const ForceRequest& rq, const ScalarPlan& plan, const PairList& pairs,
             const MathRoutines& math, ForceResult* out, ForceTerms* terms, int participants)
      : rq_(rq),
        plan_(plan),
        pairs_(pairs),
        math_(math),
        out_(out),
        terms_(terms),
        stride_(pairs.n + 1),
        participants_(participants) {
    // Plain stores: the hand-off to the law threads publishes them. The
    // cursors lie on this object, at the same place every step, and the last
    // evaluation's threads left their lines in their own caches: a sequentially
    // consistent store would wait for each line in turn.
    for (int b = 0; b < participants_; ++b) {
      rowCursor_[b].value.store(BlockStart(b), std::memory_order_relaxed);
    }
    sigma_[0] = PairSign(0, 0, rq.Law) * TaoscopeSign(rq.Law);
    sigma_[1] = PairSign(1, 0, rq.Law) * TaoscopeSign(rq.Law);
  }

  // One participant's part: pair scalars until none is left, then, once every
  // participant is done with them, row sums (each with the request's work on
  // its slot) until none is left. Each thread tests its own flags.
  void Run(int participant) {
    ClearFloatFlags();
    const int count = static_cast<int>(pairs_.pairs.size());
    for (int c = 0, end = 0; TakePairs(count, c, end);) {
      PairBatch batch;
      for (int i = c; i < end; ++i) BatchOrPair(pairs_.pairs[i], batch);
      PairsAlone(batch);  // the last few
    }
    TestFlags();
    if (participants_ > 1) AllPairsDone();
    if (Failed()) return;
    // Each participant sums the rows of its own block first, then helps
    // with the blocks of the others: a participant that the system keeps
    // waiting holds up nobody, and the cursors are shared only at the end.
    // A block already taken up is passed by with a look at its cursor: a
    // fetch_add would take the line from its owner, who is still summing.
    for (int b = 0; b < participants_; ++b) {
      const int block = (participant + b) % participants_;
      std::atomic<int>& cursor = rowCursor_[block].value;
      const int last = BlockStart(block + 1);
      if (b > 0 && cursor.load(std::memory_order_relaxed) >= last) continue;
      for (int i = cursor.fetch_add(1); i < last; i = cursor.fetch_add(1)) {
        SumRow(pairs_.targets[i]);
      }
    }
    TestFlags();
  }

  bool Failed() const { return failed_.load(); }

 private:
  // The first target of block b: the targets in participants_ blocks alike.
  int BlockStart(int b) const {
    return static_cast<int>(pairs_.targets.size()) * b / participants_;
  }

  void TestFlags() {
    FloatError::Kind kind;
    if (RaisedFloatError(kind)) failed_.store(true);
  }

  // Takes the next pair tasks [c, end) of count; false when none is left.
  bool TakePairs(int count, int& c, int& end) {
    std::atomic<int>& next = nextPair_.value;
    c = next.load(std::memory_order_relaxed);
    for (;;) {
      if (c >= count) return false;
      int take = (count - c) / (PairShareDivisor * participants_);
      if (take < PairChunkMin) take = PairChunkMin;
      end = c + take < count ? c + take : count;
      if (next.compare_exchange_weak(c, end)) return true;
    }
  }

  // Waits until every participant has arrived here.
  void AllPairsDone() {
    const uint32_t all = static_cast<uint32_t>(participants_);
    if (arrived_.fetch_add(1) + 1 == all) {
      WakeSleepers(arrived_, arrivedSleepers_);
      return;
    }
    for (uint32_t seen = arrived_.load(); seen != all; seen = arrived_.load()) {
      WaitForChange(arrived_, seen, arrivedSleepers_, BarrierMicros);
    }
  }

  Extended Distance(int k, int j) const {
    return PairDistance((*rq_.X)[k] - (*rq_.X)[j], (*rq_.Y)[k] - (*rq_.Y)[j],
                        (*rq_.Z)[k] - (*rq_.Z)[j]);
  }

  // Where the force terms of slot k with partner j lie: row k holds every
  // term its sum adds, so that the sum reads consecutive lines, as few as the
  // terms fill. The pair (k, j) writes its other direction into row j, among
  // lines that other threads' pairs write too: a store waits for no line,
  // while the row sums wait for every one they load.
  ForceTerms& Terms(int k, int j) { return terms_[k * stride_ + j]; }

  Extended Sigma(int k, int j) const { return sigma_[(k - j) % 2 != 0]; }
  Extended GroupA(int j) const { return plan_.groups[pairs_.groupOf[j]].A; }

  // The force terms of k with partner j: what the row sum of k adds for j.
  void DirectionTerms(int k, int j, Extended r, Extended beta) {
    ForceTerms& t = Terms(k, j);
    const Extended A = GroupA(j), sigma = Sigma(k, j);
    Pack(t.x, PairTerm(A, sigma, (*rq_.X)[k] - (*rq_.X)[j], r, beta));
    if (rq_.XOnly) return;
    Pack(t.y, PairTerm(A, sigma, (*rq_.Y)[k] - (*rq_.Y)[j], r, beta));
    Pack(t.z, PairTerm(A, sigma, (*rq_.Z)[k] - (*rq_.Z)[j], r, beta));
  }

  // Both directions of (k, j) at the distance r that is not a NaN. The
  // difference of j and k is the negated difference of k and j, and so is
  // (sigma u) / r, since negation is exact and rounding is symmetric: one
  // quotient serves both directions.
  void BothDirectionTerms(int k, int j, Extended r, Extended betaKJ, Extended betaJK) {
    ForceTerms& kj = Terms(k, j);
    ForceTerms& jk = Terms(j, k);
    const Extended Aj = GroupA(j), Ak = GroupA(k), sigma = Sigma(k, j);
    const auto both = [&](const SlotArray<Extended>& c, PackedExtended& toKJ,
                          PackedExtended& toJK) {
      const Extended q = (sigma * (c[k] - c[j])) / r;
      Pack(toKJ, Aj * q * betaKJ);
      Pack(toJK, Ak * -q * betaJK);
    };
    both(*rq_.X, kj.x, jk.x);
    if (rq_.XOnly) return;
    both(*rq_.Y, kj.y, jk.y);
    both(*rq_.Z, kj.z, jk.z);
  }

  // The pair scalars of one pair in the directions its targets need, and
  // the force terms they give.
  void Pair(const PairList::Pair& p) {
    const int k = p.k, j = p.j;
    const Extended r = Distance(k, j);
    if (std::isnan(r)) {
      // A NaN need not be the same both ways; expl and logl take NaNs without
      // the invalid operation that the kernels may raise for them.
      const MathRoutines& lib = LibraryRoutines();
      if (p.kj) {
        DirectionTerms(k, j, r, FastPairScalar(plan_, lib, pairs_.groupOf[j], r));
      }
      if (p.jk) {
        const Extended rjk = Distance(j, k);
        DirectionTerms(j, k, rjk, FastPairScalar(plan_, lib, pairs_.groupOf[k], rjk));
      }
      return;
    }
    if (p.kj && p.jk) {
      Extended betaKJ, betaJK;
      FastPairScalars(plan_, math_, pairs_.groupOf[j], pairs_.groupOf[k], r, betaKJ, betaJK);
      BothDirectionTerms(k, j, r, betaKJ, betaJK);
    } else if (p.kj) {
      DirectionTerms(k, j, r, FastPairScalar(plan_, math_, pairs_.groupOf[j], r));
    } else {
      DirectionTerms(j, k, r, FastPairScalar(plan_, math_, pairs_.groupOf[k], r));
    }
  }

  // How a pair's force terms come from the scalars of a batch.
  enum class BatchedAs : uint8_t {
    Shared,  // both directions from one scalar
    Both,    // both directions, each from a scalar of its own (the second
             // taking the next place)
    KJ,      // k's direction alone
    JK,      // j's direction alone
  };

  // Pairs at distances that are not NaN, gathered until their pair scalars
  // fill a batch.
  struct PairBatch {
    int scalars = 0, pairs = 0;
    std::array<const PairList::Pair*, BatchScalars> pair{};
    std::array<BatchedAs, BatchScalars> as{};
    BatchGroups groups{};
    BatchReals r{};
    BatchFlags second{};  // the other direction of the pair of the scalar before
  };

  // Pair p, now or as one of the batch: every pair but one whose two
  // directions share some terms and not others (those are computed once for
  // both) or whose distance is a NaN.
  void BatchOrPair(const PairList::Pair& p, PairBatch& batch) {
    const int a = pairs_.groupOf[p.j], b = pairs_.groupOf[p.k];
    BatchedAs as = p.kj ? BatchedAs::KJ : BatchedAs::JK;
    if (p.kj && p.jk) {
      if (plan_.sameScalar[a][b]) {
        as = BatchedAs::Shared;
      } else if (plan_.sharesNoTerm[a][b]) {
        as = BatchedAs::Both;
      } else {
        Pair(p);
        return;
      }
    }
    const Extended r = Distance(p.k, p.j);
    if (std::isnan(r)) {
      Pair(p);
      return;
    }
    const int scalars = as == BatchedAs::Both ? 2 : 1;
    if (batch.scalars + scalars > BatchScalars) PairsAlone(batch);
    batch.pair[batch.pairs] = &p;
    batch.as[batch.pairs++] = as;
    for (int d = 0; d < scalars; ++d) {
      const int i = batch.scalars++;
      batch.groups[i] = d == 0 && as != BatchedAs::JK ? a : b;
      batch.r[i] = r;
      batch.second[i] = d == 1;
    }
    if (batch.scalars < BatchScalars) return;
    BatchReals beta;
    FastPairScalarBatch(plan_, math_, batch.groups, batch.r, batch.second, beta);
    for (int q = 0, i = 0; q < batch.pairs; ++q, ++i) {
      const int k = batch.pair[q]->k, j = batch.pair[q]->j;
      switch (batch.as[q]) {
        case BatchedAs::Shared:
          BothDirectionTerms(k, j, batch.r[i], beta[i], beta[i]);
          break;
        case BatchedAs::Both:
          BothDirectionTerms(k, j, batch.r[i], beta[i], beta[i + 1]);
          ++i;
          break;
        case BatchedAs::KJ:
          DirectionTerms(k, j, batch.r[i], beta[i]);
          break;
        case BatchedAs::JK:
          DirectionTerms(j, k, batch.r[i], beta[i]);
          break;
      }
    }
    batch.scalars = batch.pairs = 0;
  }

  // The pairs of a batch that is not full, each on its own.
  void PairsAlone(PairBatch& batch) {
    for (int q = 0; q < batch.pairs; ++q) Pair(*batch.pair[q]);
    batch.scalars = batch.pairs = 0;
  }

  // The force components of target k, summed in ascending partner order.
  void SumRow(int k) {
    Extended sx = 0, sy = 0, sz = 0;
    const bool xOnly = rq_.XOnly;  // a local, so that the compiler takes the test out of the loop
    for (const int j : pairs_.partners) {
      if (j == k) continue;
      const ForceTerms& t = Terms(k, j);
      sx = sx + Unpack(t.x);
      if (xOnly) continue;
      sy = sy + Unpack(t.y);
      sz = sz + Unpack(t.z);
    }
    if (out_ != nullptr) {
      out_->FX[k] = sx;
      out_->FY[k] = sy;
      out_->FZ[k] = sz;
    }
    if (rq_.AfterSum.Run != nullptr) rq_.AfterSum.Run(rq_.AfterSum.Context, k, sx, sy, sz);
  }

  const ForceRequest& rq_;
  const ScalarPlan& plan_;
  const PairList& pairs_;
  const MathRoutines& math_;
  ForceResult* const out_;  // nullptr: the forces go to AfterSum alone
  ForceTerms* terms_;
  const int stride_;
  const int participants_;
  Extended sigma_[2] = {0, 0};  // sign of a pair an even / odd number of slots apart
  SharedCounter nextPair_;
  SharedCounter rowCursor_[MaxTaons];             // next row of each participant's block
  alignas(64) std::atomic<uint32_t> arrived_{0};  // participants done with the pair scalars
  std::atomic<int> arrivedSleepers_{0};
  alignas(64) std::atomic<bool> failed_{false};
};

}  // namespace

ForceRequest RequestFor(const GlobalState& state, const LawSwitches& law) {
  ForceRequest rq;
  rq.SlotCount = LawSlotCount(state);
  rq.Present = &state.TaonPresent;
  rq.X = &state.TaonX;
  rq.Y = &state.TaonY;
  rq.Z = &state.TaonZ;
  rq.Parameters = &state.RunParameters;
  rq.Law = law;
  return rq;
}

bool PairList::Matches(const ForceRequest& rq) const {
  return n == rq.SlotCount && present == *rq.Present && target == rq.Target;
}

void PairList::Build(const ForceRequest& rq) {
  n = rq.SlotCount;
  present = *rq.Present;
  target = rq.Target;
  pairs.clear();
  targets.clear();
  partners.clear();
  usedGroups = {};
  for (int k = 1; k <= n; ++k) {
    groupOf[k] = GroupOf(k, n);
    if (target[k]) targets.push_back(static_cast<uint8_t>(k));
    if (present[k] != 0) partners.push_back(static_cast<uint8_t>(k));
  }
  for (int k = 1; k <= n; ++k) {
    for (int j = k + 1; j <= n; ++j) {
      Pair p;
      p.k = static_cast<uint8_t>(k), p.j = static_cast<uint8_t>(j);
      p.kj = target[k] && present[j] != 0;
      p.jk = target[j] && present[k] != 0;
      if (!p.kj && !p.jk) continue;
      pairs.push_back(p);
      if (p.kj) usedGroups[groupOf[j]] = true;
      if (p.jk) usedGroups[groupOf[k]] = true;
    }
  }
}

ForceEvaluator::ForceEvaluator() = default;

ForceEvaluator::ForceEvaluator(const MathRoutines& m) : fixedMath_(&m) {}

bool ForceEvaluator::Evaluate(const ForceRequest& request, ForceResult& result, int threads) {
  return EvaluateInto(request, &result, threads);
}

bool ForceEvaluator::Evaluate(const ForceRequest& request, int threads) {
  return EvaluateInto(request, nullptr, threads);
}

bool ForceEvaluator::EvaluateInto(const ForceRequest& request, ForceResult* result, int threads) {
  std::lock_guard<std::mutex> lock(mutex_);
  bool anyTarget = false;
  for (int k = 1; k <= request.SlotCount; ++k) anyTarget = anyTarget || request.Target[k];
  if (!anyTarget) return true;

  if (!pairs_.Matches(request)) pairs_.Build(request);
  const ScalarPlan* plan = PlanFor(request);
  if (plan == nullptr) return false;
  const size_t cells = static_cast<size_t>(pairs_.n + 1) * static_cast<size_t>(pairs_.n + 1);
  if (terms_.size() < cells) terms_.resize(cells);
  const int pairCount = static_cast<int>(pairs_.pairs.size());
  const int cpus = threads < 1 && pairCount > PairsPerThread ? UsableCpus() : 1;
  const int wanted = ThreadsFor(threads, pairCount, cpus);
  // The process's law threads, unless another evaluation holds them.
  const PoolLease lease;
  WorkerPool* pool = wanted > 1 ? lease.pool() : nullptr;
  const int count = pool != nullptr ? pool->Prepare(wanted) : 1;
  const MathRoutines& math = fixedMath_ != nullptr ? *fixedMath_ : RoutinesFor(request.Law.Math);
  Evaluation ev(request, *plan, pairs_, math, result, terms_.data(), count);
  if (count > 1) {
    pool->Run(count, [&ev](int participant) { ev.Run(participant); });
  } else {
    ev.Run(0);
  }
  return !ev.Failed();
}

bool ForceEvaluator::PlanInputs::Matches(const TRunParameters& p, bool exp, LawMath m,
                                         const std::array<bool, 4>& used) const {
  if (exp != expOn || m != math || used != groups) return false;
  for (int k = 0; k < TRunParameters::Count; ++k) {
    if (!SameBits(p[k], parameters[k])) return false;
  }
  return true;
}

const ScalarPlan* ForceEvaluator::PlanFor(const ForceRequest& request) {
  const TRunParameters& p = *request.Parameters;
  const bool expOn = request.Law.ExpPartOn;
  const LawMath math = request.Law.Math;
  if (planMade_ && planInputs_.Matches(p, expOn, math, pairs_.usedGroups)) return &plan_;
  planMade_ = false;
  if (!MakeScalarPlan(p, expOn, math, pairs_.usedGroups, plan_)) return nullptr;
  planInputs_.parameters = p;
  planInputs_.expOn = expOn;
  planInputs_.math = math;
  planInputs_.groups = pairs_.usedGroups;
  planMade_ = true;
  return &plan_;
}

void ForceEvaluator::StartThreads(int threads) {
  if (threads == 1) return;
  const PoolLease lease;
  if (lease.pool() != nullptr) lease.pool()->Prepare(ThreadCount(threads));
}

int ThreadCount(int threads) {
  if (threads < 1) threads = UsableCpus();
  return threads < MaxTaons ? threads : MaxTaons;
}

int ThreadsFor(int threads, int pairs, int cpus) {
  if (threads >= 1) return ThreadCount(threads);
  int wanted = (pairs + PairsPerThread - 1) / PairsPerThread;
  if (wanted > cpus) wanted = cpus;
  if (wanted > MaxTaons) wanted = MaxTaons;
  return wanted < 1 ? 1 : wanted;
}

}  // namespace orv
