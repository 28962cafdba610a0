// Rotation and parallel projection of the view: numbers only, no drawing.
//
// The taons are rotated from their display positions by the matrix of the
// accumulated angles, so the same angles always give the same picture. The
// spiral's points are rotated in place by the matrix of the pending
// increments, so every spiral repaint turns it further.
#pragma once

#include <cstdint>

#include "core/global.h"
#include "core/vec3.h"

namespace orv {

// RotationMatrix from the angles Teta, Psi, Phi: Rx(Teta) * Ry(Psi) * Rz(Phi).
void MatrixFromAngles(GlobalState& s);
// RotationMatrix by the same formula from DeltaTeta, DeltaPsi, DeltaPhi.
void MatrixFromIncrements(GlobalState& s);

// m * p, each sum formed left to right.
Vec3 RotatePoint(const Matrix3& m, const Vec3& p);

// v rounded to the nearest integer, ties to even. False, with out untouched,
// for NaN, infinities and results beyond the 32-bit range.
bool RoundHalfEven(Extended v, int32_t& out);

// MatrixFromAngles, then the pixel of every present slot 1..TaonCount from
// ViewX, ViewY, ViewZ into ScreenX, ScreenY. The View arrays are not changed.
void ProjectTaons(GlobalState& s);

// Rotates slots 1..K of the View arrays in place by the current matrix
// (presence not tested), and projects them into ScreenX, ScreenY.
void ProjectSpiralPoints(GlobalState& s, int K);

}  // namespace orv
