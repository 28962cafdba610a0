#include "core/energy.h"

#include <gtest/gtest.h>

#include <cfenv>
#include <cmath>
#include <vector>

namespace orv {
namespace {

TEST(KineticEnergy, SumsPresentTaonsPerGroup) {
  GlobalState s;
  struct Slot {
    int j;
    Extended ux, uy, uz;
    bool present;
  };
  // 1/2 |u|^2: 4.5 in group 1, 12.5 in group 2, 2 in group 3; absent slots
  // count nowhere whatever their velocity.
  const Slot slots[] = {{1, 1, 2, 2, true},  {2, 100, 100, 100, false}, {60, 3, 4, 0, true},
                        {75, 0, 0, 0, true}, {76, 0, 0, -2, true},      {100, 7, 7, 7, false}};
  for (const Slot& slot : slots) {
    s.TaonPresent[slot.j] = slot.present;
    s.TaonUX[slot.j] = slot.ux;
    s.TaonUY[slot.j] = slot.uy;
    s.TaonUZ[slot.j] = slot.uz;
  }
  s.NextUX[1] = 1000;  // the Next arrays are no velocity of the ensemble
  const KineticEnergy e = ComputeKineticEnergy(s);
  EXPECT_EQ(e.group[1], 4.5L);
  EXPECT_EQ(e.group[2], 12.5L);
  EXPECT_EQ(e.group[3], 2.0L);
  EXPECT_EQ(e.total, 19.0L);
}

TEST(KineticEnergy, TotalIsTheSumInSlotOrder) {
  GlobalState s;
  Extended expected = 0;
  for (int j = 1; j <= MaxTaons; ++j) {
    s.TaonPresent[j] = j % 3 != 0;
    s.TaonUX[j] = 0.1L * j;
    s.TaonUY[j] = -0.37L / j;
    s.TaonUZ[j] = 1.0L / 3 + j;
    if (s.TaonPresent[j]) {
      expected += 0.5L * (s.TaonUX[j] * s.TaonUX[j] + s.TaonUY[j] * s.TaonUY[j] +
                          s.TaonUZ[j] * s.TaonUZ[j]);
    }
  }
  const KineticEnergy e = ComputeKineticEnergy(s);
  EXPECT_EQ(e.total, expected);
  EXPECT_NEAR(static_cast<double>(e.group[1] + e.group[2] + e.group[3]),
              static_cast<double>(e.total), 1e-12 * static_cast<double>(e.total));
}

TEST(KineticEnergy, OverflowIsAValueAndLeavesNoFlag) {
  GlobalState s;
  s.TaonPresent[1] = 1;
  s.TaonUX[1] = 1e4000L;
  std::feclearexcept(FE_ALL_EXCEPT);
  const KineticEnergy e = ComputeKineticEnergy(s);
  EXPECT_TRUE(std::isinf(e.total));
  EnergyHistory history;
  history.Add(1, e);
  EXPECT_TRUE(std::isinf(history.samples()[0].total));
  // A huge energy that a double cannot hold is shown as infinite too.
  s.TaonUX[1] = 1e2000L;
  history.Add(2, ComputeKineticEnergy(s));
  EXPECT_TRUE(std::isinf(history.samples()[1].total));
  EXPECT_EQ(std::fetestexcept(FE_OVERFLOW | FE_INVALID | FE_DIVBYZERO), 0);
}

std::vector<int32_t> Steps(const EnergyHistory& h) {
  std::vector<int32_t> steps;
  for (const EnergySample& s : h.samples()) steps.push_back(s.step);
  return steps;
}

KineticEnergy Energy(Extended total) {
  KineticEnergy e;
  e.total = total;
  e.group[2] = total;
  return e;
}

TEST(EnergyHistory, OnePointPerStepWithItsValues) {
  EnergyHistory h(100);
  for (int32_t step = 0; step <= 5; ++step) h.Add(step, Energy(step * 0.25L));
  EXPECT_EQ(Steps(h), (std::vector<int32_t>{0, 1, 2, 3, 4, 5}));
  EXPECT_EQ(h.samples()[3].total, 0.75);
  EXPECT_EQ(h.samples()[3].group[2], 0.75);
  EXPECT_EQ(h.samples()[3].group[1], 0);
  EXPECT_EQ(h.stride(), 1);
}

TEST(EnergyHistory, ThinsToItsCapacityOverTheWholeRun) {
  EnergyHistory h(4);
  for (int32_t step = 0; step <= 9; ++step) h.Add(step, Energy(step));
  EXPECT_EQ(Steps(h), (std::vector<int32_t>{0, 4, 8}));
  EXPECT_EQ(h.stride(), 4);
  EXPECT_EQ(h.samples()[2].total, 8);
  EnergyHistory big(1000);
  for (int32_t step = 1; step <= 100000; ++step) big.Add(step, Energy(step));
  EXPECT_LE(big.samples().size(), 1000u);
  EXPECT_GE(big.samples().size(), 500u);
  EXPECT_EQ(big.samples().front().step, 1);
  EXPECT_GT(big.samples().back().step, 100000 - big.stride());
}

TEST(EnergyHistory, GoingBackDropsTheStepsAfter) {
  struct Case {
    int32_t backTo;
    std::vector<int32_t> steps;
    int32_t stride;
  };
  const Case cases[] = {
      {5, {0, 4, 5}, 4},  // the state gone back to is shown although off the stride
      {4, {0, 4}, 4},     // the same step again replaces its point
      {0, {0}, 1},        // a reloaded ensemble starts a new curve
      {-3, {-3}, 1},      // a wrapped step counter too
  };
  for (const Case& c : cases) {
    EnergyHistory h(4);
    for (int32_t step = 0; step <= 9; ++step) h.Add(step, Energy(step));
    h.Add(c.backTo, Energy(-1));
    EXPECT_EQ(Steps(h), c.steps) << c.backTo;
    EXPECT_EQ(h.samples().back().total, -1) << c.backTo;
    EXPECT_EQ(h.stride(), c.stride) << c.backTo;
  }
}

}  // namespace
}  // namespace orv
