/*
 * Checks the way from model points to pixels: angles or increments make a rotation matrix, the
 * turned x and z are scaled by half of ViewScale, shifted and added to the centre, and the sum is
 * rounded half to even. ProjectTaons builds its matrix from the angles itself and leaves the view
 * arrays as they are. ProjectSpiralPoints uses the matrix already in the state, so
 * MatrixFromIncrements must run before it, and it writes the turned points back, so that turns add
 * up from one repaint to the next.
 */
#include "view/projection.h"

#include <gtest/gtest.h>

#include <cfenv>
#include <cmath>
#include <cstring>
#include <limits>
#include <numbers>

#include "core/extended.h"
#include "figures/figures.h"

namespace orv {
namespace {

constexpr Extended Pi = std::numbers::pi_v<Extended>;

// The view at start: no angles, scale 120, no pan, centre (400, 150).
GlobalState StartView() {
  GlobalState s;
  s.ScreenCenterX = 400;
  s.ScreenCenterY = 150;
  return s;
}

// Slots count from 1. The slot is also marked present, so a test that wants it absent must clear
// the mark after this call.
void Place(GlobalState& s, int slot, Extended x, Extended y, Extended z) {
  s.TaonPresent[slot] = 1;
  s.ViewX[slot] = x;
  s.ViewY[slot] = y;
  s.ViewZ[slot] = z;
}

Matrix3 Multiply(const Matrix3& a, const Matrix3& b) {
  // Starts from zeros, since the loop adds the three products onto each cell.
  Matrix3 m{};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j)
      for (int k = 0; k < 3; ++k) m[i][j] += a[i][k] * b[k][j];
  return m;
}

TEST(Rotation, ZeroAnglesGiveTheIdentity) {
  GlobalState s;
  // Wipes the matrix first, so the ones on the diagonal can only come from the call under test.
  s.RotationMatrix = Matrix3{};
  MatrixFromAngles(s);
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) EXPECT_EQ(s.RotationMatrix[i][j], i == j ? 1 : 0);
}

TEST(Rotation, IsRxTimesRyTimesRz) {
  // Three different angles of mixed sign, so that a swapped factor, axis or sign changes the
  // product.
  const Extended a = 0.3L, b = -1.1L, c = 2.5L;
  const Matrix3 rx = {{{1, 0, 0}, {0, std::cos(a), -std::sin(a)}, {0, std::sin(a), std::cos(a)}}};
  const Matrix3 ry = {{{std::cos(b), 0, std::sin(b)}, {0, 1, 0}, {-std::sin(b), 0, std::cos(b)}}};
  const Matrix3 rz = {{{std::cos(c), -std::sin(c), 0}, {std::sin(c), std::cos(c), 0}, {0, 0, 1}}};
  const Matrix3 expected = Multiply(Multiply(rx, ry), rz);

  GlobalState s;
  s.Teta = a, s.Psi = b, s.Phi = c;
  MatrixFromAngles(s);
  const Matrix3 fromAngles = s.RotationMatrix;
  // The increments use the same formula; the angles are not read.
  s.Teta = s.Psi = s.Phi = 0;
  // With the angles now zero, reading them by mistake would give the identity instead of the
  // expected matrix.
  s.DeltaTeta = a, s.DeltaPsi = b, s.DeltaPhi = c;
  MatrixFromIncrements(s);
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) {
      // The product above rounds in another order than the closed formula, hence the tolerance;
      // angles and increments share one formula and must agree exactly.
      EXPECT_NEAR(fromAngles[i][j], expected[i][j], 1e-18L) << i << j;
      EXPECT_EQ(s.RotationMatrix[i][j], fromAngles[i][j]) << i << j;
    }
}

