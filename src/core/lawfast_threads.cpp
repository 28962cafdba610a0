#include "core/lawfast_threads.h"

#include <algorithm>

#include "core/global.h"

namespace orv {

namespace {

// The model's time of a step of `work` nanoseconds on t threads.
double NanosOn(double work, int t) {
  return t <= 1 ? work : work / t + GoParallelNanos + ThreadNanos * (t - 1);
}

double WorkNanos(int livePairs, int pairs) {
  return LivePairNanos * livePairs + ListedPairNanos * pairs;
}

}  // namespace

int ThreadsFor(int threads, int livePairs, int pairs, int cpus) {
  int most = cpus < MaxTaons ? cpus : MaxTaons;
  if (threads >= 1 && threads < most) most = threads;
  const double work = WorkNanos(livePairs, pairs);
  int best = 1;
  double bestNanos = work;
  for (int t = 2; t <= most; ++t) {
    const double nanos = NanosOn(work, t);
    if (nanos < bestNanos) best = t, bestNanos = nanos;
  }
  return best;
}

double ForetoldSpeedUp(int t, int livePairs, int pairs) {
  const double work = WorkNanos(livePairs, pairs);
  return work > 0 ? work / NanosOn(work, t) : 1;
}

void ThreadChoice::Estimate::Add(double sample, double weight) {
  micros = known ? micros + weight * (sample - micros) : sample;
  known = true;
}

int ThreadChoice::Faster() const {
  return one_.micros <= many_.micros ? 1 : proposed_;
}

int ThreadChoice::Slower() const {
  return Faster() == 1 ? proposed_ : 1;
}

// How many evaluations of the faster count pass between two measurements
// of the slower: what a measurement loses against the faster (two
// evaluations, the warm-up and the one counted) a hundred times over.
int ThreadChoice::Between() const {
  const double fast = std::min(one_.micros, many_.micros);
  const double loss = std::max(one_.micros, many_.micros) - fast;
  if (!(fast > 0)) return FewestBetween;
  const double between = 2 * 100 * loss / fast;
  return between < FewestBetween ? FewestBetween
         : between > MostBetween ? MostBetween
                                 : static_cast<int>(between);
}

int ThreadChoice::Next(int proposed, double foretold) {
  chosen_ = proposed > 1 && foretold < SureSpeedUp;
  if (!chosen_) return proposed > 1 ? proposed : 1;
  // A new proposal keeps the estimate of the old: the work changed little
  // since the last evaluation, and the estimate follows it.
  proposed_ = proposed;
  if (trial_ > 1) trial_ = proposed_;
  if (!many_.known) return proposed_;
  if (!one_.known) return 1;
  if (trial_ == 0 && ++since_ >= Between()) trial_ = Slower(), since_ = 0;
  return trial_ != 0 ? trial_ : Faster();
}

void ThreadChoice::Took(int threads, double micros) {
  const bool warm = threads == last_;
  last_ = threads;
  // An evaluation that the model kept on one thread says nothing of the
  // choice (a small phase between large ones).
  if (!chosen_ || !warm) return;
  // The count in use often, the slower one seldom: its one sample counts more.
  const bool trial = trial_ != 0;
  if (trial && (threads > 1) == (trial_ > 1)) trial_ = 0;
  const double weight = trial ? 0.5 : 0.25;
  if (threads > 1) {
    many_.Add(micros, weight);
  } else {
    one_.Add(micros, weight);
  }
}

void ThreadChoice::Forget() {
  *this = ThreadChoice();
}

}  // namespace orv
