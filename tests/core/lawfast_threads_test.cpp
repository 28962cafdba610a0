#include "core/lawfast_threads.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace orv {
namespace {

// Evaluations that take `one` us on one thread and `many` on more, chosen
// by c for `n` evaluations; what they took in all, and how many ran on more
// than one thread.
struct Runs {
  double micros = 0;
  int onMany = 0;
};
// The model's foretold speed-up of the proposal, below SureSpeedUp.
constexpr double Unsure = 2;

Runs RunFor(ThreadChoice& c, int n, double one, double many, int proposed = 8) {
  Runs r;
  for (int i = 0; i < n; ++i) {
    const int t = c.Next(proposed, Unsure);
    const double us = t > 1 ? many : one;
    c.Took(t, us);
    r.micros += us;
    r.onMany += t > 1 ? 1 : 0;
  }
  return r;
}

TEST(ThreadChoice, AProposalOfOneThreadIsOneAndTeachesNothing) {
  ThreadChoice c;
  EXPECT_EQ(RunFor(c, 50, 5, 1, 1).onMany, 0);
  // The times of those evaluations are not taken for one thread's: the
  // proposal of more is measured, then one thread.
  EXPECT_EQ(c.Next(8, Unsure), 8);
}

// Where the model foretells a large gain, its proposal runs from the start
// and one thread is never measured, and the times teach nothing.
TEST(ThreadChoice, TakesAProposalTheModelIsSureOfAsItStands) {
  ThreadChoice c;
  for (int i = 0; i < 10000; ++i) {
    ASSERT_EQ(c.Next(15, ThreadChoice::SureSpeedUp), 15) << i;
    c.Took(15, 500);  // slower than one thread's 50 below, yet not measured
  }
  // Unsure again: the proposal's threads are warm, so its first evaluation
  // counts; then one thread's warm-up and measurement.
  const int firsts[] = {15, 1, 1, 1};
  for (const int want : firsts) {
    const int t = c.Next(15, Unsure);
    EXPECT_EQ(t, want);
    c.Took(t, t > 1 ? 100 : 50);
  }
}

// Both counts are measured first, each after a warm-up that is not counted;
// then the faster runs, the slower measured now and then, so seldom that
// the measuring costs about 1 % of the time, whichever is faster.
TEST(ThreadChoice, KeepsToTheFasterAndMeasuresTheSlowerSeldom) {
  const struct {
    double one, many;
  } cases[] = {{50, 100}, {250, 50}, {3300, 270}, {60, 59}, {11, 30}};
  for (const auto& k : cases) {
    SCOPED_TRACE(testing::Message() << k.one << " us on one thread, " << k.many << " on many");
    ThreadChoice c;
    const int firsts[] = {8, 8, 1, 1};
    for (const int want : firsts) {
      const int t = c.Next(8, Unsure);
      EXPECT_EQ(t, want);
      c.Took(t, t > 1 ? k.many : k.one);
    }
    const int n = 20000;
    const Runs r = RunFor(c, n, k.one, k.many);
    const double best = n * std::min(k.one, k.many);
    EXPECT_LT(r.micros, best * 1.015);
    // Where the two differ much, nearly every evaluation runs on the faster.
    if (k.one >= 2 * k.many) {
      EXPECT_GT(r.onMany, n * 98 / 100);
    }
    if (k.many >= 2 * k.one) {
      EXPECT_LT(r.onMany, n * 2 / 100);
    }
  }
}

TEST(ThreadChoice, FollowsAChangeOfWhichIsFaster) {
  ThreadChoice c;
  RunFor(c, 100, 50, 100);  // one thread faster
  // The machine got quiet: many threads now take a fifth of one's time.
  RunFor(c, 4 * ThreadChoice::MostBetween, 50, 10);
  EXPECT_GT(RunFor(c, 100, 50, 10).onMany, 95);
  // And busy again.
  RunFor(c, 4 * ThreadChoice::MostBetween, 50, 200);
  EXPECT_LT(RunFor(c, 100, 50, 200).onMany, 5);
}

TEST(ThreadChoice, ForgetMeasuresBothAgain) {
  ThreadChoice c;
  RunFor(c, 100, 50, 100);
  ASSERT_EQ(c.Next(8, Unsure), 1);
  c.Forget();
  EXPECT_EQ(c.Next(8, Unsure), 8);
}

}  // namespace
}  // namespace orv