TEST(RoundHalfEven, RoundsTiesToEvenWithinInt32) {
  // Includes the nearest neighbours of 0.5 on both sides, which adding 0.5 and truncating could
  // round wrongly. At the lower end, -2147483648.5 is a tie whose even neighbour is still an
  // int32.
  const std::pair<Extended, int32_t> rounded[] = {
      {10.5L, 10},
      {11.5L, 12},
      {-10.5L, -10},
      {-11.5L, -12},
      {0.5L, 0},
      {-0.5L, 0},
      {-0.3L, 0},
      {-0.7L, -1},
      {std::nextafter(0.5L, 0.0L), 0},
      {std::nextafter(0.5L, 1.0L), 1},
      {std::nextafter(-0.5L, 0.0L), 0},
      {std::nextafter(-0.5L, -1.0L), -1},
      {460, 460},
      {2147483647.4L, 2147483647},
      {std::nextafter(2147483647.5L, 0.0L), 2147483647},
      {-2147483648.5L, -2147483648},
  };
  for (const auto& [v, expected] : rounded) {
    // 99 is none of the expected results, so it shows whether out was written; a refused value
    // must leave it alone.
    int32_t out = 99;
    EXPECT_TRUE(RoundHalfEven(v, out)) << static_cast<double>(v);
    EXPECT_EQ(out, expected) << static_cast<double>(v);
  }
  // The first value is a tie whose even neighbour, 2147483648, no longer fits into an int32. The
  // second is the closest value beyond the lower tie.
  const Extended noPixel[] = {2147483647.5L,
                              std::nextafter(-2147483648.5L, -3e9L),
                              1e30L,
                              -1e4000L,
                              std::numeric_limits<Extended>::infinity(),
                              -std::numeric_limits<Extended>::infinity(),
                              std::numeric_limits<Extended>::quiet_NaN()};
  for (const Extended v : noPixel) {
    int32_t out = 99;
    EXPECT_FALSE(RoundHalfEven(v, out)) << static_cast<double>(v);
    EXPECT_EQ(out, 99);
  }
}

TEST(ProjectTaons, PlacesPointsAroundTheCentre) {
  GlobalState s = StartView();
  Place(s, 1, 1, 0, 0);
  Place(s, 2, 0, 0, 1);
  Place(s, 3, 0, 5, 0);  // along the line of sight
  Place(s, 4, -0.5L, 0, -0.25L);
  ProjectTaons(s);
  // At scale 120 a model unit is 60 pixels: slot 4 lands on 400 - 0.5 * 60 = 370 and 150 - 0.25 *
  // 60 = 135. Slot 3 differs from the centre only in y, which does not show.
  const int expected[][2] = {{460, 150}, {400, 210}, {400, 150}, {370, 135}};
  for (int i = 1; i <= 4; ++i) {
    EXPECT_EQ(s.ScreenX[i], expected[i - 1][0]) << i;
    EXPECT_EQ(s.ScreenY[i], expected[i - 1][1]) << i;
    EXPECT_TRUE(s.ScreenValid[i]) << i;
  }

  // Scale and pan: half the scale, shifted right 3 and up 4.
  s.ViewScale = 60;
  // A unit is now 30 pixels, so slot 1 lands on 400 + 30 + 3 = 433 and slot 2 on 150 + 30 - 4 =
  // 176. Screen y grows downwards, so a negative shift moves up.
  s.ShiftX = 3;
  s.ShiftY = -4;
  ProjectTaons(s);
  EXPECT_EQ(s.ScreenX[1], 433);
  EXPECT_EQ(s.ScreenY[1], 146);
  EXPECT_EQ(s.ScreenY[2], 176);
}

TEST(ProjectTaons, TetaHalfPiTurnsDepthIntoScreenDown) {
  GlobalState s = StartView();
  s.Teta = Pi / 2;
  Place(s, 1, 0, 1, 0);
  ProjectTaons(s);
  // Uses the matrix that ProjectTaons has just left in the state, so it must come after that call.
  // The y axis turns into z, giving 150 + 60 = 210 on the screen.
  const Vec3 r = RotatePoint(s.RotationMatrix, {0, 1, 0});
  EXPECT_NEAR(r.z, 1, 1e-18L);
  EXPECT_EQ(s.ScreenX[1], 400);
  EXPECT_EQ(s.ScreenY[1], 210);
}

TEST(ProjectTaons, HalfPixelTiesGoToEven) {
  GlobalState s;
  s.ViewScale = 1;  // one model unit is half a pixel
  Place(s, 1, 1, 0, 1);
  // An even and an odd centre show that the sum is rounded, not the offset alone: 0.5 by itself
  // would round to 0 and give 11 instead of 12.
  s.ScreenCenterX = 10;
  s.ScreenCenterY = 11;
  ProjectTaons(s);
  EXPECT_EQ(s.ScreenX[1], 10);  // 10.5
  EXPECT_EQ(s.ScreenY[1], 12);  // 11.5
}

