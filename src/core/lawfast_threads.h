// How many law threads a fast evaluation takes. A model of a step's cost
// (ThreadsFor) proposes a count from the work the last evaluation did; the
// evaluator's ThreadChoice then times the steps on that count and on one
// thread, and takes the faster: the model's costs are those of a quiet
// machine, and what the proposed threads actually give depends on the load
// of the machine and on which cores the system gives them. The thread
// count never changes a bit.
#pragma once

namespace orv {

// What the threads of a step cost, in nanoseconds, measured with
// bench/step_bench.cpp (BM_ThreadCosts) on one evaluator, the absent slots
// parked far away:
// - LivePairNanos and ListedPairNanos: one thread's time for a pair that is
//   not quiet, and for a listed pair beyond its scalar (its box test, its
//   live mark, its cell in a row sum), fitted to one-thread steps of 1, 10,
//   25, 50 and 100 present taons (6.8, 48, 230, 889 and 3325 us, medians
//   of three; the fit's fixed 5.4 us of a step is no work that threads
//   share);
// - GoParallelNanos and ThreadNanos: what going parallel at all and each
//   thread more add to a step of one present taon, where there is next to
//   no work to share: 6.8 us on one thread, 10.2 on two, 11.1 on four, 12.8
//   on eight, 13.2 on 15, at load 3-4. Steps with more work lose more to
//   the lines that pass between the cores; ThreadChoice measures what is
//   left.
inline constexpr double LivePairNanos = 660;
inline constexpr double ListedPairNanos = 13;
inline constexpr double GoParallelNanos = 4000;
inline constexpr double ThreadNanos = 300;

// The threads for an evaluation of `pairs` listed pairs of which `livePairs`
// are expected not to be quiet, on at most `cpus` CPUs: as many as make the
// step fastest by the costs above, at least 1, at most cpus and, when
// `threads` is at least 1, at most `threads`. A step of work W takes about W
// on one thread and W / t + GoParallelNanos + (t - 1) ThreadNanos on t.
int ThreadsFor(int threads, int livePairs, int pairs, int cpus);

// What the costs above foretell a step on t threads to take against one
// thread's (1 for t = 1).
double ForetoldSpeedUp(int t, int livePairs, int pairs);

// The choice between one thread and the model's proposal, by the measured
// time of the evaluations on each. The first evaluations measure both (the
// first on a count after another is a warm-up: threads that slept wake, and
// their caches fill, so that it is not counted); then the faster runs, and
// the other is measured again now and then, the more seldom the more it
// loses, so that measuring costs about a hundredth of the time. A proposal
// that the model foretells at least SureSpeedUp times as fast as one thread
// is taken as it stands: there no load of a machine has made the threads
// slower than one (25 present taons ran 1.3-1.8 times as fast on threads as
// on one at load 15-25, where the model foretells 9.7), and a one-thread
// step measured at the start of each short run took the 100-taon cloud's
// 200-step runs 12 % longer.
class ThreadChoice {
 public:
  static constexpr double SureSpeedUp = 6;

  // The count for the next evaluation, for the model's proposal and what it
  // foretells that count to give against one thread.
  int Next(int proposed, double foretold);
  // The wall time of the evaluation just run on `threads` threads (fewer
  // than Next said when the law threads were busy or could not be started).
  void Took(int threads, double micros);
  // Forgets what was measured: other taons are present.
  void Forget();

  // Evaluations between two measurements of the count that is not in use,
  // at the least and at the most.
  static constexpr int FewestBetween = 16;
  static constexpr int MostBetween = 4096;

 private:
  struct Estimate {
    double micros = 0;
    bool known = false;
    void Add(double sample, double weight);
  };
  int Faster() const;
  int Slower() const;
  int Between() const;

  int proposed_ = 1;
  Estimate one_, many_;  // on one thread and on proposed_
  int last_ = 0;         // the count of the last evaluation
  int since_ = 0;        // evaluations since the slower count was measured
  int trial_ = 0;        // the slower count while it is measured again, else 0
  bool chosen_ = false;  // the last Next chose between counts
};

}  // namespace orv
