#include "core/run.h"

#include <gtest/gtest.h>

#include <cfenv>
#include <climits>
#include <cstring>

#include "core/lawtest.h"
#include "support/states.h"

namespace orv {
namespace {

using test::DefaultState;
using test::PlaceLattice;
using test::SameBits;
using test::SameMotion;

bool Same(Extended a, Extended b) {
  return std::memcmp(&a, &b, ExtendedBytes) == 0;
}

// A lattice of every third slot with groups of different parameters.
GlobalState Ensemble(uint64_t seed) {
  GlobalState s = DefaultState();
  PlaceLattice(s, seed, 0.8L, 3);
  s.RunParameters.A2 = 0.6L, s.RunParameters.C2 = 1.7L, s.RunParameters.G2 = 2.5L;
  s.RunParameters.A3 = 1.4L, s.RunParameters.D3 = 2.6L, s.RunParameters.G3 = 3;
  // Next differs from the current arrays, as after boundary corrections.
  for (int i = 1; i <= MaxTaons; i += 7) s.NextX[i] = s.NextX[i] + 0.01L;
  return s;
}

RunSwitches Switches(bool blockade, bool cool, BoundaryMode mode, bool expPart, bool taoscope) {
  RunSwitches sw;
  sw.Blockade = blockade;
  sw.Cool = cool;
  sw.boundary = mode;
  sw.law = {expPart, taoscope};
  return sw;
}

TEST(Step, GivesTheBitsOfThePlainStepWhateverTheThreads) {
  using M = BoundaryMode;
  const RunSwitches cases[] = {
      Switches(false, false, M::AtomStand, false, false),
      Switches(false, true, M::HotContact, true, true),
      Switches(true, false, M::ColdContact, false, true),
      Switches(true, true, M::ElecCurrent1, true, false),
      Switches(false, false, M::ElecCurrent2, false, false),
  };
  uint64_t seed = 11;
  for (const RunSwitches& sw : cases) {
    SCOPED_TRACE(testing::Message()
                 << "blockade " << sw.Blockade << " mode " << static_cast<int>(sw.boundary));
    GlobalState want = Ensemble(seed++);
    want.StepCount = 41;
    GlobalState start = want;
    for (int step = 0; step < 2; ++step) TranscribedStep(want, sw);
    for (int threads : {1, 2, 3, 8}) {
      GlobalState got = start;
      for (int step = 0; step < 2; ++step) Step(got, sw, threads);
      EXPECT_TRUE(SameMotion(got, want)) << threads << " threads";
    }
    EXPECT_EQ(want.StepCount, 43);
  }
}

// Two present taons a unit apart on x, with velocities; the absent slots,
// which move too, stand apart on the y axis.
GlobalState Pair() {
  GlobalState s = DefaultState();
  for (int i = 3; i <= MaxTaons; ++i) s.TaonY[i] = s.NextY[i] = 2 + i;
  s.TaonPresent[1] = s.TaonPresent[2] = 1;
  s.TaonX[2] = s.NextX[2] = 1;
  s.NextUX[1] = 0.25L, s.NextUY[1] = -0.5L, s.NextUZ[1] = 2;
  s.TaonUX[1] = 9;  // the current velocity is not what moves
  return s;
}

TEST(Step, MovesVelocityFirstThenPositionAndCopiesBack) {
  for (bool cool : {false, true}) {
    SCOPED_TRACE(cool);
    GlobalState s = Pair();
    const Extended c = cool ? 0.95L : 1, dt = s.RunParameters.dt;
    const Extended fx = ForceX(s, 1, {});
    const Extended ux = c * s.NextUX[1] + fx * dt;
    const Extended uy = c * s.NextUY[1] + ForceY(s, 1, {}) * dt;
    RunSwitches sw;
    sw.Cool = cool;
    Step(s, sw, 1);
    EXPECT_TRUE(Same(s.NextUX[1], ux));
    EXPECT_TRUE(Same(s.NextX[1], 0 + ux * dt));
    EXPECT_TRUE(Same(s.NextUY[1], uy));
    EXPECT_TRUE(Same(s.NextY[1], 0 + uy * dt));
    for (const auto& [cur, next] : {std::pair{&s.TaonX, &s.NextX},
                                    {&s.TaonUX, &s.NextUX},
                                    {&s.TaonZ, &s.NextZ},
                                    {&s.TaonUZ, &s.NextUZ},
                                    {&s.ViewX, &s.NextX},
                                    {&s.ViewY, &s.NextY}}) {
      EXPECT_TRUE(SameBits(*cur, *next));
    }
  }
}

TEST(Step, WithoutBlockadeAbsentSlotsMoveToo) {
  GlobalState s = Pair();
  s.TaonX[30] = s.NextX[30] = 3;  // absent, pulled by the pair
  s.TaonY[30] = s.NextY[30] = 0;
  s.TaonX[31] = s.NextX[31] = -2;  // absent, drifting in y
  s.TaonY[31] = s.NextY[31] = 0;
  s.NextUY[31] = 1;
  Step(s, {}, 2);
  EXPECT_NE(s.NextUX[30], 0);  // pulled by the present pair
  EXPECT_EQ(s.TaonUX[30], s.NextUX[30]);
  EXPECT_EQ(s.ViewY[31], s.RunParameters.dt * s.NextUY[31]);
}

// Every slot present on a lattice; in the blockade form 76-80 stand still,
// 71-75 move in x only, absent slots keep everything.
TEST(Step, BlockadeHoldsItsSlots) {
  GlobalState s = DefaultState();
  PlaceLattice(s, 21, 0.8L, 1);
  for (int i : {5, 73, 78, 90}) s.TaonPresent[i] = 0;
  const GlobalState before = s;
  RunSwitches sw;
  sw.Blockade = true;
  Step(s, sw, 3);
  auto unchanged = [&](int i, const SlotArray<Extended> GlobalState::*a) {
    return Same((s.*a)[i], (before.*a)[i]);
  };
  for (int i : {5, 73, 76, 78, 80, 90}) {
    for (auto a : EnsembleArrays) EXPECT_TRUE(unchanged(i, a)) << "slot " << i;
  }
  for (int i : {71, 75}) {
    EXPECT_FALSE(unchanged(i, &GlobalState::TaonX)) << i;
    EXPECT_FALSE(unchanged(i, &GlobalState::NextUX)) << i;
    for (auto a : {&GlobalState::TaonY, &GlobalState::TaonZ, &GlobalState::TaonUY,
                   &GlobalState::NextY, &GlobalState::NextUZ, &GlobalState::ViewY}) {
      EXPECT_TRUE(unchanged(i, a)) << "slot " << i;
    }
  }
  for (int i : {1, 70, 81, 100}) EXPECT_FALSE(unchanged(i, &GlobalState::TaonZ)) << i;
}

TEST(Step, BlockadeXForcesSeeTheCopiedBackPositions) {
  GlobalState s = DefaultState();
  PlaceLattice(s, 4, 0.8L, 1);
  for (int i = 1; i <= MaxTaons; ++i) s.NextUX[i] = s.NextUY[i] = s.NextUZ[i] = 3;  // fast
  RunSwitches sw;
  sw.Blockade = true;
  GlobalState after = s;
  Step(after, sw, 2);
  // Where slots 1-70 and 81-100 stand once copied back.
  GlobalState mid = s;
  for (int i : {1, 40, 70, 81, 100}) ASSERT_FALSE(Same(after.TaonX[i], s.TaonX[i]));
  mid.TaonX = after.TaonX, mid.TaonY = after.TaonY, mid.TaonZ = after.TaonZ;
  for (int i = 71; i <= 75; ++i) mid.TaonX[i] = s.TaonX[i];
  for (int i = 71; i <= 75; ++i) {
    const Extended seen = ForceX(mid, i, {}), start = ForceX(s, i, {});
    ASSERT_FALSE(Same(seen, start));
    EXPECT_TRUE(Same(after.NextUX[i], s.NextUX[i] + seen * s.RunParameters.dt)) << i;
  }
}

// With blockade, the fast form's first phase moves slot 10 alone and its
// second, whose partner 10 brings group 1 in, cannot make that group's plan
// (A1 G1 of the exponential part overflows) where the plain law never needs
// it (no partner lies beyond G1): the plain step then starts from the state
// before the step, not from the one the first phase left.
TEST(Step, AFastFormGivenUpMidStepRestartsFromTheStateBefore) {
  GlobalState s = DefaultState();
  PlaceLattice(s, 5, 0.8L, 1);
  for (int i = 1; i <= MaxTaons; ++i) s.TaonPresent[i] = i == 10 || i == 72 || i == 73 ? 1 : 0;
  s.NextUX[10] = 2, s.NextUY[10] = -1;
  s.RunParameters.A1 = 1e3000L, s.RunParameters.G1 = 1e3000L;
  RunSwitches sw;
  sw.Blockade = true;
  sw.law.ExpPartOn = true;
  GlobalState want = s;
  TranscribedStep(want, sw);
  ASSERT_FALSE(Same(want.NextX[10], s.NextX[10]));
  for (int threads : {1, 2}) {
    GlobalState got = s;
    Step(got, sw, threads);
    EXPECT_TRUE(SameMotion(got, want)) << threads;
    EXPECT_EQ(got.StepCount, 1);
  }
}

TEST(Step, CoolingShrinksEveryVelocityWithoutForces) {
  GlobalState s = DefaultState();  // nobody present: every force is 0
  for (int i = 1; i <= MaxTaons; ++i) s.NextUX[i] = i, s.NextUY[i] = -i, s.NextUZ[i] = 0.5L;
  RunSwitches sw;
  sw.Cool = true;
  for (int step = 1; step <= 3; ++step) {
    const GlobalState before = s;
    Step(s, sw, 1);
    for (int i = 1; i <= MaxTaons; ++i) {
      EXPECT_TRUE(Same(s.NextUX[i], 0.95L * before.NextUX[i]));
      EXPECT_TRUE(Same(s.NextUZ[i], 0.95L * before.NextUZ[i]));
      EXPECT_TRUE(Same(s.NextY[i], before.NextY[i] + s.NextUY[i] * s.RunParameters.dt));
    }
  }
}

TEST(Step, ZeroTimeStepLeavesPositionsButEvaluatesForces) {
  GlobalState s = Pair();
  s.RunParameters.dt = 0;
  const GlobalState before = s;
  Step(s, {}, 1);
  EXPECT_TRUE(SameBits(s.NextX, before.NextX));
  EXPECT_TRUE(SameBits(s.NextUX, before.NextUX));
  // The forces still run: two taons on one point fail even with dt = 0.
  s.TaonX[2] = 0;
  EXPECT_THROW(Step(s, {}, 1), StepFailure);
}

TEST(Step, NumbersFollowStepCountAndWrapAt32Bits) {
  GlobalState s = DefaultState();
  Step(s, {}, 1);
  EXPECT_EQ(s.StepCount, 1);
  s.StepCount = INT32_MAX;
  TranscribedStep(s, {});
  EXPECT_EQ(s.StepCount, INT32_MIN);
}

// ---- failures --------------------------------------------------------------

struct FailCase {
  const char* name;
  void (*make)(GlobalState&, RunSwitches&);
  FloatError::Kind kind;
  const char* message;
};

const FailCase kFailCases[] = {
    {"two present taons on one point",
     [](GlobalState& s, RunSwitches&) {
       s.TaonX[61] = s.TaonX[60], s.TaonY[61] = s.TaonY[60], s.TaonZ[61] = s.TaonZ[60];
     },
     FloatError::Kind::DivisionByZero, "Floating point division by zero"},
    {"absent slot on a present taon",
     [](GlobalState& s, RunSwitches&) {
       s.TaonPresent[62] = 0;
       s.TaonX[62] = s.TaonX[64], s.TaonY[62] = s.TaonY[64], s.TaonZ[62] = s.TaonZ[64];
     },
     FloatError::Kind::DivisionByZero, "Floating point division by zero"},
    {"zero G of group 2 with the exponential part",
     [](GlobalState& s, RunSwitches& sw) {
       s.RunParameters.G2 = 0;
       sw.law.ExpPartOn = true;
     },
     FloatError::Kind::DivisionByZero, "Floating point division by zero"},
    {"negative C of group 3", [](GlobalState& s, RunSwitches&) { s.RunParameters.C3 = -2; },
     FloatError::Kind::InvalidOperation, "Invalid floating point operation"},
    {"a move beyond the range", [](GlobalState& s, RunSwitches&) { s.RunParameters.dt = 1e4000L; },
     FloatError::Kind::Overflow, "Floating point overflow"},
    {"blockade: x force of 72 meets slot 10 copied back onto it",
     [](GlobalState& s, RunSwitches& sw) {
       sw.Blockade = true;
       s.RunParameters.dt = 0;  // slot 10 goes exactly to its Next position
       s.NextX[10] = s.TaonX[72], s.NextY[10] = s.TaonY[72], s.NextZ[10] = s.TaonZ[72];
     },
     FloatError::Kind::DivisionByZero, "Floating point division by zero"},
    // ForceX(1) already meets the negative length, before slots 1 and 2 meet.
    {"first failure in serial order",
     [](GlobalState& s, RunSwitches&) {
       s.RunParameters.F3 = -1;
       s.TaonX[41] = s.TaonX[40], s.TaonY[41] = s.TaonY[40], s.TaonZ[41] = s.TaonZ[40];
     },
     FloatError::Kind::InvalidOperation, "Invalid floating point operation"},
};

TEST(Step, AFailedStepChangesNothingAndNamesItsNumber) {
  for (const FailCase& c : kFailCases) {
    SCOPED_TRACE(c.name);
    GlobalState s = DefaultState();
    PlaceLattice(s, 8, 0.8L, 1);
    s.StepCount = 6;
    RunSwitches sw;
    c.make(s, sw);
    const GlobalState before = s;
    for (int threads : {0, 1, 3}) {
      SCOPED_TRACE(threads);
      try {
        Step(s, sw, threads);
        ADD_FAILURE() << "no error";
      } catch (const StepFailure& e) {
        EXPECT_EQ(e.kind(), c.kind);
        EXPECT_STREQ(e.what(), c.message);
        EXPECT_EQ(e.step(), 7);
      }
      EXPECT_TRUE(SameMotion(s, before));
    }
    EXPECT_THROW(TranscribedStep(s, sw), StepFailure);
    EXPECT_TRUE(SameMotion(s, before));
  }
}

TEST(Step, AStaleFlagDoesNotFailAStep) {
  GlobalState s = Ensemble(3), want = s;
  TranscribedStep(want, {});
  std::feraiseexcept(FE_DIVBYZERO | FE_INVALID | FE_OVERFLOW);
  Step(s, {}, 4);
  EXPECT_TRUE(SameMotion(s, want));
}

// ---- the run loop -----------------------------------------------------------

TEST(RunLoop, StepsUntilIdleReadingTheSwitchesBeforeEachStep) {
  GlobalState s = DefaultState();  // no forces: only cooling changes velocities
  for (int i = 1; i <= MaxTaons; ++i) s.NextUX[i] = 1;
  s.RunIdle = false;
  int reads = 0, calls = 0;
  auto read = [&] {
    RunSwitches sw;
    sw.Cool = ++reads >= 3;  // the box is ticked before the third step
    return sw;
  };
  auto after = [&](GlobalState& st) {
    ++calls;
    EXPECT_EQ(st.StepCount, 100 + calls);
    if (calls == 1) st.StepCount = 0;  // a handler resetting the count is overridden
    if (calls == 4) st.RunIdle = true;
  };
  RunLoop(s, 100, read, after, 2);
  EXPECT_EQ(reads, 4);
  EXPECT_EQ(calls, 4);
  EXPECT_EQ(s.StepCount, 104);
  EXPECT_TRUE(Same(s.NextUX[5], 0.95L * 0.95L));
}

TEST(RunLoop, AFailedStepEndsTheRunIdleWithTheStateOfTheLastGoodStep) {
  GlobalState s = Pair();
  s.RunIdle = false;
  GlobalState afterFirst;
  auto after = [&](GlobalState& st) {
    st.TaonX[2] = st.TaonX[1], st.TaonY[2] = st.TaonY[1], st.TaonZ[2] = st.TaonZ[1];
    afterFirst = st;
  };
  try {
    RunLoop(
        s, 9, [] { return RunSwitches{}; }, after, 1);
    ADD_FAILURE() << "no error";
  } catch (const StepFailure& e) {
    EXPECT_EQ(e.step(), 11);
  }
  EXPECT_TRUE(s.RunIdle);
  EXPECT_EQ(s.StepCount, 10);
  EXPECT_TRUE(SameMotion(s, afterFirst));
}

}  // namespace
}  // namespace orv