TEST(ProjectTaons, LeavesAbsentSlotsAndTheViewArraysAlone) {
  GlobalState s = StartView();
  s.Phi = 0.7L;
  Place(s, 1, 1, 2, 3);
  Place(s, 5, -1, 0.5L, 2);
  s.TaonPresent[5] = 0;
  s.ScreenX[5] = 17;
  s.ScreenY[5] = 18;
  const GlobalState before = s;
  ProjectTaons(s);
  ProjectTaons(s);  // a pure function of the state: the same pixels again
  EXPECT_EQ(s.ScreenX[5], 17);
  EXPECT_EQ(s.ScreenY[5], 18);
  EXPECT_EQ(s.ViewX, before.ViewX);
  EXPECT_EQ(s.ViewY, before.ViewY);
  EXPECT_EQ(s.ViewZ, before.ViewZ);
  // One projection from the same start must give the same pixels as the two above, over all slots,
  // the untouched slot 5 included.
  GlobalState once = before;
  ProjectTaons(once);
  EXPECT_EQ(s.ScreenX, once.ScreenX);
  EXPECT_EQ(s.ScreenY, once.ScreenY);
}

TEST(ProjectTaons, AWildCoordinateGivesNoPixelAndNoFloatError) {
  constexpr Extended Inf = std::numeric_limits<Extended>::infinity();
  GlobalState s = StartView();
  Place(s, 1, 1, 0, 0);
  Place(s, 2, std::numeric_limits<Extended>::quiet_NaN(), 0, 0);
  Place(s, 3, 0, 0, Inf);
  Place(s, 4, 1e30L, 0, 0);     // far beyond the 32-bit range
  Place(s, 5, 0, 0, -1e4930L);  // the product with the scale overflows
  Place(s, 6, Inf, 0, 0);       // infinity times zero matrix cells
  // Marks the slots valid with known pixels beforehand, so the projection has to clear the flag
  // itself and leave the old pixel. Slot 5 overflows narrowly: 1e4930 * 120 = 1.2e4932, while the
  // largest finite value is about 1.19e4932.
  for (int i = 2; i <= 6; ++i) {
    s.ScreenX[i] = 7;
    s.ScreenY[i] = 8;
    s.ScreenValid[i] = true;
  }
  // Setting up the state may have raised flags; from here on, a flag can only come from the
  // projection.
  std::feclearexcept(FE_ALL_EXCEPT);
  ProjectTaons(s);
  FloatError::Kind kind;
  EXPECT_FALSE(RaisedFloatError(kind));
  EXPECT_TRUE(s.ScreenValid[1]);
  for (int i = 2; i <= 6; ++i) {
    EXPECT_FALSE(s.ScreenValid[i]) << i;
    EXPECT_EQ(s.ScreenX[i], 7) << i;
    EXPECT_EQ(s.ScreenY[i], 8) << i;
  }

  // A flag the caller raised before the paint is still there after it.
  std::feraiseexcept(FE_DIVBYZERO);
  ProjectTaons(s);
  EXPECT_TRUE(std::fetestexcept(FE_DIVBYZERO));
  // The flags belong to the thread, so one left raised would reach the tests that run after this
  // one.
  std::feclearexcept(FE_ALL_EXCEPT);

  // Once the point is back in range it has a pixel again.
  s.ViewX[4] = 1;
  ProjectTaons(s);
  EXPECT_TRUE(s.ScreenValid[4]);
  EXPECT_EQ(s.ScreenX[4], 460);
}

// Nineteen points of a spiral-like chain, zeros included.
GlobalState SpiralFixture() {
  GlobalState s = StartView();
  Place(s, 1, 0, 0, 0);
  Place(s, 2, 1, 0, 0);
  // Points 1 to 3 form a triangle with sides of length 1 in the screen plane.
  Place(s, 3, 0.5L, 0, std::sqrt(3.0L) / 2);
  for (int i = 4; i <= 19; ++i) {
    Place(s, i, 0.15L * i, std::sin(1.3L * i), std::cos(0.7L * i) - 0.2L);
  }
  for (int i = 1; i <= 100; ++i) s.TaonPresent[i] = 0;  // presence is not tested
  return s;
}

bool SameBits(const SlotArray<Extended>& a, const SlotArray<Extended>& b) {
  for (int i = 1; i <= MaxTaons; ++i) {
    // Compares bytes because == takes -0 and +0 for equal, while adding zero products can turn a
    // stored -0 into +0.
    if (std::memcmp(&a[i], &b[i], ExtendedBytes) != 0) return false;
  }
  return true;
}

