#include "figures/figures.h"

#include <cmath>

namespace orv {

namespace {

constexpr Extended Pi = 3.141592653589793238462643383279502884L;

Vec3 ViewPoint(const GlobalState& s, int j) {
  return {s.ViewX[j], s.ViewY[j], s.ViewZ[j]};
}

void SetViewPoint(GlobalState& s, int j, const Vec3& p) {
  s.ViewX[j] = p.x;
  s.ViewY[j] = p.y;
  s.ViewZ[j] = p.z;
}

// One step of the chain: the tetrahedron {A, B, C, Q} is mirrored across its
// face ABC, giving the new point k.
struct SpiralStep {
  int k, a, b, c, q;
};

constexpr SpiralStep SpiralSteps[] = {
    {6, 2, 1, 5, 3},      {7, 2, 1, 6, 5},      {8, 6, 2, 7, 1},      {9, 6, 2, 8, 7},
    {10, 8, 2, 9, 6},     {11, 8, 2, 10, 9},    {12, 10, 2, 11, 8},   {13, 10, 2, 12, 11},
    {14, 12, 10, 13, 2},  {15, 12, 10, 14, 13}, {16, 14, 10, 15, 12}, {17, 14, 10, 16, 15},
    {18, 16, 10, 17, 14}, {19, 16, 10, 18, 17},
};

void BuildTetraSpiral(GlobalState& s) {
  // The triangle of side 1: circumradius r, height h; e is how far the two
  // apexes lie from the triangle's centroid.
  const Extended r = 0.5L / std::sin(Pi / 3);
  const Extended h = std::sqrt(1 - 0.5L * 0.5L);
  const Extended e = std::sqrt(h * h - 0.5L * 0.5L);

  SetViewPoint(s, 1, {0, 0, 0});
  SetViewPoint(s, 2, {1, 0, 0});
  SetViewPoint(s, 3, {0.5L, 0, h});
  SetViewPoint(s, 4, {0.5L, e, h - r});
  SetViewPoint(s, 5, {0.5L, -e, h - r});

  // Each new point is written before the next row reads it.
  for (const auto& step : SpiralSteps) {
    const Vec3 M = DivideSegment(1, ViewPoint(s, step.a), ViewPoint(s, step.b));
    const Vec3 G = DivideSegment(0.5, ViewPoint(s, step.c), M);
    const Vec3 Q = ViewPoint(s, step.q);
    SetViewPoint(s, step.k, {2 * G.x - Q.x, 2 * G.y - Q.y, 2 * G.z - Q.z});
  }
}

void BuildTaonSquare(GlobalState& s) {
  constexpr Extended c = 0.212L;  // half the side of the square
  SetViewPoint(s, 1, {c, c, -c});
  SetViewPoint(s, 2, {c, c, c});
  SetViewPoint(s, 3, {-c, c, c});
  SetViewPoint(s, 4, {-c, c, -c});

  constexpr Extended Letters[] = {1, 2.718L, 5, 10, 20, 30};  // A, B, C, D, F, G
  for (int group = 1; group <= 3; ++group) {
    for (int letter = LetterA; letter <= LetterG; ++letter) {
      s.RunParameters.Group(group, letter) = Letters[letter];
    }
  }

  for (int j = 1; j <= 4; ++j) {
    s.TaonPresent[j] = 1;
    s.TaonUX[j] = s.TaonUY[j] = s.TaonUZ[j] = 0;
    s.NextUX[j] = s.NextUY[j] = s.NextUZ[j] = 0;
    s.TaonX[j] = s.NextX[j] = s.ViewX[j];
    s.TaonY[j] = s.NextY[j] = s.ViewY[j];
    s.TaonZ[j] = s.NextZ[j] = s.ViewZ[j];
  }
}

}  // namespace

Vec3 DivideSegment(double lambda, const Vec3& A, const Vec3& B) {
  const Extended l = lambda;
  return {(l * A.x + B.x) / (l + 1), (l * A.y + B.y) / (l + 1), (l * A.z + B.z) / (l + 1)};
}

void BuildDefaultFigure(GlobalState& s) {
  for (int j = 1; j <= MaxTaons; ++j) s.ViewX[j] = s.ViewY[j] = s.ViewZ[j] = 0;
  if (s.SpiralView) {
    if (s.FigureKind == 1) BuildTetraSpiral(s);
    return;
  }
  BuildTaonSquare(s);
}

}  // namespace orv
