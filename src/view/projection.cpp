#include "view/projection.h"

#include <cmath>

namespace orv {

namespace {

// Each product of three factors is formed left to right, a leading minus
// belonging to the first factor, and both products of a cell are formed
// before they are added; every intermediate is an extended real.
Matrix3 RotationFrom(Extended a, Extended b, Extended c) {
  const Extended sa = std::sin(a), ca = std::cos(a);
  const Extended sb = std::sin(b), cb = std::cos(b);
  const Extended sc = std::sin(c), cc = std::cos(c);
  Matrix3 m;
  m[0][0] = cb * cc;
  m[0][1] = -cb * sc;
  m[0][2] = sb;
  m[1][0] = sa * sb * cc + ca * sc;
  m[1][1] = -sa * sb * sc + ca * cc;
  m[1][2] = -sa * cb;
  m[2][0] = -ca * sb * cc + sa * sc;
  m[2][1] = ca * sb * sc + sa * cc;
  m[2][2] = ca * cb;
  return m;
}

// The pixel of the rotated point (r1, ., r3) for slot i; a coordinate that
// gives no pixel marks the slot invalid and leaves its old pixel in place.
void ProjectToSlot(GlobalState& s, int i, Extended r1, Extended r3) {
  const Extended sx = (s.ScreenCenterX + (r1 * s.ViewScale) / 2) + s.ShiftX;
  const Extended sy = (s.ScreenCenterY + (r3 * s.ViewScale) / 2) + s.ShiftY;
  int32_t px = 0, py = 0;
  if (RoundHalfEven(sx, px) && RoundHalfEven(sy, py)) {
    s.ScreenX[i] = px;
    s.ScreenY[i] = py;
    s.ScreenValid[i] = true;
  } else {
    s.ScreenValid[i] = false;
  }
}

}  // namespace

void MatrixFromAngles(GlobalState& s) {
  s.RotationMatrix = RotationFrom(s.Teta, s.Psi, s.Phi);
}

void MatrixFromIncrements(GlobalState& s) {
  s.RotationMatrix = RotationFrom(s.DeltaTeta, s.DeltaPsi, s.DeltaPhi);
}

Vec3 RotatePoint(const Matrix3& m, const Vec3& p) {
  return {m[0][0] * p.x + m[0][1] * p.y + m[0][2] * p.z,
          m[1][0] * p.x + m[1][1] * p.y + m[1][2] * p.z,
          m[2][0] * p.x + m[2][1] * p.y + m[2][2] * p.z};
}

bool RoundHalfEven(Extended v, int32_t& out) {
  // The widest values that still round into range; NaN fails both tests.
  if (!(v >= -2147483648.5L && v < 2147483647.5L)) return false;
  const Extended low = std::floor(v);
  const Extended half = low + 0.5L;  // exact, since |low| < 2^32
  int64_t rounded = static_cast<int64_t>(low);
  if (v > half || (v == half && (rounded & 1) != 0)) ++rounded;
  out = static_cast<int32_t>(rounded);
  return true;
}

void ProjectTaons(GlobalState& s) {
  // Painting never fails: what a wild point raises (overflow, invalid
  // operation) must not reach the caller's next floating-point check.
  const KeepFloatFlags keep;
  MatrixFromAngles(s);
  const int n = SlotCount(s);
  for (int i = 1; i <= n; ++i) {
    if (s.TaonPresent[i] == 0) continue;
    const Vec3 r = RotatePoint(s.RotationMatrix, {s.ViewX[i], s.ViewY[i], s.ViewZ[i]});
    ProjectToSlot(s, i, r.x, r.z);
  }
}

void ProjectSpiralPoints(GlobalState& s, int K) {
  const KeepFloatFlags keep;  // as in ProjectTaons
  const int n = SlotCount(K);
  for (int i = 1; i <= n; ++i) {
    const Vec3 r = RotatePoint(s.RotationMatrix, {s.ViewX[i], s.ViewY[i], s.ViewZ[i]});
    s.ViewX[i] = r.x;
    s.ViewY[i] = r.y;
    s.ViewZ[i] = r.z;
    ProjectToSlot(s, i, r.x, r.z);
  }
}

}  // namespace orv