TEST(ProjectSpiralPoints, ZeroIncrementsLeaveThePointsBitForBit) {
  GlobalState s = SpiralFixture();
  const GlobalState before = s;
  MatrixFromIncrements(s);
  ProjectSpiralPoints(s, 19);
  EXPECT_TRUE(SameBits(s.ViewX, before.ViewX));
  EXPECT_TRUE(SameBits(s.ViewY, before.ViewY));
  EXPECT_TRUE(SameBits(s.ViewZ, before.ViewZ));
  EXPECT_EQ(s.ScreenX[2], 460);
  EXPECT_EQ(s.ScreenY[3], 150 + 52);  // 60 * 0.866
  for (int i = 1; i <= 19; ++i) EXPECT_TRUE(s.ScreenValid[i]) << i;

  // The built-in spiral too, its zero coordinates included.
  GlobalState spiral = StartView();
  BuildDefaultFigure(spiral);
  const GlobalState built = spiral;
  // Stops here if the figure was not built, since the comparisons below would otherwise pass on
  // arrays that hold no spiral.
  ASSERT_EQ(built.ViewX[2], 1);  // the spiral was built
  // Repeats the step because each projection works on the output of the last one, so a small
  // change would build up.
  for (int repaint = 0; repaint < 3; ++repaint) {
    MatrixFromIncrements(spiral);
    ProjectSpiralPoints(spiral, 19);
  }
  EXPECT_TRUE(SameBits(spiral.ViewX, built.ViewX));
  EXPECT_TRUE(SameBits(spiral.ViewY, built.ViewY));
  EXPECT_TRUE(SameBits(spiral.ViewZ, built.ViewZ));
}

TEST(ProjectSpiralPoints, TwoTurnsByDeltaPhiAddUp) {
  GlobalState twice = SpiralFixture();
  const GlobalState start = twice;
  twice.DeltaPhi = 0.01L;
  for (int repaint = 0; repaint < 2; ++repaint) {
    // Turns the points already turned by the first pass: two passes of 0.01 must match the single
    // turn of 0.02 below.
    MatrixFromIncrements(twice);
    ProjectSpiralPoints(twice, 19);
  }
  GlobalState once = start;
  once.DeltaPhi = 0.02L;
  MatrixFromIncrements(once);
  ProjectSpiralPoints(once, 19);

  const Extended c = std::cos(0.02L), s = std::sin(0.02L);
  for (int i = 1; i <= 19; ++i) {
    // A turn about the z axis: x and y turn, z stays exactly.
    EXPECT_NEAR(twice.ViewX[i], start.ViewX[i] * c - start.ViewY[i] * s, 1e-17L) << i;
    EXPECT_NEAR(twice.ViewY[i], start.ViewX[i] * s + start.ViewY[i] * c, 1e-17L) << i;
    // Exact, because the last matrix row is 0, 0, 1 for a turn by Phi alone; x and y are rounded
    // in both passes and need the tolerance.
    EXPECT_EQ(twice.ViewZ[i], start.ViewZ[i]) << i;
    EXPECT_NEAR(twice.ViewX[i], once.ViewX[i], 1e-17L) << i;
    EXPECT_NEAR(twice.ViewY[i], once.ViewY[i], 1e-17L) << i;
    EXPECT_EQ(twice.ScreenX[i], once.ScreenX[i]) << i;
    EXPECT_EQ(twice.ScreenY[i], once.ScreenY[i]) << i;
  }
}

TEST(ProjectSpiralPoints, TouchesOnlyTheFirstKSlots) {
  GlobalState s = SpiralFixture();
  // The first slot past the 19 that are projected; its point and pixel must survive the turn.
  Place(s, 20, 1, 1, 1);
  s.ScreenX[20] = 5;
  const GlobalState before = s;
  s.DeltaTeta = 0.4L;
  MatrixFromIncrements(s);
  ProjectSpiralPoints(s, 19);
  EXPECT_NE(s.ViewZ[5], before.ViewZ[5]);
  EXPECT_EQ(s.ViewX[20], 1);
  EXPECT_EQ(s.ViewZ[20], 1);
  EXPECT_EQ(s.ScreenX[20], 5);
  // The rotated point is what was projected: (r1, r3).
  int32_t px = 0;
  // Repeats the projection on the stored point: x is 0.15 * 7 = 1.05, which a turn about the x
  // axis keeps, so the pixel is 400 + 63 = 463.
  ASSERT_TRUE(RoundHalfEven(400 + (s.ViewX[7] * 120) / 2, px));
  EXPECT_EQ(s.ScreenX[7], px);
}

}  // namespace
}  // namespace orv
