#include "core/lawfast.h"

#include <gtest/gtest.h>
#include <pthread.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cfenv>
#include <chrono>
#include <cstring>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "core/lawfast_kernel.h"
#include "core/lawfast_scalar.h"
#include "core/lawtest.h"
#include "core/mathkernels.h"
#include "core/run.h"
#include "core/workerpool.h"
#include "support/states.h"

namespace orv {
namespace {

using test::DefaultState;
using test::PlaceLattice;
using test::SameBits;

void SetGroup(GlobalState& s, int g, std::array<Extended, 6> values) {
  for (int letter = 0; letter < 6; ++letter) s.RunParameters.Group(g, letter) = values[letter];
}

enum class Params { Equal, OnlyADiffers, AllDiffer, TwoEqual, OneLetterEach };

void SetParams(GlobalState& s, Params p) {
  switch (p) {
    case Params::Equal:
      break;
    case Params::OnlyADiffers:
      s.RunParameters.A3 = 2;
      break;
    case Params::AllDiffer:
      SetGroup(s, 2, {0.5L, 1.2L, 1.8L, 3.3L, 4.4L, 2.5L});
      SetGroup(s, 3, {1.5L, 0.9L, 2.2L, 2.7L, 3.6L, 3.5L});
      break;
    case Params::TwoEqual:
      SetGroup(s, 2, {-0.7L, 1.1L, 2.1L, 2.9L, 4.2L, 3});
      SetGroup(s, 3, {-0.7L, 1.1L, 2.1L, 2.9L, 4.2L, 3});
      break;
    case Params::OneLetterEach:  // D2, and G3 with A3, differ from group 1
      s.RunParameters.D2 = 2.5L;
      s.RunParameters.G3 = 3.5L, s.RunParameters.A3 = 1.3L;
      break;
  }
}

// The forces the plain law gives, slot by slot.
ForceResult Transcribed(const GlobalState& s, const SlotArray<bool>& target, bool xOnly,
                        const LawSwitches& sw) {
  ForceResult r;
  for (int k = 1; k <= MaxTaons; ++k) {
    if (!target[k]) continue;
    r.fx[k] = ForceX(s, k, sw);
    if (xOnly) continue;
    r.fy[k] = ForceY(s, k, sw);
    r.fz[k] = ForceZ(s, k, sw);
  }
  return r;
}

bool SameForces(const ForceResult& a, const ForceResult& b) {
  return SameBits(a.fx, b.fx) && SameBits(a.fy, b.fy) && SameBits(a.fz, b.fz);
}

struct Ensemble {
  const char* name;
  Params params;
  LawSwitches law;
  int presentEvery;
  Extended spacing;
  int firstTarget, lastTarget;  // a range of targets, present or not
  bool xOnly;
  Extended oddValue;  // put into slot 7's x when not 0 (NaN, infinity)
};

const Extended kNaN = std::numeric_limits<Extended>::quiet_NaN();
const Extended kInf = std::numeric_limits<Extended>::infinity();

const Ensemble kEnsembles[] = {
    {"equal groups, all present", Params::Equal, {false, false}, 1, 0.7L, 1, 100, false, 0},
    {"equal groups, taoscope, exp part", Params::Equal, {true, true}, 2, 1.1L, 1, 100, false, 0},
    {"A3 differs", Params::OnlyADiffers, {false, true}, 2, 0.8L, 1, 100, false, 0},
    {"A3 differs, exp part", Params::OnlyADiffers, {true, false}, 3, 1.2L, 1, 100, false, 0},
    {"all groups differ", Params::AllDiffer, {false, false}, 2, 0.8L, 1, 100, false, 0},
    {"all differ, exp part", Params::AllDiffer, {true, true}, 2, 1.0L, 1, 100, false, 0},
    {"two groups equal", Params::TwoEqual, {true, false}, 2, 0.9L, 1, 100, false, 0},
    {"one letter differs", Params::OneLetterEach, {false, false}, 2, 0.9L, 1, 100, false, 0},
    {"one letter differs, exp part",
     Params::OneLetterEach,
     {true, true},
     2,
     1.1L,
     1,
     100,
     false,
     0},
    {"x only for 71-75", Params::AllDiffer, {false, false}, 1, 0.8L, 71, 75, true, 0},
    {"some targets", Params::Equal, {false, true}, 3, 0.8L, 40, 90, false, 0},
    {"a NaN position", Params::AllDiffer, {false, false}, 3, 0.8L, 1, 100, false, kNaN},
};

// A way for the evaluator to take its exponentials and logarithms: the
// routines of the request's math, or routines forced on it, and the math of
// the plain law that it must then match. On CI the request's x87 math always
// takes the inline forms, so the other sets run only here.
struct RoutineSet {
  const char* name;
  std::optional<MathRoutines> forced;  // none: those of the request's math
  LawMath math;
};

std::vector<RoutineSet> RoutineSets() {
  std::vector<RoutineSet> sets = {
      {"the request's correct math", std::nullopt, LawMath::Correct},
      {"the request's x87 math", std::nullopt, LawMath::X87},
      {"the correctly rounded routines", CorrectRoutines(), LawMath::Correct},
      {"the x87 inline forms", MathRoutines{&X87ExpRoutine, &X87LogRoutine, true, true},
       LawMath::X87},
      {"the x87 forms called", MathRoutines{&X87ExpRoutine, &X87LogRoutine}, LawMath::X87},
      {"expl and logl", LibraryRoutines(), LawMath::X87},
  };
  if (const std::optional<MathRoutines> kernels = WrapperFreeRoutines()) {
    sets.push_back({"the C library's kernels", *kernels, LawMath::X87});
  }
  return sets;
}

// Each test's thread counts are taken as they stand, so that few pairs too
// are spread over threads.
std::unique_ptr<ForceEvaluator> EvaluatorFor(const RoutineSet& set) {
  auto evaluator = set.forced ? std::make_unique<ForceEvaluator>(*set.forced)
                              : std::make_unique<ForceEvaluator>();
  evaluator->SetExactThreads(true);
  return evaluator;
}

// The routine sets are kept for the whole test: a forced evaluator keeps a
// reference to its routines.
const std::vector<RoutineSet>& AllRoutineSets() {
  static const std::vector<RoutineSet> sets = RoutineSets();
  return sets;
}

TEST(ForceEvaluator, GivesTheBitsOfThePlainLaw) {
  for (const RoutineSet& set : AllRoutineSets()) {
    SCOPED_TRACE(set.name);
    const std::unique_ptr<ForceEvaluator> evaluator = EvaluatorFor(set);
    for (const Ensemble& e : kEnsembles) {
      SCOPED_TRACE(e.name);
      GlobalState s = DefaultState();
      SetParams(s, e.params);
      PlaceLattice(s, 7, e.spacing, e.presentEvery);
      s.TaonPresent[7] = 1;
      if (e.oddValue != 0) s.TaonX[7] = e.oddValue;
      LawSwitches law = e.law;
      law.math = set.math;
      ForceRequest rq = RequestFor(s, law);
      for (int k = e.firstTarget; k <= e.lastTarget; ++k) rq.target[k] = true;
      rq.xOnly = e.xOnly;
      const ForceResult want = Transcribed(s, rq.target, e.xOnly, law);
      for (int threads : {1, 2, 3, 8}) {
        SCOPED_TRACE(threads);
        ForceResult got;
        ASSERT_TRUE(evaluator->Evaluate(rq, got, threads));
        EXPECT_TRUE(SameForces(got, want));
      }
    }
  }
}

// Few targets among many present taons, so that pairs want one direction
// alone, and few pairs, so that a thread's share ends in a partial batch of
// every size: the padding must leave every bit and raise no flag.
TEST(ForceEvaluator, PartialBatchesGiveTheBitsOfThePlainLaw) {
  for (const RoutineSet& set : AllRoutineSets()) {
    SCOPED_TRACE(set.name);
    const std::unique_ptr<ForceEvaluator> evaluator = EvaluatorFor(set);
    for (int present = 2; present <= 7; ++present) {
      for (Params params : {Params::Equal, Params::OnlyADiffers, Params::AllDiffer}) {
        GlobalState s = DefaultState();
        SetParams(s, params);
        PlaceLattice(s, 3, 0.9L, 1);
        for (int j = 1; j <= MaxTaons; ++j) s.TaonPresent[j] = j % 17 < present ? 1 : 0;
        const LawSwitches law{params == Params::OnlyADiffers, false, set.math};
        ForceRequest rq = RequestFor(s, law);
        for (int k = 1; k <= MaxTaons; k += present) rq.target[k] = true;
        const ForceResult want = Transcribed(s, rq.target, false, law);
        for (int threads : {1, 3}) {
          ForceResult got;
          ASSERT_TRUE(evaluator->Evaluate(rq, got, threads));
          EXPECT_TRUE(SameForces(got, want)) << present << " of 17, " << threads << " threads";
        }
      }
    }
  }
}

// A lone pair swept over distances: where the force is tiny its few
// surviving terms decide every bit, so each term that the evaluator takes as
// vanishing must truly vanish.
TEST(ForceEvaluator, GivesTheBitsOfThePlainLawForALonePairAtEveryDistance) {
  for (const RoutineSet& set : AllRoutineSets()) {
    SCOPED_TRACE(set.name);
    const std::unique_ptr<ForceEvaluator> evaluator = EvaluatorFor(set);
    for (bool expPart : {false, true}) {
      for (int step = 0; step <= 200; ++step) {
        GlobalState s = DefaultState();
        SetParams(s, Params::AllDiffer);
        s.TaonPresent[1] = s.TaonPresent[80] = 1;
        s.TaonX[80] = 0.2L + step * 0.05L;
        s.TaonY[80] = 0.01L * step;
        ForceRequest rq = RequestFor(s, {expPart, false, set.math});
        rq.target[1] = rq.target[80] = true;
        ForceResult got;
        ASSERT_TRUE(evaluator->Evaluate(rq, got, 1));
        EXPECT_TRUE(SameForces(got, Transcribed(s, rq.target, false, rq.law)))
            << "r = " << s.TaonX[80] << " exp " << expPart;
      }
    }
  }
}

// The evaluator skips a shape term from ShapeVanishStart on; the plain law
// must give exactly 0 there, without an error flag, for every q in the range
// the skip allows. Just below the start the term must still be non-zero, so
// that the skip covers the zeros a step meets.
TEST(ForceEvaluator, TermsTakenAsVanishingAreZeroInThePlainLaw) {
  for (int t = 0; t < ShapeTermCount; ++t) {
    const Extended start = ShapeVanishStart(t), w = ShapeWidth[t];
    SCOPED_TRACE(t);
    ASSERT_GT(start, 1.05L);
    ASSERT_LT(start, 2);
    for (Extended q : {1.0L, 0.2058L, 1.029L / 3.3L, 7.5L}) {
      for (Extended x : {start, std::nextafter(start, 2.0L), start * 1.001L, 2.0L, 30.0L, 999.9L}) {
        const Extended r = x / q;
        if (!(q * r >= start)) continue;  // r rounded below the start
        ClearFloatFlags();
        const Extended phi = ShapeTerm(q, w, r, LawMath::X87);
        FloatError::Kind kind;
        EXPECT_FALSE(RaisedFloatError(kind)) << "x = " << x << " q = " << q;
        EXPECT_EQ(phi, 0) << "x = " << x << " q = " << q;
      }
      EXPECT_NE(ShapeTerm(q, w, start * 0.97L / q, LawMath::X87), 0) << "q = " << q;
    }
  }
}

TEST(ForceEvaluator, ReportsEveryErrorWhateverTheThreads) {
  const struct {
    const char* name;
    void (*make)(GlobalState&);
  } cases[] = {
      {"two present taons on one point",
       [](GlobalState& s) {
         s.TaonX[95] = s.TaonX[94], s.TaonY[95] = s.TaonY[94], s.TaonZ[95] = s.TaonZ[94];
       }},
      {"absent target on a present taon",
       [](GlobalState& s) {
         s.TaonPresent[96] = 0;
         s.TaonX[96] = s.TaonX[97], s.TaonY[96] = s.TaonY[97], s.TaonZ[96] = s.TaonZ[97];
       }},
      {"an infinite position",
       [](GlobalState& s) { s.TaonX[7] = std::numeric_limits<Extended>::infinity(); }},
      {"zero C in group 3", [](GlobalState& s) { s.RunParameters.C3 = 0; }},
      {"negative D in group 2", [](GlobalState& s) { s.RunParameters.D2 = -3; }},
  };
  for (const RoutineSet& set : AllRoutineSets()) {
    SCOPED_TRACE(set.name);
    const std::unique_ptr<ForceEvaluator> evaluator = EvaluatorFor(set);
    for (const auto& c : cases) {
      SCOPED_TRACE(c.name);
      GlobalState s = DefaultState();
      PlaceLattice(s, 3, 0.8L, 1);
      c.make(s);
      ForceRequest rq = RequestFor(s, {false, false, set.math});
      for (int k = 1; k <= MaxTaons; ++k) rq.target[k] = true;
      for (int threads : {1, 2, 8}) {
        ForceResult out;
        EXPECT_FALSE(evaluator->Evaluate(rq, out, threads)) << threads;
      }
    }
  }
}

TEST(ForceEvaluator, FlagsOfAFailedEvaluationDoNotOutliveIt) {
  ForceEvaluator evaluator;
  GlobalState s = DefaultState();
  PlaceLattice(s, 5, 0.8L, 1);
  ForceRequest rq = RequestFor(s, {});
  for (int k = 1; k <= MaxTaons; ++k) rq.target[k] = true;
  ForceResult want;
  ASSERT_TRUE(evaluator.Evaluate(rq, want, 1));

  GlobalState bad = s;
  bad.TaonX[60] = bad.TaonX[61], bad.TaonY[60] = bad.TaonY[61], bad.TaonZ[60] = bad.TaonZ[61];
  ForceRequest badRq = RequestFor(bad, {});
  badRq.target = rq.target;
  ForceResult out;
  ASSERT_FALSE(evaluator.Evaluate(badRq, out, 8));
  std::feraiseexcept(FE_DIVBYZERO | FE_INVALID | FE_OVERFLOW);
  ASSERT_TRUE(evaluator.Evaluate(rq, out, 8));
  EXPECT_TRUE(SameForces(out, want));
}

// Without a result the forces reach afterSum alone: each target's exact
// forces, once, whatever the threads, and nothing for the other slots.
TEST(ForceEvaluator, WithoutAResultHandsEachTargetsForcesToAfterSumOnce) {
  struct Seen {
    ForceResult forces;
    SlotArray<std::atomic<int>> calls{};
  };
  ForceEvaluator evaluator;
  GlobalState s = DefaultState();
  SetParams(s, Params::AllDiffer);
  PlaceLattice(s, 4, 0.8L, 2);
  for (bool xOnly : {false, true}) {
    ForceRequest rq = RequestFor(s, {true, false});
    for (int k = 20; k <= 90; ++k) rq.target[k] = true;
    rq.xOnly = xOnly;
    const ForceResult want = Transcribed(s, rq.target, xOnly, rq.law);
    for (int threads : {1, 3, 8}) {
      SCOPED_TRACE(testing::Message() << "threads " << threads << " x only " << xOnly);
      auto seen = std::make_unique<Seen>();
      rq.afterSum = {[](void* context, int k, Extended fx, Extended fy, Extended fz) {
                       Seen& v = *static_cast<Seen*>(context);
                       v.forces.fx[k] = fx, v.forces.fy[k] = fy, v.forces.fz[k] = fz;
                       ++v.calls[k];
                     },
                     seen.get()};
      ASSERT_TRUE(evaluator.Evaluate(rq, threads));
      EXPECT_TRUE(SameForces(seen->forces, want));
      for (int k = 1; k <= MaxTaons; ++k)
        EXPECT_EQ(seen->calls[k].load(), rq.target[k] ? 1 : 0) << k;
    }
  }
}

// An evaluator keeps the plan of its pair scalars while the parameters, the
// exponential part and the groups in use stay the same; a change to any of
// them, even to one bit, or a plan that failed, must not leave it in use.
TEST(ForceEvaluator, KeepsItsScalarPlanOnlyWhileWhatItWasMadeFromStays) {
  ForceEvaluator evaluator;
  GlobalState s = DefaultState();
  SetParams(s, Params::AllDiffer);
  PlaceLattice(s, 5, 0.9L, 1);
  const auto expectPlainLaw = [&](const GlobalState& st, LawSwitches law, const char* what) {
    SCOPED_TRACE(what);
    ForceRequest rq = RequestFor(st, law);
    for (int k = 1; k <= MaxTaons; ++k) rq.target[k] = true;
    ForceResult got;
    ASSERT_TRUE(evaluator.Evaluate(rq, got, 3));
    EXPECT_TRUE(SameForces(got, Transcribed(st, rq.target, false, law)));
  };
  GlobalState firstGroup = s;
  for (int j = 51; j <= MaxTaons; ++j) firstGroup.TaonPresent[j] = 0;
  expectPlainLaw(firstGroup, {}, "group 1 only");
  expectPlainLaw(s, {}, "then all three groups");
  expectPlainLaw(s, {true, false}, "the exponential part");
  GlobalState nudged = s;
  nudged.RunParameters.F3 = std::nextafter(nudged.RunParameters.F3, Extended{10});
  expectPlainLaw(nudged, {true, false}, "F3 one bit larger");

  GlobalState failing = nudged;
  failing.RunParameters.C2 = 0;
  ForceRequest bad = RequestFor(failing, {true, false});
  for (int k = 1; k <= MaxTaons; ++k) bad.target[k] = true;
  ForceResult out;
  EXPECT_FALSE(evaluator.Evaluate(bad, out, 3));
  EXPECT_FALSE(evaluator.Evaluate(bad, out, 1));
  expectPlainLaw(nudged, {true, false}, "after a plan that failed");
}

TEST(ForceEvaluator, UnusedGroupsAndEmptyRequestsRaiseNothing) {
  ForceEvaluator evaluator;
  GlobalState s = DefaultState();
  PlaceLattice(s, 9, 0.8L, 1);
  for (int j = 51; j <= MaxTaons; ++j) s.TaonPresent[j] = 0;
  s.RunParameters.B2 = -1;  // groups 2 and 3 have no present taon
  s.RunParameters.F3 = -2;
  ForceRequest rq = RequestFor(s, {});
  for (int k = 1; k <= MaxTaons; ++k) rq.target[k] = true;
  ForceResult out;
  ASSERT_TRUE(evaluator.Evaluate(rq, out, 3));
  EXPECT_TRUE(SameForces(out, Transcribed(s, rq.target, false, {})));

  s.RunParameters.B1 = 0;  // would fail any call, but none is made
  ForceRequest none = RequestFor(s, {});
  EXPECT_TRUE(evaluator.Evaluate(none, out, 3));
}

TEST(WorkerPool, RunsEveryParticipantOnceWhateverTheCountAndPause) {
  WorkerPool pool(9);
  for (int run = 0; run < 3000; ++run) {
    const int count = 1 + (run * 7) % 9;  // grows, shrinks and grows again
    std::vector<int> hits(count, 0);
    ASSERT_EQ(pool.Run(count, [&hits](int participant) { ++hits[participant]; }), count);
    for (int p = 0; p < count; ++p) ASSERT_EQ(hits[p], 1) << "run " << run << " participant " << p;
    // Now and then long enough for the workers to fall asleep.
    if (run % 500 == 0) std::this_thread::sleep_for(std::chrono::microseconds(300));
  }
}

// A run that may leave late workers out runs each part at most once, never
// after the run returned, and leaves the workers fit for the runs after it,
// also when they were asleep (and so late) at its start.
TEST(WorkerPool, AWorkerLeftOutOfARunNeverRunsItsPartLate) {
  WorkerPool pool(9);
  std::array<std::atomic<int>, 9> hits{};
  std::atomic<bool> over{false};
  std::atomic<int> late{0};
  for (int run = 0; run < 2000; ++run) {
    for (auto& h : hits) h.store(0);
    over.store(false);
    const auto body = [&](int participant) {
      if (over.load()) ++late;
      ++hits[participant];
    };
    ASSERT_EQ(pool.Run(9, body, WorkerPool::Late::LeftOut), 9);
    over.store(true);
    ASSERT_EQ(hits[0].load(), 1);
    for (int p = 1; p < 9; ++p) ASSERT_LE(hits[p].load(), 1) << "run " << run;
    if (run % 200 == 0) std::this_thread::sleep_for(std::chrono::microseconds(300));
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(2));
  EXPECT_EQ(late.load(), 0);
  std::vector<int> all(9, 0);
  ASSERT_EQ(pool.Run(9, [&all](int participant) { ++all[participant]; }), 9);
  EXPECT_EQ(all, std::vector<int>(9, 1));
}

TEST(WorkerPool, NeverRunsMoreParticipantsThanItsCap) {
  WorkerPool pool(3);
  EXPECT_EQ(pool.Prepare(1), 1);
  EXPECT_EQ(pool.Prepare(8), 3);
  std::vector<int> hits(8, 0);
  EXPECT_EQ(pool.Run(8, [&hits](int participant) { ++hits[participant]; }), 3);
  EXPECT_EQ(hits, (std::vector<int>{1, 1, 1, 0, 0, 0, 0, 0}));
}

// The pool's threads carry the law's name, so that tools (and tests) can tell
// them from other threads of the process; the caller keeps its own name.
TEST(WorkerPool, ItsThreadsAndOnlyThoseAreNamedAsTheLaws) {
  WorkerPool pool(4);
  std::vector<std::string> names(4);
  ASSERT_EQ(pool.Run(4,
                     [&names](int participant) {
                       char name[16] = {};
                       pthread_getname_np(pthread_self(), name, sizeof name);
                       names[participant] = name;
                     }),
            4);
  EXPECT_NE(names[0], LawThreadName);
  for (int p = 1; p < 4; ++p) EXPECT_EQ(names[p], LawThreadName) << "participant " << p;
}

// The threads of the parent do not exist in a forked child: its runs must
// stay on the calling thread, and leaving must not wait for them.
TEST(WorkerPool, AForkedChildRunsOnItsOwnThreadAndLeaves) {
  auto pool = std::make_unique<WorkerPool>(4);
  ASSERT_EQ(pool->Prepare(4), 4);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    int hits = 0;
    const bool alone = pool->Run(4, [&hits](int) { ++hits; }) == 1 && hits == 1;
    pool.reset();
    _exit(alone ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

// One evaluation at a time holds the process's law threads; another one
// meanwhile runs alone, with the same bits.
TEST(WorkerPool, ALeaseTakenWhileAnotherIsHeldIsEmpty) {
  {
    const PoolLease first;
    ASSERT_NE(first.pool(), nullptr);
    const PoolLease second;
    EXPECT_EQ(second.pool(), nullptr);
  }
  const PoolLease again;
  EXPECT_NE(again.pool(), nullptr);
}

TEST(ForceEvaluator, ThreadCountDefaultsToTheCores) {
  EXPECT_GE(ThreadCount(0), 1);
  EXPECT_EQ(ThreadCount(-3), ThreadCount(0));
  EXPECT_EQ(ThreadCount(3), 3);
  EXPECT_EQ(ThreadCount(1000), MaxTaons);
}

TEST(ForceEvaluator, ThreadsFollowTheWorkUpToTheCpusAndTheCountAsked) {
  const int all = MaxTaons * (MaxTaons - 1) / 2;
  const struct {
    const char* name;
    int threads, live, pairs, cpus, want;
  } cases[] = {
      {"one present taon", 0, 0, 99, 15, 1},
      {"one present taon, 15 asked", 15, 0, 99, 15, 1},
      {"every pair live, one CPU", 0, all, all, 1, 1},
      {"every pair live, one asked", 1, all, all, 15, 1},
      {"every pair live, four asked", 4, all, all, 15, 4},
      {"every pair live, 1000 asked", 1000, all, all, 15, 15},
      {"every pair live", 0, all, all, 15, 15},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ThreadsFor(c.threads, c.live, c.pairs, c.cpus), c.want) << c.name;
  }
  // More work never takes fewer threads, and more than one only where they
  // cost less than the work on one.
  int last = 1;
  for (int live = 0; live <= all; live += 50) {
    const int t = ThreadsFor(0, live, all, 15);
    EXPECT_GE(t, last) << live;
    const double work = LivePairNanos * live + ListedPairNanos * all;
    if (t > 1) {
      EXPECT_LT(work / t + GoParallelNanos + ThreadNanos * (t - 1), work) << live;
    }
    last = t;
  }
  EXPECT_GE(UsableCpus(), 1);
}

// Small and large ensembles on the default count, which sizes itself to the
// pairs, and on every usable CPU, one evaluator for all of them.
TEST(ForceEvaluator, DefaultAndFullThreadCountsGiveTheBitsOfThePlainLaw) {
  for (const RoutineSet& set : AllRoutineSets()) {
    SCOPED_TRACE(set.name);
    const std::unique_ptr<ForceEvaluator> evaluator = EvaluatorFor(set);
    for (int presentEvery : {10, 4, 1}) {
      GlobalState s = DefaultState();
      SetParams(s, Params::AllDiffer);
      PlaceLattice(s, 11, 0.8L, presentEvery);
      ForceRequest rq = RequestFor(s, {false, false, set.math});
      for (int k = 1; k <= MaxTaons; ++k) rq.target[k] = true;
      const ForceResult want = Transcribed(s, rq.target, false, rq.law);
      for (int threads : {0, UsableCpus()}) {
        ForceResult got;
        ASSERT_TRUE(evaluator->Evaluate(rq, got, threads));
        EXPECT_TRUE(SameForces(got, want)) << "every " << presentEvery << ", " << threads;
      }
    }
  }
}

// Quiet pairs: far enough apart that every term is certainly 0, they are not
// computed, and the forces keep every bit of the plain law.

// The plain law's forces on targets 1 and `partner`, or nothing when it fails.
std::optional<ForceResult> PlainOrFailure(const GlobalState& s, const ForceRequest& rq) {
  try {
    return Transcribed(s, rq.target, false, rq.law);
  } catch (const FloatError&) {
    return std::nullopt;
  }
}

// Slot 1 at the origin and slot `partner` at distance r in direction (dx, dy,
// dz) (normalized to the largest being 1), both present and targets.
ForceRequest LonePair(GlobalState& s, int partner, Extended r, std::array<Extended, 3> d,
                      LawSwitches law) {
  s.TaonPresent[1] = s.TaonPresent[partner] = 1;
  s.TaonX[partner] = r * d[0], s.TaonY[partner] = r * d[1], s.TaonZ[partner] = r * d[2];
  ForceRequest rq = RequestFor(s, law);
  rq.target[1] = rq.target[partner] = true;
  return rq;
}

// Around the bound where a direction becomes quiet, and far beyond it, with
// the partner's group (group 3) and slot 1's (group 1) apart so that between
// their bounds only one direction is quiet: the plain law's bits, and no pair
// computed once both directions are quiet (none ever with the exponential
// part).
TEST(ForceEvaluator, QuietPairsKeepTheBitsOfThePlainLaw) {
  GlobalState base = DefaultState();
  SetParams(base, Params::AllDiffer);
  const QuietBox box1 = QuietBoxFor(base.RunParameters, 1, false);
  const QuietBox box3 = QuietBoxFor(base.RunParameters, 3, false);
  ASSERT_TRUE(box1.on && box3.on);
  ASSERT_FALSE(QuietBoxFor(base.RunParameters, 3, true).on);
  const Extended bothFrom = std::fmax(box1.from, box3.from);
  const Extended distances[] = {std::fmin(box1.from, box3.from) * (1 - 0x1p-30L),
                                std::fmin(box1.from, box3.from),
                                (box1.from + box3.from) / 2,
                                bothFrom * (1 - 0x1p-40L),
                                bothFrom,
                                bothFrom * (1 + 0x1p-40L),
                                1e6L,
                                std::fmin(box1.to, box3.to) * 0.999L};
  const std::array<Extended, 3> directions[] = {{1, 0, 0}, {-1, 1, 1}, {0.3L, -1, 0.7L}};
  for (const RoutineSet& set : AllRoutineSets()) {
    SCOPED_TRACE(set.name);
    const std::unique_ptr<ForceEvaluator> evaluator = EvaluatorFor(set);
    for (const LawSwitches law :
         {LawSwitches{false, false, set.math}, LawSwitches{false, true, set.math},
          LawSwitches{true, false, set.math}}) {
      for (const Extended r : distances) {
        for (const auto& d : directions) {
          SCOPED_TRACE(testing::Message() << "r = " << r << " exp " << law.ExpPartOn << " taoscope "
                                          << law.TaoscopeOn << " d " << d[0] << " " << d[1]);
          GlobalState s = base;
          const ForceRequest rq = LonePair(s, 80, r, d, law);
          const std::optional<ForceResult> want = PlainOrFailure(s, rq);
          ASSERT_TRUE(want.has_value());
          for (int threads : {1, 2}) {
            ForceResult got;
            ASSERT_TRUE(evaluator->Evaluate(rq, got, threads));
            EXPECT_TRUE(SameForces(got, *want));
          }
          const bool quiet = !law.ExpPartOn && r >= bothFrom;
          EXPECT_EQ(evaluator->LivePairs(), quiet ? 0 : 1);
        }
      }
    }
  }
}

// Groups at the ends of the parameter range the box takes, with the partner
// at both ends of their box: quiet, and zero in the plain law without a flag.
TEST(ForceEvaluator, QuietBoxesAtTheEndsOfTheirRangeHoldZerosOnly) {
  const struct {
    const char* name;
    Extended low, high;  // B, C take low; D, F, G high
  } groups[] = {
      {"all 2^-1000", 0x1p-1000L, 0x1p-1000L},
      {"all 2^1000", 0x1p1000L, 0x1p1000L},
      {"2^-1000 to 2^-950", 0x1p-1000L, 0x1p-950L},
      {"2^950 to 2^1000", 0x1p950L, 0x1p1000L},
  };
  for (const RoutineSet& set : AllRoutineSets()) {
    SCOPED_TRACE(set.name);
    const std::unique_ptr<ForceEvaluator> evaluator = EvaluatorFor(set);
    for (const auto& g : groups) {
      GlobalState base = DefaultState();
      SetGroup(base, 1, {3, g.low, g.low, g.high, g.high, g.high});
      const QuietBox box = QuietBoxFor(base.RunParameters, 1, false);
      ASSERT_TRUE(box.on) << g.name;
      for (const Extended r : {box.from, box.to}) {
        SCOPED_TRACE(testing::Message() << g.name << " r = " << r);
        GlobalState s = base;
        const ForceRequest rq = LonePair(s, 2, r, {1, 0, 0}, {false, false, set.math});
        const std::optional<ForceResult> want = PlainOrFailure(s, rq);
        ASSERT_TRUE(want.has_value());
        ForceResult got;
        ASSERT_TRUE(evaluator->Evaluate(rq, got, 1));
        EXPECT_TRUE(SameForces(got, *want));
        EXPECT_EQ(evaluator->LivePairs(), 0);
      }
    }
  }
}

// A sum of quiet terms alone is +0, as in the plain law, whatever the signs
// of the zeros it leaves out.
TEST(ForceEvaluator, AForceOfQuietPairsAloneIsPlusZero) {
  for (const RoutineSet& set : AllRoutineSets()) {
    SCOPED_TRACE(set.name);
    const std::unique_ptr<ForceEvaluator> evaluator = EvaluatorFor(set);
    GlobalState s = DefaultState();
    for (int j = 1; j <= MaxTaons; ++j) {
      s.TaonPresent[j] = 1;
      s.TaonX[j] = 100 * j * (j % 2 == 0 ? 1 : -1), s.TaonY[j] = -50 * j, s.TaonZ[j] = 7 * j;
    }
    ForceRequest rq = RequestFor(s, {false, true, set.math});
    for (int k = 1; k <= MaxTaons; ++k) rq.target[k] = true;
    ForceResult got;
    ASSERT_TRUE(evaluator->Evaluate(rq, got, 3));
    EXPECT_EQ(evaluator->LivePairs(), 0);
    const ForceResult want = Transcribed(s, rq.target, false, rq.law);
    EXPECT_TRUE(SameForces(got, want));
    for (int k = 1; k <= MaxTaons; ++k) {
      for (const Extended f : {got.fx[k], got.fy[k], got.fz[k]}) {
        EXPECT_EQ(f, 0) << k;
        EXPECT_FALSE(std::signbit(f)) << k;
      }
    }
  }
}

// Parameters and places the box must leave to the plain law, which fails on
// some of them: the evaluator fails or passes with it, with its bits, and
// computes the pair.
TEST(ForceEvaluator, PairsOutsideTheQuietBoxFailAndPassAsInThePlainLaw) {
  const struct {
    const char* name;
    void (*make)(GlobalState&);
    Extended r;
    std::array<Extended, 3> d;
  } cases[] = {
      {"negative B3, far", [](GlobalState& s) { s.RunParameters.B3 = -1; }, 1e6L, {1, 0, 0}},
      {"negative G3, far", [](GlobalState& s) { s.RunParameters.G3 = -5; }, 1e6L, {0, 1, 0}},
      {"huge C3", [](GlobalState& s) { s.RunParameters.C3 = 1e3000L; }, 1e6L, {1, 0, 0}},
      {"tiny D3", [](GlobalState& s) { s.RunParameters.D3 = 1e-3000L; }, 1e6L, {1, 0, 0}},
      {"tiny F3, near", [](GlobalState& s) { s.RunParameters.F3 = 1e-3000L; }, 1e-2990L, {1, 0, 0}},
      {"infinite A3", [](GlobalState& s) { s.RunParameters.A3 = kInf; }, 1e6L, {1, 0, 0}},
      {"infinite B3", [](GlobalState& s) { s.RunParameters.B3 = kInf; }, 1e6L, {1, 0, 0}},
      {"NaN A3", [](GlobalState& s) { s.RunParameters.A3 = kNaN; }, 1e6L, {1, 0, 0}},
      {"x^20 overflows", [](GlobalState&) {}, 1e250L, {1, 0, 0}},
      {"beyond the box, x^20 finite", [](GlobalState&) {}, 1e30L, {0, 0, 1}},
      {"a NaN coordinate", [](GlobalState& s) { s.TaonY[80] = kNaN; }, 1e6L, {1, 0, 0}},
      {"an infinite coordinate", [](GlobalState& s) { s.TaonZ[80] = kInf; }, 1e6L, {1, 0, 0}},
  };
  for (const RoutineSet& set : AllRoutineSets()) {
    SCOPED_TRACE(set.name);
    const std::unique_ptr<ForceEvaluator> evaluator = EvaluatorFor(set);
    for (const auto& c : cases) {
      SCOPED_TRACE(c.name);
      GlobalState s = DefaultState();
      ForceRequest rq = LonePair(s, 80, c.r, c.d, {false, false, set.math});
      c.make(s);
      const std::optional<ForceResult> want = PlainOrFailure(s, rq);
      for (int threads : {1, 2}) {
        ForceResult got;
        EXPECT_EQ(evaluator->Evaluate(rq, got, threads), want.has_value()) << threads;
        if (!want) continue;
        EXPECT_TRUE(SameForces(got, *want)) << threads;
        EXPECT_EQ(evaluator->LivePairs(), 1) << threads;
      }
    }
  }
}

// The extended value whose ten bytes hold `significand` and `signExponent`.
Extended FromBits(uint64_t significand, uint16_t signExponent) {
  uint8_t bytes[ExtendedBytes];
  std::memcpy(bytes, &significand, 8);
  std::memcpy(bytes + 8, &signExponent, 2);
  return LoadExtended(bytes);
}

const Extended kSignallingNaN = FromBits(0x8000000000000001u, 0x7FFF);
const Extended kUnnormal = FromBits(0x4000000000000000u, 0x3FFF);

// The rough places that the quick quiet test compares: within 2^-52 of the
// coordinate, 0 below 2^-900, a NaN (and a NaN slack) for what the test must
// leave to the exact one, made in integer code without any error flag.
TEST(ForceEvaluator, RoughPlacesStayWithinTheirBoundOrAreNaN) {
  enum class Want { Near, Zero, NaN };
  const struct {
    const char* name;
    Extended v;
    Want want;
  } cases[] = {
      {"one", 1, Want::Near},
      {"a full significand", -(1 + 0x1p-63L) * 3.7L, Want::Near},
      {"2^-900", 0x1p-900L, Want::Near},
      {"just below 2^-900", 0x1p-900L * (1 - 0x1p-63L), Want::Zero},
      {"an extended denormal", FromBits(1, 0), Want::Zero},
      {"a pseudo-denormal", FromBits(0x8000000000000000u, 0), Want::Zero},
      {"-0", -0.0L, Want::Zero},
      {"just below 2^1001", -0x1p1001L * (1 - 0x1p-63L), Want::Near},
      {"2^1001", 0x1p1001L, Want::NaN},
      {"beyond the doubles", 1e4000L, Want::NaN},
      {"infinity", -kInf, Want::NaN},
      {"a quiet NaN", kNaN, Want::NaN},
      {"a signalling NaN", kSignallingNaN, Want::NaN},
      {"an unnormal", kUnnormal, Want::NaN},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SlotArray<Extended> x{}, y{}, z{};
    x[1] = z[1] = 0.5L, y[1] = c.v;
    SlotArray<RoughPoint> places;
    ClearFloatFlags();
    RoughPointsOf(x, y, z, 1, places);
    const RoughPoint& p = places[1];
    FloatError::Kind kind;
    EXPECT_FALSE(RaisedFloatError(kind));
    EXPECT_EQ(p.x, 0.5);
    EXPECT_EQ(std::isnan(p.slack), c.want == Want::NaN);
    switch (c.want) {
      case Want::Near:
        EXPECT_EQ(std::signbit(p.y), std::signbit(c.v));
        EXPECT_LE(std::fabs(p.y - c.v), std::fabs(c.v) * 0x1p-52L);
        break;
      case Want::Zero:
        EXPECT_EQ(p.y, 0);
        break;
      case Want::NaN:
        EXPECT_TRUE(std::isnan(p.y));
        break;
    }
  }
}

// Whether the exact test finds the directions of slots 1 and 80 quiet.
int ExactLivePairs(const GlobalState& s, const ScalarPlan& plan) {
  const Extended ax = std::fabs(s.TaonX[1] - s.TaonX[80]), ay = std::fabs(s.TaonY[1] - s.TaonY[80]),
                 az = std::fabs(s.TaonZ[1] - s.TaonZ[80]);
  return plan.quiet[3].Holds(ax, ay, az) && plan.quiet[1].Holds(ax, ay, az) ? 0 : 1;
}

// The quick test skips exactly the pairs the exact test on the extended
// differences skips, where the two slots lie far from the origin against
// their distance (a difference that the doubles round away), at the box's
// ends, with coordinates near and beyond the doubles' range, and with
// coordinates that the x87 refuses: the plain law's bits, or its failure.
TEST(ForceEvaluator, TheQuickQuietTestSkipsThePairsOfTheExactOne) {
  GlobalState base = DefaultState();
  SetParams(base, Params::AllDiffer);
  ScalarPlan plan;
  ASSERT_TRUE(MakeScalarPlan(base.RunParameters, false, LawMath::Correct,
                             {false, true, false, true}, plan));
  const QuietBox& box1 = plan.quiet[1];
  const QuietBox& box3 = plan.quiet[3];
  const Extended up = 1 + 0x1p-62L, down = 1 - 0x1p-62L;
  const Extended distances[] = {box1.from * down, box1.from,      box1.from * up, box3.from * down,
                                box3.from,        box3.from * up, box1.to * down, box1.to,
                                box1.to * up,     box3.to * down, box3.to,        box3.to * up};
  const Extended offsets[] = {0,       1e15L,    -3e17L, 0x1p1000L,      0x1p1001L,
                              1e4000L, -1e4000L, kNaN,   kSignallingNaN, kUnnormal};
  const std::array<Extended, 3> directions[] = {{1, 0, 0}, {0.3L, -1, 0.7L}};
  int skipped = 0;
  for (const RoutineSet& set : AllRoutineSets()) {
    SCOPED_TRACE(set.name);
    const std::unique_ptr<ForceEvaluator> evaluator = EvaluatorFor(set);
    for (const Extended c : offsets) {
      for (const Extended r : distances) {
        for (const auto& d : directions) {
          SCOPED_TRACE(testing::Message() << "offset " << c << " r = " << r << " d " << d[1]);
          GlobalState s = base;
          ForceRequest rq = LonePair(s, 80, r, d, {false, false, set.math});
          // Slot 1 at (c, 0, 0), the other as far off in y and z as c allows.
          s.TaonX[1] = c, s.TaonX[80] = c + s.TaonX[80];
          const std::optional<ForceResult> want = PlainOrFailure(s, rq);
          ForceResult got;
          ASSERT_EQ(evaluator->Evaluate(rq, got, 1), want.has_value());
          if (!want) continue;
          EXPECT_TRUE(SameForces(got, *want));
          const int live = ExactLivePairs(s, plan);
          EXPECT_EQ(evaluator->LivePairs(), live);
          skipped += 1 - live;
        }
      }
    }
  }
  EXPECT_GT(skipped, 0);
}

// The common case: a few taons together and the absent slots parked far
// away, where each absent slot feels nothing: only the present taons' pairs
// are computed, on any thread count, with the plain law's bits.
TEST(ForceEvaluator, AbsentSlotsParkedFarAwayAreNotComputed) {
  for (const RoutineSet& set : AllRoutineSets()) {
    SCOPED_TRACE(set.name);
    const std::unique_ptr<ForceEvaluator> evaluator = EvaluatorFor(set);
    GlobalState s = DefaultState();
    SetParams(s, Params::AllDiffer);
    PlaceLattice(s, 13, 0.9L, 1);
    for (int j = 1; j <= MaxTaons; ++j) {
      s.TaonPresent[j] = j % 10 == 3 ? 1 : 0;  // ten taons, in all three groups
      if (s.TaonPresent[j] == 0) s.TaonX[j] = 1000 + 10 * j;
    }
    ForceRequest rq = RequestFor(s, {false, false, set.math});
    for (int k = 1; k <= MaxTaons; ++k) rq.target[k] = true;
    const ForceResult want = Transcribed(s, rq.target, false, rq.law);
    for (int threads : {1, 3, 8}) {
      ForceResult got;
      ASSERT_TRUE(evaluator->Evaluate(rq, got, threads));
      EXPECT_TRUE(SameForces(got, want)) << threads;
      EXPECT_EQ(evaluator->LivePairs(), 45) << threads;
    }
  }
}

// Steps of a few taons among parked empty slots, the thread count left to
// the work and on every CPU, against the plain step: the same motion, step
// after step, with and without blockade. An empty slot put on a taon fails
// the step as the plain step does, changing nothing, where empty slots move
// (without blockade); with blockade the step goes on as the plain one.
TEST(ForceEvaluator, StepsOfAParkedEnsembleMoveAsThePlainStep) {
  GlobalState start = DefaultState();
  SetParams(start, Params::AllDiffer);
  PlaceLattice(start, 17, 0.9L, 1);
  for (int j = 1; j <= MaxTaons; ++j) {
    start.TaonPresent[j] = j % 9 == 4 ? 1 : 0;  // 11 taons, 71-80 among them
    if (start.TaonPresent[j] == 0) start.TaonX[j] = 1000 + 10 * j;
    start.NextX[j] = start.ViewX[j] = start.TaonX[j];
    start.NextY[j] = start.ViewY[j] = start.TaonY[j];
    start.NextZ[j] = start.ViewZ[j] = start.TaonZ[j];
  }
  for (const bool blockade : {false, true}) {
    for (const int threads : {0, UsableCpus()}) {
      SCOPED_TRACE(testing::Message() << "blockade " << blockade << " threads " << threads);
      RunSwitches sw;
      sw.Blockade = blockade;
      sw.law.TaoscopeOn = true;
      ForceEvaluator evaluator;
      GlobalState fast = start, plain = start;
      for (int step = 0; step < 5; ++step) {
        Step(fast, sw, evaluator, threads);
        TranscribedStep(plain, sw);
        ASSERT_TRUE(test::SameMotion(fast, plain)) << "step " << step;
      }
      EXPECT_EQ(evaluator.LivePairs(), 55);
      GlobalState onParked = fast;
      const int parked = 2, taon = 4;
      onParked.TaonX[parked] = onParked.TaonX[taon], onParked.TaonY[parked] = onParked.TaonY[taon];
      onParked.TaonZ[parked] = onParked.TaonZ[taon];
      GlobalState expected = onParked;
      if (blockade) {
        TranscribedStep(expected, sw);
        Step(onParked, sw, evaluator, threads);
      } else {
        EXPECT_THROW(Step(onParked, sw, evaluator, threads), StepFailure);
      }
      EXPECT_TRUE(test::SameMotion(onParked, expected));
    }
  }
}

}  // namespace
}  // namespace orv
