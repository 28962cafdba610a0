// The arithmetic of one fast evaluation: the force terms of pairs, batched
// into pair scalars, and the row sums that add them up. Who computes which
// pairs and rows, and when, is core/lawfast_schedule.h's job.
#pragma once

#include "core/lawfast.h"
#include "core/lawfast_scalar.h"
#include "core/mathkernels.h"

namespace orv {

class PairKernel {
 public:
  PairKernel(const ForceRequest& rq, const ScalarPlan& plan, const PairList& pairs,
             const MathRoutines& math, ForceResult* out, ForceTerms* terms, uint8_t* live);

  // Pairs gathered until their pair scalars fill a batch: one per thread,
  // kept across the pairs it takes, so that only its last batch runs short.
  class Batch {
    friend class PairKernel;
    // How a pair's force terms come from the lanes of a batch.
    enum class As : uint8_t {
      Shared,  // both directions from one lane
      Both,    // both directions, from two lanes
      KJ,      // k's direction alone
      JK,      // j's direction alone
    };
    int lanes = 0, pairs = 0;
    int live = 0;  // pairs that were not quiet, over every call
    std::array<const PairList::Pair*, BatchScalars> pair{};
    std::array<As, BatchScalars> as{};
    std::array<uint8_t, BatchScalars> lane{};  // the first lane of each pair
    ScalarBatch scalars;
  };

  int PairCount() const { return static_cast<int>(pairs_.pairs.size()); }
  int RowCount() const { return static_cast<int>(pairs_.targets.size()); }
  int PartnerCount() const { return static_cast<int>(pairs_.partners.size()); }

  // The force terms of pairs [begin, end) of the pair list, through batch: a
  // pair left in the batch gets its terms when a later call fills it or
  // Finish computes what is left.
  void Pairs(int begin, int end, Batch& batch);
  void Finish(Batch& batch);

  // The pairs that the batch took as not quiet.
  static int LivePairs(const Batch& batch) { return batch.live; }

  // The force on the target of row `row` (ascending slots) summed over its
  // partners in ascending order, written out and handed to afterSum.
  void SumRow(int row);

 private:
  using As = Batch::As;

  Extended Distance(int k, int j) const;
  // Where the force terms of slot k with partner j lie: row k holds every
  // term its sum adds, so that the sum reads consecutive lines, as few as the
  // terms fill. The pair (k, j) writes its other direction into row j, among
  // lines that other threads' pairs write too: a store waits for no line,
  // while the row sums wait for every one they load.
  ForceTerms& Terms(int k, int j) { return terms_[k * stride_ + j]; }
  // Which directions of pair p are live (KJLive, JKLive): a byte a pair, in
  // the pairs' order, so that a chunk of pairs marks consecutive bytes. Laid
  // out by cell, a byte in each target's row, the marks of a chunk took a
  // line each from the core that summed that row in the last evaluation.
  static constexpr uint8_t KJLive = 1, JKLive = 2;
  uint8_t& Live(const PairList::Pair& p) { return live_[&p - pairs_.pairs.data()]; }
  Extended Sigma(int k, int j) const { return sigma_[(k - j) % 2 != 0]; }
  Extended GroupA(int j) const { return plan_.groups[pairs_.groupOf[j]].A; }

  // True when every direction that pair p wants is certainly quiet by the
  // rough places of its slots.
  bool RoughlyQuiet(const PairList::Pair& p) const;
  void Add(const PairList::Pair& p, Batch& batch);
  void AddLive(const PairList::Pair& p, bool kj, bool jk, Extended r, Batch& batch);
  void NaNPair(const PairList::Pair& p);
  void DirectionTerms(int k, int j, Extended r, Extended beta);
  void BothDirectionTerms(int k, int j, Extended r, Extended betaKJ, Extended betaJK);

  const ForceRequest& rq_;
  const ScalarPlan& plan_;
  const PairList& pairs_;
  const MathRoutines& math_;
  ForceResult* const out_;  // nullptr: the forces go to afterSum alone
  ForceTerms* const terms_;
  uint8_t* const live_;
  const int stride_;
  Extended sigma_[2] = {0, 0};   // sign of a pair an even / odd number of slots apart
  SlotArray<RoughPoint> rough_;  // of slots 1..N, made where some quiet box is on
};

}  // namespace orv
