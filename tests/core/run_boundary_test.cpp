#include <gtest/gtest.h>

#include <cstring>
#include <limits>

#include "core/boundary.h"
#include "core/lawtest.h"
#include "core/run.h"
#include "support/states.h"

namespace orv {
namespace {

using M = BoundaryMode;
using test::DefaultState;
using test::SameMotion;

// The Next values of one slot: x, y, z and the three velocities.
struct Values {
  Extended x = 0, y = 0, z = 0, ux = 0, uy = 0, uz = 0;
};

struct BoundaryCase {
  const char* name;
  M mode;
  int slot;
  Values before, after;
  Extended y57 = 0, y67 = 0;  // the levels of the electric-current bands
};

const BoundaryCase kCases[] = {
    // HotContact
    {"hot: x beyond 3.3 folds back", M::HotContact, 10, {3.4L}, {0.5L - 3.4L}},
    {"hot: last folded slot", M::HotContact, 50, {3.4L}, {0.5L - 3.4L}},
    {"hot: x at 3.3 stays", M::HotContact, 1, {3.3L}, {3.3L}},
    {"hot: folded beyond -3.3 folds again", M::HotContact, 10, {3.9L}, {-(0.5L - 3.9L) - 0.5L}},
    {"hot: x below -3.3 folds", M::HotContact, 10, {-3.4L}, {3.4L - 0.5L}},
    {"hot: velocity limits", M::HotContact, 10, {0, 0, 0, 101, -101, 100}, {0, 0, 0, 96, -96, 100}},
    {"hot: y and z reflect at 1.3",
     M::HotContact,
     10,
     {0, 1.4L, -1.4L, 0, 2, -1},
     {0, 1.4L - 0.001L, -1.4L + 0.001L, 0, -2, 1}},
    {"hot: slot 51 is held, not folded",
     M::HotContact,
     51,
     {3.4L, 1.4L, 0, 101},
     {3.4L - 0.05L, 1.4L, 0, 101}},
    {"hot: held x below -1 rises", M::HotContact, 55, {-1.2L}, {-1.2L + 0.05L}},
    {"hot: held x above -0.945 sinks", M::HotContact, 53, {-0.9L}, {-0.9L - 0.05L}},
    {"hot: held x inside stays", M::HotContact, 52, {-0.97L}, {-0.97L}},
    {"hot: slot 56 is free", M::HotContact, 56, {-1.2L}, {-1.2L}},
    // ColdContact
    {"cold: x beyond 3.3 reflects", M::ColdContact, 10, {3.4L, 0, 0, 2}, {3.4L - 0.001L, 0, 0, -2}},
    {"cold: x below -3.3 reflects",
     M::ColdContact,
     50,
     {-3.4L, 0, 0, -2},
     {-3.4L + 0.001L, 0, 0, 2}},
    {"cold: slot 51 is held", M::ColdContact, 51, {3.4L, 0, 0, 2}, {3.4L - 0.05L, 0, 0, 2}},
    {"cold: limits and y reflection",
     M::ColdContact,
     1,
     {0, -1.4L, 0, -150, 3},
     {0, -1.4L + 0.001L, 0, -145, -3}},
    {"cold: slot 56 is free", M::ColdContact, 56, {-1.2L}, {-1.2L}},
    // ElecCurrent1
    {"el1: x beyond 1.11 folds twice", M::ElecCurrent1, 10, {1.2L}, {-(0.05L - 1.2L) - 0.05L}},
    {"el1: x at 1.11 stays", M::ElecCurrent1, 10, {1.11L}, {1.11L}},
    {"el1: velocity limits", M::ElecCurrent1, 10, {0, 0, 0, 101, 51, -60}, {0, 0, 0, 96, 26, -35}},
    {"el1: z reflects at 0.44, slot 50 held in x",
     M::ElecCurrent1,
     50,
     {0, 0, 0.5L, 0, 0, 1},
     {-0.05L, 0, 0.5L - 0.01L, 0, 0, -1}},
    {"el1: slot 51 keeps z",
     M::ElecCurrent1,
     51,
     {0, 0, 0.5L, 0, 0, 1},
     {-0.05L, 0, 0.5L, 0, 0, 1}},
    {"el1: slot 25 below the level of 57",
     M::ElecCurrent1,
     25,
     {0, 0.9L, 0, 0, 2},
     {0, 0.9L + 0.01L, 0, 0, -2},
     1},
    {"el1: slot 1 above the level of 57 + 0.5",
     M::ElecCurrent1,
     1,
     {0, 1.6L, 0, 0, 2},
     {0, 1.6L - 0.01L, 0, 0, -2},
     1},
    {"el1: slot 26 above the level of 67",
     M::ElecCurrent1,
     26,
     {0, 0.9L, 0, 0, 2},
     {0, 0.9L - 0.01L, 0, 0, -2}},
    {"el1: slot 49 below the level of 67 - 0.5",
     M::ElecCurrent1,
     49,
     {0, -0.6L, 0, 0, 2},
     {0, -0.6L + 0.01L, 0, 0, -2}},
    {"el1: slot 54 held", M::ElecCurrent1, 54, {-1.2L}, {-1.2L + 0.05L}},
    {"el1: slot 55 free", M::ElecCurrent1, 55, {-1.2L}, {-1.2L}},
    {"el1: slot 59 free", M::ElecCurrent1, 59, {-1.2L}, {-1.2L}},
    {"el1: slot 60 held", M::ElecCurrent1, 60, {-1.2L}, {-1.2L + 0.05L}},
    {"el1: slot 64 held", M::ElecCurrent1, 64, {-0.9L}, {-0.9L - 0.05L}},
    {"el1: slot 65 free", M::ElecCurrent1, 65, {-1.2L}, {-1.2L}},
    // ElecCurrent2
    {"el2: x beyond 1 folds twice", M::ElecCurrent2, 10, {1.3L}, {-(0.05L - 1.3L) - 0.05L}},
    {"el2: z reflects at 0.4",
     M::ElecCurrent2,
     10,
     {0, 0, 0.41L, 0, 0, 1},
     {0, 0, 0.41L - 0.01L, 0, 0, -1}},
    {"el1: z at 0.41 stays", M::ElecCurrent1, 10, {0, 0, 0.41L, 0, 0, 1}, {0, 0, 0.41L, 0, 0, 1}},
    {"el2: slot 25 below the level of 57",
     M::ElecCurrent2,
     25,
     {0, 0.9L, 0, 0, 2},
     {0, 0.9L + 0.01L, 0, 0, -2},
     1},
    {"el2: slot 26 below the level of 67 - 0.5",
     M::ElecCurrent2,
     26,
     {0, 0.4L, 0, 0, 2},
     {0, 0.4L + 0.01L, 0, 0, -2},
     0,
     1},
    {"el2: slot 54 free", M::ElecCurrent2, 54, {-0.4L}, {-0.4L}},
    {"el2: slot 55 rises", M::ElecCurrent2, 55, {-0.4L}, {-0.4L + 0.05L}},
    {"el2: slot 60 sinks", M::ElecCurrent2, 60, {-0.2L}, {-0.2L - 0.05L}},
    {"el2: slot 61 free", M::ElecCurrent2, 61, {-0.4L}, {-0.4L}},
    {"el2: slot 64 free", M::ElecCurrent2, 64, {0.2L}, {0.2L}},
    {"el2: slot 65 rises", M::ElecCurrent2, 65, {0.2L}, {0.2L + 0.05L}},
    {"el2: slot 70 sinks", M::ElecCurrent2, 70, {0.4L}, {0.4L - 0.05L}},
    {"el2: slot 71 free", M::ElecCurrent2, 71, {0.2L}, {0.2L}},
    // Values at or inside each limit stay.
    {"hot: y and z at 1.3 stay",
     M::HotContact,
     10,
     {0, 1.3L, -1.3L, 0, 2, 1},
     {0, 1.3L, -1.3L, 0, 2, 1}},
    {"cold: x at -3.3 stays", M::ColdContact, 10, {-3.3L, 0, 0, 2}, {-3.3L, 0, 0, 2}},
    {"el1: velocities at their limits stay",
     M::ElecCurrent1,
     10,
     {0, 0, 0, 100, 50, -50},
     {0, 0, 0, 100, 50, -50}},
    {"el1: y inside the band of 57 stays",
     M::ElecCurrent1,
     25,
     {0, 1.2L, 0, 0, 2},
     {0, 1.2L, 0, 0, 2},
     1},
    {"el1: y inside the band of 67 stays",
     M::ElecCurrent1,
     30,
     {0, -0.2L, 0, 0, 2},
     {0, -0.2L, 0, 0, 2}},
    {"el2: x at 1 stays", M::ElecCurrent2, 10, {1}, {1}},
    {"el2: z at 0.4 stays", M::ElecCurrent2, 10, {0, 0, 0.4L, 0, 0, 1}, {0, 0, 0.4L, 0, 0, 1}},
    {"el2: x inside the hold of 55-60 stays", M::ElecCurrent2, 57, {-0.27L}, {-0.27L}},
    {"el2: x inside the hold of 65-70 stays", M::ElecCurrent2, 67, {0.33L}, {0.33L}},
};

bool Same(Extended a, Extended b) {
  return std::memcmp(&a, &b, ExtendedBytes) == 0;
}

TEST(BoundaryRules, HoldEachSlotOfTheirRangesOnly) {
  for (const BoundaryCase& c : kCases) {
    SCOPED_TRACE(c.name);
    GlobalState s = DefaultState();
    s.NextY[57] = c.y57;
    s.NextY[67] = c.y67;
    const int i = c.slot;
    s.NextX[i] = c.before.x, s.NextY[i] = c.before.y, s.NextZ[i] = c.before.z;
    s.NextUX[i] = c.before.ux, s.NextUY[i] = c.before.uy, s.NextUZ[i] = c.before.uz;
    ApplyBoundaryRules(s, c.mode, MaxTaons);
    EXPECT_TRUE(Same(s.NextX[i], c.after.x)) << s.NextX[i];
    EXPECT_TRUE(Same(s.NextY[i], c.after.y)) << s.NextY[i];
    EXPECT_TRUE(Same(s.NextZ[i], c.after.z)) << s.NextZ[i];
    EXPECT_TRUE(Same(s.NextUX[i], c.after.ux)) << s.NextUX[i];
    EXPECT_TRUE(Same(s.NextUY[i], c.after.uy)) << s.NextUY[i];
    EXPECT_TRUE(Same(s.NextUZ[i], c.after.uz)) << s.NextUZ[i];
  }
}

TEST(BoundaryRules, AtomStandHoldsNothing) {
  GlobalState s = DefaultState();
  test::PlaceLattice(s, 2, 2.0L, 1);  // far beyond every limit
  const GlobalState before = s;
  ApplyBoundaryRules(s, M::AtomStand, MaxTaons);
  EXPECT_TRUE(SameMotion(s, before));
}

// The rules act on the Next arrays after the copy-back: the current and View
// arrays see a correction only with the next step's copy-back.
TEST(BoundaryRules, CorrectionsReachTheCurrentArraysOneStepLater) {
  GlobalState s = DefaultState();  // nobody present, so no forces
  s.NextX[10] = 3.4L;
  s.NextUX[10] = 0.5L;
  RunSwitches sw;
  sw.boundary = M::HotContact;
  Step(s, sw, 1);
  const Extended moved = 3.4L + 0.5L * s.RunParameters.dt;
  EXPECT_TRUE(Same(s.TaonX[10], moved));
  EXPECT_TRUE(Same(s.ViewX[10], moved));
  EXPECT_TRUE(Same(s.NextX[10], 0.5L - moved));
  Step(s, sw, 1);
  EXPECT_TRUE(Same(s.TaonX[10], (0.5L - moved) + 0.5L * s.RunParameters.dt));
}

// A comparison with a NaN is an invalid operation: the step that meets one in
// a rule fails with its number and changes nothing, in the fast form and the
// transcribed one alike. Without rules, the same NaN goes through.
TEST(BoundaryRules, ANaNTheRulesCompareFailsTheStep) {
  struct Case {
    const char* name;
    M mode;
    int slot;
    SlotArray<Extended> GlobalState::*array;
    bool fails;
  };
  const Case cases[] = {
      {"hot: x of slot 1", M::HotContact, 1, &GlobalState::TaonX, true},
      {"hot: u(z) of slot 50", M::HotContact, 50, &GlobalState::TaonUZ, true},
      {"hot: x of held slot 53", M::HotContact, 53, &GlobalState::TaonX, true},
      {"cold: y of slot 7", M::ColdContact, 7, &GlobalState::TaonY, true},
      {"el1: z of slot 20", M::ElecCurrent1, 20, &GlobalState::TaonZ, true},
      {"el1: the level of slot 57", M::ElecCurrent1, 57, &GlobalState::TaonY, true},
      {"el2: the level of slot 67", M::ElecCurrent2, 67, &GlobalState::TaonY, true},
      {"el2: x of held slot 66", M::ElecCurrent2, 66, &GlobalState::TaonX, true},
      {"hot: slot 60 is in no rule", M::HotContact, 60, &GlobalState::TaonX, false},
      {"atomstand: no rule", M::AtomStand, 1, &GlobalState::TaonX, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GlobalState s = DefaultState();  // nobody present: no force, no law error
    (s.*c.array)[c.slot] = std::numeric_limits<Extended>::quiet_NaN();
    CopyCurrentToNextAndView(s, c.slot);
    s.StepCount = 41;
    RunSwitches sw;
    sw.boundary = c.mode;
    for (bool transcribed : {false, true}) {
      GlobalState t = s;
      try {
        transcribed ? TranscribedStep(t, sw) : Step(t, sw, 1);
        EXPECT_FALSE(c.fails) << "no error; transcribed " << transcribed;
        EXPECT_EQ(t.StepCount, 42);
      } catch (const StepFailure& f) {
        EXPECT_TRUE(c.fails) << f.what();
        EXPECT_STREQ(f.what(), "Invalid floating point operation");
        EXPECT_EQ(f.step(), 42);
        EXPECT_TRUE(SameMotion(t, s));
        EXPECT_EQ(t.StepCount, 41);
      }
    }
  }
}

}  // namespace
}  // namespace orv
