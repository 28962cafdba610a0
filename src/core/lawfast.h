// The force evaluator that a step uses: the same numbers as ForceX, ForceY and
// ForceZ of core/law.h, bit for bit, with the shared work done once.
//
// - One pair scalar serves the three components of a pair.
// - ln x is taken once for the three powers of x in a shape term, ln r once for
//   the r^-2 of all five terms; where w * q * r is x itself (w = 1) its
//   logarithm is that of x.
// - Reciprocals, the powers (w * q)^-1 and the constant factors of the
//   exponential part are computed once per evaluation, for the groups in use.
// - A term of the pair scalar that the groups of both slots give alike (the
//   distance is bitwise symmetric) is computed once for both directions.
// - Pair scalars and row sums are spread over worker threads; every sum still
//   runs over its partners in ascending slot order, so the thread count never
//   changes a bit.
#pragma once

#include <mutex>
#include <vector>

#include "core/global.h"
#include "core/law.h"
#include "core/workerpool.h"

namespace orv {

// What one evaluation needs: the slots whose force is wanted and where every
// taon stands at that moment.
struct ForceRequest {
  int SlotCount = 0;  // N
  const SlotArray<uint8_t>* Present = nullptr;
  const SlotArray<Extended>* X = nullptr;
  const SlotArray<Extended>* Y = nullptr;
  const SlotArray<Extended>* Z = nullptr;
  const TRunParameters* Parameters = nullptr;
  LawSwitches Law;
  SlotArray<bool> Target{};  // slots whose force is wanted
  bool XOnly = false;        // only the x component
};

// The request for the positions and parameters held in state.
ForceRequest RequestFor(const GlobalState& state, const LawSwitches& law);

struct ForceResult {
  SlotArray<Extended> FX{}, FY{}, FZ{};
};

class ForceEvaluator {
 public:
  ForceEvaluator() = default;

  // The forces on every target slot. Returns false when a floating-point flag
  // that counts as an error was raised anywhere in the evaluation; the result
  // is then unusable and the plain law tells which error it is. threads < 1
  // means one per core.
  bool Evaluate(const ForceRequest& request, ForceResult& result, int threads);

 private:
  std::mutex mutex_;  // one evaluation at a time
  WorkerPool pool_;
  std::vector<Extended> beta_;  // pair scalar of (k, j) at k * (N + 1) + j
  std::vector<Extended> dist_;  // distance of (k, j), same layout
};

// The evaluator that Step uses, shared by every caller in the process.
ForceEvaluator& SharedForceEvaluator();

// The number of threads that `threads` asks for: itself, or one per core when
// it is below 1; never more than there are slots.
int ThreadCount(int threads);

}  // namespace orv
