#include "core/global.h"

#include <gtest/gtest.h>

namespace orv {
namespace {

TEST(GlobalState, StartValues) {
  GlobalState s;
  EXPECT_EQ(s.TaonCount, 100);
  EXPECT_EQ(s.ViewScale, 120);
  EXPECT_EQ(s.AngleStep, 0.01L);
  EXPECT_EQ(s.ScaleStep, 3);
  EXPECT_EQ(s.ShiftStep, 5);
  EXPECT_EQ(s.FigureKind, 1);
  EXPECT_TRUE(s.SpiralView);
  EXPECT_TRUE(s.RunIdle);
  EXPECT_EQ(s.RotationMatrix, IdentityMatrix);
  for (int k = 0; k < TRunParameters::Count; ++k) EXPECT_EQ(s.RunParameters[k], 0);
  EXPECT_EQ(s.FileRecord.size(), 6296u);
}

TEST(GlobalState, RunParametersInFileOrder) {
  TRunParameters p;
  for (int k = 0; k < TRunParameters::Count; ++k) p[k] = k;
  EXPECT_EQ(p.dt, 0);
  EXPECT_EQ(p.A1, 1);
  EXPECT_EQ(p.G1, 6);
  EXPECT_EQ(p.A2, 7);
  EXPECT_EQ(p.G3, 18);
  EXPECT_EQ(&p.Group(2, LetterF), &p.F2);
  EXPECT_EQ(&p.Group(3, LetterA), &p.A3);
}

TEST(GlobalState, GroupsFollowTheSlotCount) {
  EXPECT_EQ(GroupOf(1), 1);
  EXPECT_EQ(GroupOf(50), 1);
  EXPECT_EQ(GroupOf(51), 2);
  EXPECT_EQ(GroupOf(75), 2);
  EXPECT_EQ(GroupOf(76), 3);
  EXPECT_EQ(GroupOf(100), 3);
}

TEST(GlobalState, SlotCountStaysWithinTheArrays) {
  const int cases[][2] = {{-1, 0},
                          {0, 0},
                          {1, 1},
                          {60, 60},
                          {MaxTaons, MaxTaons},
                          {MaxTaons + 1, MaxTaons},
                          {2147483647, MaxTaons}};
  for (const auto& [count, slots] : cases) {
    GlobalState s;
    s.TaonCount = count;
    EXPECT_EQ(SlotCount(s), slots) << count;
  }
}

}  // namespace
}  // namespace orv
