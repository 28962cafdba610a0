#include "core/lawfast_schedule.h"

#include "core/extended.h"
#include "core/workerpool.h"

namespace orv {

namespace {

// Pairs that a thread takes at once from a block: a share of what is left
// in it, a fraction of it per participant, never fewer than PairChunkMin.
// The takes are small (7 pairs of a 330-pair block, for 100 taons on 15
// threads), and cheap while the owner works on its own block's line, so
// that a participant that comes to help with a late one's block takes
// little at once, and the participants reach the row sums close together.
// A third of what was left in the block let a helper take a third of it,
// and the others waited at the barrier for it (50 of a 340 us step).
constexpr int PairChunkMin = 4;
constexpr int PairShareDivisor = 3;
// Row cells (a target's partners) below which every row is summed on the
// calling thread, and the cells that make each further row block worth its
// own participant. A row summed on another thread costs the lines of its
// terms and of its move twice (there, and back to the thread that goes on
// with the step): BM_ThreadCosts on 15 threads, in turns, took ten present
// taons (1000 cells) 25 us a step on one block against 29-34 on two, and
// 25 present taons (2500 cells) 45-47 us on ten blocks, 49-50 on one or five
// and 54 on two.
constexpr int RowCellsAlone = 1500;
constexpr int RowCellsPerBlock = 250;
// How long a participant done with its pairs spins for the others before it
// sleeps.
constexpr int BarrierMicros = 100;

// The row blocks of an evaluation: one below RowCellsAlone cells, else one
// per RowCellsPerBlock cells, at most one per participant.
int RowBlocks(int rows, int partners, int participants) {
  const int cells = rows * partners;
  const int worth = cells < RowCellsAlone ? 1 : cells / RowCellsPerBlock;
  return worth < participants ? worth : participants;
}

}  // namespace

EvaluationSchedule::EvaluationSchedule(PairKernel& kernel, int participants)
    : kernel_(kernel),
      pairCount_(kernel.PairCount()),
      rowCount_(kernel.RowCount()),
      participants_(participants),
      rowBlocks_(RowBlocks(kernel.RowCount(), kernel.PartnerCount(), participants)) {
  // Plain stores: the hand-off to the law threads publishes them. The
  // cursors lie on this object, at the same place every step, and the last
  // evaluation's threads left their lines in their own caches: a sequentially
  // consistent store would wait for each line in turn.
  for (int b = 0; b < participants_; ++b) {
    pairCursor_[b].value.store(PairBlockStart(b), std::memory_order_relaxed);
  }
  for (int b = 0; b < rowBlocks_; ++b) {
    rowCursor_[b].value.store(BlockStart(b), std::memory_order_relaxed);
  }
}

void EvaluationSchedule::Run(int participant) {
  ClearFloatFlags();
  PairKernel::Batch batch;
  // Each participant takes the pairs of its own block first, then those left
  // in the others': its cursor's line stays in its own cache until the
  // first participant done with its block comes to help (one counter that
  // every participant took its chunks from cost each take a line that
  // another core had just written).
  int taken = 0;
  for (int b = 0; b < participants_; ++b) {
    const int block = (participant + b) % participants_;
    std::atomic<int>& cursor = pairCursor_[block].value;
    const int last = PairBlockStart(block + 1);
    if (b > 0 && cursor.load(std::memory_order_relaxed) >= last) continue;
    for (int c = 0, end = 0; TakePairs(cursor, last, c, end); taken += end - c) {
      kernel_.Pairs(c, end, batch);
    }
  }
  kernel_.Finish(batch);
  if (taken > 0) live_.fetch_add(PairKernel::LivePairs(batch), std::memory_order_relaxed);
  TestFlags();
  if (participant >= rowBlocks_) {
    CountPairsDone(taken);
    return;
  }
  if (participants_ > 1) PairsDone(taken);
  if (Failed()) return;
  // Each participant sums the rows of its own block first, then helps
  // with the blocks of the others: a participant that the system keeps
  // waiting holds up nobody, and the cursors are shared only at the end.
  // A block already taken up is passed by with a look at its cursor: a
  // fetch_add would take the line from its owner, who is still summing.
  for (int b = 0; b < rowBlocks_; ++b) {
    const int block = (participant + b) % rowBlocks_;
    std::atomic<int>& cursor = rowCursor_[block].value;
    const int last = BlockStart(block + 1);
    if (b > 0 && cursor.load(std::memory_order_relaxed) >= last) continue;
    for (int i = cursor.fetch_add(1); i < last; i = cursor.fetch_add(1)) kernel_.SumRow(i);
  }
  TestFlags();
}

// The first row of block b: the rows in rowBlocks_ blocks alike.
int EvaluationSchedule::BlockStart(int b) const {
  return rowCount_ * b / rowBlocks_;
}

// The first pair of participant p's block: the pairs in one block a
// participant, alike.
int EvaluationSchedule::PairBlockStart(int p) const {
  return static_cast<int>(static_cast<int64_t>(pairCount_) * p / participants_);
}

void EvaluationSchedule::TestFlags() {
  FloatError::Kind kind;
  if (RaisedFloatError(kind)) failed_.store(true);
}

// Takes the next pairs [c, end) of a block whose cursor is `next` and whose
// pairs end at `last`; false when none is left in it.
bool EvaluationSchedule::TakePairs(std::atomic<int>& next, int last, int& c, int& end) const {
  c = next.load(std::memory_order_relaxed);
  for (;;) {
    if (c >= last) return false;
    int take = (last - c) / (PairShareDivisor * participants_);
    if (take < PairChunkMin) take = PairChunkMin;
    end = c + take < last ? c + take : last;
    if (next.compare_exchange_weak(c, end)) return true;
  }
}

// Counts the `taken` pairs done; true for the participant that completed
// them all. The flags of the pairs were tested before the count, so that
// Failed() after it sees them.
bool EvaluationSchedule::CountPairsDone(int taken) {
  const uint32_t all = static_cast<uint32_t>(pairCount_);
  if (taken == 0 || pairsDone_.fetch_add(static_cast<uint32_t>(taken)) + taken != all) {
    return false;
  }
  WakeSleepers(pairsDone_, doneSleepers_);
  return true;
}

// Counts the `taken` pairs done, then waits until every pair is: a
// participant that came too late for any pair waits for those that took them,
// never the other way round.
void EvaluationSchedule::PairsDone(int taken) {
  if (CountPairsDone(taken)) return;
  const uint32_t all = static_cast<uint32_t>(pairCount_);
  for (uint32_t seen = pairsDone_.load(); seen != all; seen = pairsDone_.load()) {
    WaitForChange(pairsDone_, seen, doneSleepers_, BarrierMicros);
  }
}

}  // namespace orv
