#include "figures/figures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace orv {
namespace {

bool SameBits(const SlotArray<Extended>& a, const SlotArray<Extended>& b) {
  // Only the ten value bytes of each entry count; the rest is padding.
  for (std::size_t j = 0; j < a.size(); ++j) {
    if (std::memcmp(&a[j], &b[j], ExtendedBytes) != 0) return false;
  }
  return true;
}

Vec3 View(const GlobalState& s, int j) {
  return {s.ViewX[j], s.ViewY[j], s.ViewZ[j]};
}

Extended Distance(const Vec3& a, const Vec3& b) {
  return std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y) +
                   (a.z - b.z) * (a.z - b.z));
}

GlobalState Spiral() {
  GlobalState s;
  s.SpiralView = true;
  BuildDefaultFigure(s);
  return s;
}

TEST(DivideSegment, MidpointAndCentroid) {
  const Vec3 A{2, -4, 6}, B{4, 8, -2}, C{-3, 5, 11};
  const Vec3 M = DivideSegment(1, A, B);
  EXPECT_EQ(M.x, 3);
  EXPECT_EQ(M.y, 2);
  EXPECT_EQ(M.z, 2);
  // The centroid of ABC from C and the midpoint of AB.
  const Vec3 G = DivideSegment(0.5, C, M);
  EXPECT_NEAR(G.x, 1, 1e-18);
  EXPECT_NEAR(G.y, 3, 1e-18);
  EXPECT_NEAR(G.z, 5, 1e-18);
}

TEST(TetraSpiral, ReproducesTheTableOfPoints) {
  // The construction carried out independently in 50-digit decimal arithmetic.
  const double Table[19][3] = {
      {0.0000000000000000, 0.0000000000000000, 0.0000000000000000},
      {1.0000000000000000, 0.0000000000000000, 0.0000000000000000},
      {0.5000000000000000, 0.0000000000000000, 0.8660254037844386},
      {0.5000000000000000, 0.7071067811865476, 0.2886751345948129},
      {0.5000000000000000, -0.7071067811865476, 0.2886751345948129},
      {0.5000000000000000, -0.4714045207910317, -0.6735753140545634},
      {0.5000000000000000, 0.3928371006591931, -0.7377253439645218},
      {1.3333333333333333, -0.0523782800878924, -0.9408671053460568},
      {1.3888888888888888, -0.7420256345784758, -0.3385696023025583},
      {1.9814814814814814, -0.0581980889865471, -0.1793824910445133},
      {1.4876543209876543, 0.6683080551955161, -0.4082634619578218},
      {1.6460905349794239, 0.4591182575605384, 0.5491031366778334},
      {1.5973936899862826, -0.4010279428128553, 0.6547438923800352},
      {2.4833104709647920, -0.0000718494925760, 0.6829763586755700},
      {2.4765279682975154, 0.6682601555337988, 0.0470541104925583},
      {2.9814560788497690, -0.0524581128574213, -0.1820044845954233},
      {2.4876373858998457, -0.7420788564248284, 0.1673388115311973},
      {2.4837394931892720, -0.5684181893532886, -0.8123418014147297},
      {2.4768139831138356, 0.2893625956266571, -0.9498246629009749},
  };
  const GlobalState s = Spiral();
  for (int j = 1; j <= 19; ++j) {
    EXPECT_NEAR(s.ViewX[j], Table[j - 1][0], 1e-12) << j;
    EXPECT_NEAR(s.ViewY[j], Table[j - 1][1], 1e-12) << j;
    EXPECT_NEAR(s.ViewZ[j], Table[j - 1][2], 1e-12) << j;
  }
  for (int j = 20; j <= MaxTaons; ++j) {
    EXPECT_EQ(s.ViewX[j], 0);
    EXPECT_EQ(s.ViewY[j], 0);
    EXPECT_EQ(s.ViewZ[j], 0);
  }
}

TEST(TetraSpiral, PointsHaveTheirExactDistances) {
  const GlobalState s = Spiral();
  const Extended root56 = std::sqrt(5.0L / 6);
  struct Case {
    int a, b;
    Extended distance;
  };
  const Case cases[] = {
      {1, 2, 1},
      {1, 3, 1},
      {2, 3, 1},
      {4, 1, root56},
      {4, 2, root56},
      {4, 3, root56},
      {5, 1, root56},
      {5, 2, root56},
      {5, 3, root56},
      {4, 5, std::sqrt(2.0L)},
      {6, 1, 0.96225044864937627418L},
      {6, 2, 0.96225044864937627418L},
      {6, 5, 0.99069747222927821574L},
  };
  for (const auto& c : cases) {
    EXPECT_NEAR(Distance(View(s, c.a), View(s, c.b)), c.distance, 1e-15) << c.a << "-" << c.b;
  }
  EXPECT_NEAR(s.ViewZ[3], std::sqrt(3.0L) / 2, 1e-15);
  EXPECT_NEAR(s.ViewY[4], std::sqrt(2.0L) / 2, 1e-15);
  EXPECT_NEAR(s.ViewZ[4], 1 / (2 * std::sqrt(3.0L)), 1e-15);
  // 6 is 3 mirrored through the centroid of the face 1-2-5.
  const Vec3 G{(s.ViewX[1] + s.ViewX[2] + s.ViewX[5]) / 3,
               (s.ViewY[1] + s.ViewY[2] + s.ViewY[5]) / 3,
               (s.ViewZ[1] + s.ViewZ[2] + s.ViewZ[5]) / 3};
  EXPECT_NEAR(Distance(View(s, 6), G), Distance(View(s, 3), G), 1e-15);
}

