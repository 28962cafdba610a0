// The force evaluator that a step uses: the same numbers as ForceX, ForceY and
// ForceZ of core/law.h, bit for bit, with the shared work done once.
//
// - One pair scalar serves the three components of a pair; how it is computed
//   is told in core/lawfast_scalar.h.
// - The exponential and the logarithm are those of the request's math: the
//   correctly rounded ones, or for version 1.1's bits the x87's own
//   instructions inline (else the C library's kernels without their errno
//   wrappers), each where it passes the check of core/mathkernels.h.
// - Which pairs are needed is worked out once for each set of present taons
//   and target slots, and kept while the next evaluations ask for the same;
//   so is the plan of the pair scalars for each set of parameters and switches.
// - Each pair gives the force terms of both its directions at once, from one
//   quotient (sigma u) / r: the row sums then only add them up.
// - A pair whose every term is certainly 0 (a quiet pair, see QuietBox in
//   core/lawfast_scalar.h) is not computed, and its row sums leave it out;
//   most quiet pairs are found by a rough test in doubles made once per
//   evaluation, the rest by the exact one.
// - Pair scalars and row sums are spread over the process's law threads (see
//   PoolLease in core/workerpool.h), as many as the work of the step calls
//   for and the steps' times bear out (see core/lawfast_threads.h), in one
//   hand-off; every sum still runs over its partners in ascending slot
//   order, so the thread count never changes a bit.
//
// Its rooms: this one takes the request and keeps the pair list and the plan;
// core/lawfast_schedule.h hands pairs and rows to the threads;
// core/lawfast_kernel.h computes the pairs' force terms in batches and sums
// the rows; core/lawfast_scalar.h computes the pair scalars of a batch.
#pragma once

#include <cstdint>
#include <mutex>
#include <vector>

#include "core/global.h"
#include "core/law.h"
#include "core/lawfast_scalar.h"
#include "core/lawfast_threads.h"
#include "core/mathkernels.h"
#include "core/workerpool.h"

namespace orv {

// Work on one target slot k with its force, done as soon as that force is
// summed, on the thread that summed it: what the caller would otherwise do
// slot by slot once the evaluation is over, spread over the law threads. It
// runs after every pair scalar of the evaluation, so it may change the
// positions the request points to, but only slot k's own data; the step's
// moves write other arrays, since each line of the positions that a law
// thread had read would cost such a write a round to the other core. The
// error flags it raises fail the evaluation like those of the law.
struct SlotWork {
  void (*run)(void* context, int k, Extended fx, Extended fy, Extended fz) = nullptr;
  void* context = nullptr;
};

// What one evaluation needs: the slots whose force is wanted and where every
// taon stands at that moment.
struct ForceRequest {
  int slotCount = 0;  // N
  const SlotArray<uint8_t>* present = nullptr;
  const SlotArray<Extended>* x = nullptr;
  const SlotArray<Extended>* y = nullptr;
  const SlotArray<Extended>* z = nullptr;
  const TRunParameters* parameters = nullptr;
  LawSwitches law;
  SlotArray<bool> target{};  // slots whose force is wanted
  bool xOnly = false;        // only the x component (fy and fz of afterSum are then 0)
  SlotWork afterSum;         // none unless run is set
};

// The request for the positions and parameters held in state.
ForceRequest RequestFor(const GlobalState& state, const LawSwitches& law);

struct ForceResult {
  SlotArray<Extended> fx{}, fy{}, fz{};
};

// The pairs (k, j), k < j, whose pair scalar some target needs, for one set of
// present taons and targets.
struct PairList {
  struct Pair {
    uint8_t k = 0, j = 0;
    bool kj = false;  // k is a target and j present: k needs the scalar of partner j
    bool jk = false;  // and the other way round
  };
  int n = 0;
  SlotArray<uint8_t> present{};
  SlotArray<bool> target{};
  std::vector<Pair> pairs;        // by k, then j, ascending
  std::vector<uint16_t> pairOf;   // cell k * (n + 1) + j of a listed pair: its index in pairs
  std::vector<uint8_t> targets;   // the target slots, ascending
  std::vector<uint8_t> partners;  // the present slots, ascending
  SlotArray<int> groupOf{};
  std::array<bool, 4> usedGroups{};  // groups of the partners that some target pairs with

