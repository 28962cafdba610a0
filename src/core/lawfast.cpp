/*
 * Answers a force request in one locked pass that reuses what the previous evaluation left behind.
 * The pair list is rebuilt when the present slots or targets change, and the scalar plan, which
 * depends on the groups that list uses, is looked up after it. A thread count is then chosen, and
 * a schedule runs the pair kernel on the law threads or on the caller's own. The time taken and
 * the number of live pairs are kept to guide the next call. A false return leaves it to the caller
 * to find the error, as ForcesOf does by running the plain law.
 */
#include "core/lawfast.h"

#include <chrono>

#include "core/lawfast_kernel.h"
#include "core/lawfast_schedule.h"

namespace orv {

// The request points into the state instead of copying it, so the state must outlive its use. No
// target is set here: the caller marks the slots it wants.
ForceRequest RequestFor(const GlobalState& state, const LawSwitches& law) {
  ForceRequest rq;
  rq.slotCount = LawSlotCount(state);
  rq.present = &state.TaonPresent;
  rq.x = &state.TaonX;
  rq.y = &state.TaonY;
  rq.z = &state.TaonZ;
  rq.parameters = &state.RunParameters;
  rq.law = law;
  return rq;
}

// The bytes are compared as they are, so a present slot going from 1 to 2 also counts as a change;
// that costs only a rebuild.
bool PairList::SamePresent(const ForceRequest& rq) const {
  return n == rq.slotCount && present == *rq.present;
}

bool PairList::Matches(const ForceRequest& rq) const {
  return SamePresent(rq) && target == rq.target;
}

void PairList::Build(const ForceRequest& rq) {
  n = rq.slotCount;
  present = *rq.present;
  target = rq.target;
  pairs.clear();
  // Unlisted pairs keep 0, which is also the index of the first listed pair, so a cell means
  // something only for a pair known to be listed.
  pairOf.assign(static_cast<size_t>(n + 1) * static_cast<size_t>(n + 1), 0);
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
      // A target need not be present, but a partner must be. If slot 3 is an absent target and
      // slot 5 is present but no target, kj holds and jk does not.
      p.kj = target[k] && present[j] != 0;
      p.jk = target[j] && present[k] != 0;
      if (!p.kj && !p.jk) continue;
      // The narrow types suffice because the slot count is at most 100, which gives at most 100 *
      // 99 / 2 = 4950 pairs.
      const auto index = static_cast<uint16_t>(pairs.size());
      pairOf[Cell(k, j)] = index;
      pairOf[Cell(j, k)] = index;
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
  for (int k = 1; k <= request.slotCount; ++k) anyTarget = anyTarget || request.target[k];
  // Without a target the call succeeds at once and leaves the result, the kept pair list and
  // LivePairs as they were.
  if (!anyTarget) return true;

  if (!pairs_.Matches(request)) {
    // Other targets alone (the phases of a step with blockade) keep the
    // measured thread times; other taons present make other work.
    if (!pairs_.SamePresent(request)) choice_.Forget();
    // The old live count says nothing about a new list; -1 makes the forecast below assume that
    // every listed pair is live.
    pairs_.Build(request), livePairs_ = -1;
  }
  const ScalarPlan* plan = PlanFor(request);
  if (plan == nullptr) return false;
  const size_t cells = static_cast<size_t>(pairs_.n + 1) * static_cast<size_t>(pairs_.n + 1);
  // The buffers only grow, so a smaller ensemble reuses them and cells may still hold terms of an
  // earlier evaluation.
  if (terms_.size() < cells) terms_.resize(cells);
  if (live_.size() < pairs_.pairs.size()) live_.resize(pairs_.pairs.size());
  const int pairCount = static_cast<int>(pairs_.pairs.size());
  // The live pairs of the last evaluation foretell those of this one: the
  // taons move little in a step, and the thread count changes no bit.
  const int expectedLive = livePairs_ >= 0 ? livePairs_ : pairCount;
  int wanted = ThreadCount(threads);
  if (!exactThreads_) {
    // The CPUs are asked for (a system call) only where the work pays a thread more.
    wanted = ThreadsFor(threads, expectedLive, pairCount, MaxTaons);
    if (wanted > 1) wanted = ThreadsFor(threads, expectedLive, pairCount, UsableCpus());
    wanted = choice_.Next(wanted, ForetoldSpeedUp(wanted, expectedLive, pairCount));
  }
  // The process's law threads, unless another evaluation holds them.
  const PoolLease lease;
  WorkerPool* pool = wanted > 1 ? lease.pool() : nullptr;
  const int count = pool != nullptr ? pool->Prepare(wanted) : 1;
  const MathRoutines& math = fixedMath_ != nullptr ? *fixedMath_ : RoutinesFor(request.law.math);
  PairKernel kernel(request, *plan, pairs_, math, result, terms_.data(), live_.data());
  EvaluationSchedule schedule(kernel, count);
  const auto start = std::chrono::steady_clock::now();
  if (count > 1) {
    pool->Run(
        count, [&schedule](int participant) { schedule.Run(participant); },
        WorkerPool::Late::LeftOut);
  } else {
    schedule.Run(0);
  }
  if (!exactThreads_) {
    // The time is booked under the count that really ran, which is 1 when the pool was not to be
    // had, not under the count wanted.
    choice_.Took(count,
                 std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start)
                     .count());
  }
  livePairs_ = schedule.LivePairs();
  return !schedule.Failed();
}

bool ForceEvaluator::PlanInputs::Matches(const TRunParameters& p, bool exp, LawMath m,
                                         const std::array<bool, 4>& used) const {
  if (exp != expOn || m != math || used != groups) return false;
  // All 19 parameters are compared, dt included, so a change of dt alone also makes a new plan.
  for (int k = 0; k < TRunParameters::Count; ++k) {
    if (!SameBits(p[k], parameters[k])) return false;
  }
  return true;
}

const ScalarPlan* ForceEvaluator::PlanFor(const ForceRequest& request) {
  const TRunParameters& p = *request.parameters;
  const bool expOn = request.law.ExpPartOn;
  const LawMath math = request.law.math;
  if (planMade_ && planInputs_.Matches(p, expOn, math, pairs_.usedGroups)) return &plan_;
  // MakeScalarPlan writes into plan_ itself, so the old plan is disowned first. If it fails, the
  // flag stays false and the next call tries again instead of using a half-made plan.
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

// For example, 0 on a machine with 8 usable CPUs gives 8, and 250 gives 100.
int ThreadCount(int threads) {
  if (threads < 1) threads = UsableCpus();
  return threads < MaxTaons ? threads : MaxTaons;
}

}  // namespace orv
