// Who works on what, and when, in one fast evaluation: the participants take
// pairs in chunks, each from its own block first and then from the others',
// wait until every pair taken is done once none is left, and then sum rows,
// each its own block first: as many blocks as the rows' cells make worth it,
// since a row summed on another thread than the one that goes on with the
// step costs its lines. Nothing waits for a participant that has not
// started: the others take its pairs and its rows, so that the law threads'
// pool may leave it out. The arithmetic is the kernel's
// (core/lawfast_kernel.h); nothing here touches a number, so the thread
// count never changes a bit.
#pragma once

#include <atomic>
#include <cstdint>

#include "core/global.h"
#include "core/lawfast_kernel.h"

namespace orv {

class EvaluationSchedule {
 public:
  EvaluationSchedule(PairKernel& kernel, int participants);

  // One participant's part: pairs until none is left, then, once every pair
  // is done, rows until none is left. Each thread tests its own flags.
  void Run(int participant);

  // True when some participant raised an error flag.
  bool Failed() const { return failed_.load(); }
  // The pairs that were not quiet, once every participant is done.
  int LivePairs() const { return live_.load(std::memory_order_relaxed); }

 private:
  // Counters that every participant updates, each on a cache line of its own,
  // apart from the fields the participants only read.
  struct alignas(64) SharedCounter {
    std::atomic<int> value{0};
  };

  int BlockStart(int b) const;
  int PairBlockStart(int p) const;
  bool TakePairs(std::atomic<int>& next, int last, int& c, int& end) const;
  bool CountPairsDone(int taken);
  void PairsDone(int taken);
  void TestFlags();

  PairKernel& kernel_;
  const int pairCount_;
  const int rowCount_;
  const int participants_;
  const int rowBlocks_;                             // participants 0 .. rowBlocks_ - 1 sum rows
  SharedCounter pairCursor_[MaxTaons];              // next pair of each participant's block
  SharedCounter rowCursor_[MaxTaons];               // next row of each participant's block
  alignas(64) std::atomic<uint32_t> pairsDone_{0};  // pairs whose terms are written
  std::atomic<int> doneSleepers_{0};
  alignas(64) std::atomic<bool> failed_{false};
  std::atomic<int> live_{0};
};

}  // namespace orv