  bool Matches(const ForceRequest& rq) const;
  // The same slots present as in rq (the targets aside).
  bool SamePresent(const ForceRequest& rq) const;
  void Build(const ForceRequest& rq);
  // The cell of row k, partner j, in pairOf.
  size_t Cell(int k, int j) const {
    return static_cast<size_t>(k) * static_cast<size_t>(n + 1) + static_cast<size_t>(j);
  }
};

// What the row sum of slot k adds for partner j: the three components of the
// pair's force on k, packed into 32 bytes, two to a cache line.
struct alignas(32) ForceTerms {
  PackedExtended x, y, z;
};
static_assert(sizeof(ForceTerms) == 32);

class ForceEvaluator {
 public:
  ForceEvaluator();
  // An evaluator on the routines m, which must outlive it, in place of those
  // of the request's math: what a benchmark counts the calls of a step with.
  explicit ForceEvaluator(const MathRoutines& m);

  // The forces on every target slot. Returns false when a floating-point flag
  // that counts as an error was raised anywhere in the evaluation; the result
  // is then unusable and the plain law tells which error it is. threads < 1
  // means as many as the work calls for, threads >= 1 at most that many (see
  // ThreadChoice in core/lawfast_threads.h).
  bool Evaluate(const ForceRequest& request, ForceResult& result, int threads);
  // The same for a request whose afterSum takes every force: nothing else is
  // written (the law threads' stores of forces that nobody reads took lines
  // of the caller's in every row sum).
  bool Evaluate(const ForceRequest& request, int threads);

  // Takes the thread count of Evaluate as it stands, whatever the work: what
  // tests of the schedule and benchmarks of a given count need.
  void SetExactThreads(bool exact) { exactThreads_ = exact; }

  // The pairs that were not quiet in the last evaluation (every term of a
  // quiet pair is certainly 0, see QuietBox in core/lawfast_scalar.h).
  int LivePairs() const { return livePairs_; }

  // Starts the law threads that evaluations on `threads` threads may use, so
  // that the first step does not pay for them (nothing for 1).
  void StartThreads(int threads);

 private:
  // What the plan of the last evaluation was made from: the steps of a run
  // share it, and making it took a few microseconds of each step before any
  // law thread could start.
  struct PlanInputs {
    TRunParameters parameters;
    bool expOn = false;
    LawMath math = LawMath::Correct;
    std::array<bool, 4> groups{};
    bool Matches(const TRunParameters& p, bool exp, LawMath m,
                 const std::array<bool, 4>& used) const;
  };
  // The plan for the request's parameters, switches and groups, made anew
  // when they changed since the last evaluation; nullptr when its own
  // arithmetic raised an error flag.
  const ScalarPlan* PlanFor(const ForceRequest& request);
  // Evaluate, with the forces written to *result unless it is nullptr.
  bool EvaluateInto(const ForceRequest& request, ForceResult* result, int threads);

  std::mutex mutex_;                         // one evaluation at a time
  const MathRoutines* fixedMath_ = nullptr;  // else those of the request's math
  PairList pairs_;
  bool planMade_ = false;  // plan_ was made from planInputs_
  PlanInputs planInputs_;
  ScalarPlan plan_;
  std::vector<ForceTerms> terms_;  // the terms on k from j in cell k * (n + 1) + j
  std::vector<uint8_t> live_;      // by pair: which of its directions are live
  bool exactThreads_ = false;
  ThreadChoice choice_;  // unless exactThreads_
  int livePairs_ = -1;   // of the last evaluation on pairs_, -1 before the first
};

// The number of threads that `threads` asks for: itself, or one per usable
// CPU when it is below 1; never more than there are slots.
int ThreadCount(int threads);

}  // namespace orv