TEST(TetraSpiral, RebuildGivesTheSameBitsAndUndoesRotation) {
  const GlobalState first = Spiral();
  GlobalState s = first;
  BuildDefaultFigure(s);
  EXPECT_TRUE(SameBits(s.ViewX, first.ViewX));
  // A rotated view and stray entries beyond 19 are rebuilt from scratch.
  for (int j = 1; j <= MaxTaons; ++j) {
    s.ViewX[j] = s.ViewY[j] * 0.5L + 1;
    s.ViewY[j] = -s.ViewZ[j];
    s.ViewZ[j] = j;
  }
  BuildDefaultFigure(s);
  EXPECT_TRUE(SameBits(s.ViewX, first.ViewX));
  EXPECT_TRUE(SameBits(s.ViewY, first.ViewY));
  EXPECT_TRUE(SameBits(s.ViewZ, first.ViewZ));
}

GlobalState LoadedEnsemble() {
  GlobalState s;
  for (int j = 1; j <= MaxTaons; ++j) {
    s.TaonPresent[j] = j % 2 ? 0 : 255;
    s.TaonX[j] = j, s.TaonY[j] = -j, s.TaonZ[j] = 2 * j;
    s.TaonUX[j] = 0.5L * j, s.TaonUY[j] = 3, s.TaonUZ[j] = -1;
    s.NextX[j] = j + 1, s.NextY[j] = j + 2, s.NextZ[j] = j + 3;
    s.NextUX[j] = 7, s.NextUY[j] = 8, s.NextUZ[j] = 9;
    s.ViewX[j] = s.ViewY[j] = s.ViewZ[j] = 42;
  }
  for (int k = 0; k < TRunParameters::Count; ++k) s.RunParameters[k] = 100 + k;
  return s;
}

TEST(TetraSpiral, ChangesNothingButTheView) {
  const GlobalState before = LoadedEnsemble();
  GlobalState s = before;
  s.SpiralView = true;
  BuildDefaultFigure(s);
  EXPECT_EQ(s.TaonPresent, before.TaonPresent);
  for (auto a :
       {&GlobalState::TaonX, &GlobalState::TaonUZ, &GlobalState::NextX, &GlobalState::NextUZ}) {
    EXPECT_TRUE(SameBits(s.*a, before.*a));
  }
  for (int k = 0; k < TRunParameters::Count; ++k) EXPECT_EQ(s.RunParameters[k], 100 + k);
  EXPECT_EQ(s.TaonCount, 100);
}

TEST(TetraSpiral, OtherFigureKindOnlyClearsTheView) {
  GlobalState s = LoadedEnsemble();
  s.SpiralView = true;
  s.FigureKind = 2;
  BuildDefaultFigure(s);
  for (int j = 1; j <= MaxTaons; ++j) {
    EXPECT_EQ(s.ViewX[j], 0);
    EXPECT_EQ(s.ViewY[j], 0);
    EXPECT_EQ(s.ViewZ[j], 0);
  }
  EXPECT_EQ(s.TaonX[1], 1);
}

TEST(TaonSquare, FillsSlotsOneToFourAndTheParameters) {
  const GlobalState before = LoadedEnsemble();
  GlobalState s = before;
  s.SpiralView = false;
  BuildDefaultFigure(s);

  constexpr Extended c = 0.212L;
  const Vec3 Square[] = {{c, c, -c}, {c, c, c}, {-c, c, c}, {-c, c, -c}};
  for (int j = 1; j <= 4; ++j) {
    SCOPED_TRACE(j);
    EXPECT_EQ(s.TaonPresent[j], 1);  // odd slots were absent before
    for (const auto* xs : {&s.TaonX, &s.NextX, &s.ViewX}) EXPECT_EQ((*xs)[j], Square[j - 1].x);
    for (const auto* ys : {&s.TaonY, &s.NextY, &s.ViewY}) EXPECT_EQ((*ys)[j], Square[j - 1].y);
    for (const auto* zs : {&s.TaonZ, &s.NextZ, &s.ViewZ}) EXPECT_EQ((*zs)[j], Square[j - 1].z);
    for (const auto* us : {&s.TaonUX, &s.TaonUY, &s.TaonUZ, &s.NextUX, &s.NextUY, &s.NextUZ}) {
      EXPECT_EQ((*us)[j], 0);
    }
  }
  const Extended Letters[] = {1, 2.718L, 5, 10, 20, 30};
  for (int group = 1; group <= 3; ++group) {
    for (int letter = LetterA; letter <= LetterG; ++letter) {
      EXPECT_EQ(s.RunParameters.Group(group, letter), Letters[letter]);
    }
  }
  EXPECT_EQ(s.RunParameters.dt, 100);  // the time step is kept
}

TEST(TaonSquare, KeepsTheOtherSlotsButClearsTheirView) {
  const GlobalState before = LoadedEnsemble();
  GlobalState s = before;
  s.SpiralView = false;
  BuildDefaultFigure(s);
  for (int j = 5; j <= MaxTaons; ++j) {
    SCOPED_TRACE(j);
    EXPECT_EQ(s.TaonPresent[j], before.TaonPresent[j]);
    EXPECT_EQ(s.TaonX[j], before.TaonX[j]);
    EXPECT_EQ(s.TaonUX[j], before.TaonUX[j]);
    EXPECT_EQ(s.NextZ[j], before.NextZ[j]);
    EXPECT_EQ(s.NextUY[j], before.NextUY[j]);
    EXPECT_EQ(s.ViewX[j], 0);
    EXPECT_EQ(s.ViewY[j], 0);
    EXPECT_EQ(s.ViewZ[j], 0);
  }
  GlobalState again = s;
  BuildDefaultFigure(again);
  EXPECT_TRUE(SameBits(again.TaonX, s.TaonX));
  EXPECT_TRUE(SameBits(again.ViewZ, s.ViewZ));
}

}  // namespace
}  // namespace orv
