// The two built-in figures: the tetra-spiral, a chain of 19 points built
// from tetrahedra, shown in the spiral view; and the default taon structure,
// four taons at rest on a square, which runs like a loaded ensemble.
#pragma once

#include "core/global.h"
#include "core/vec3.h"

namespace orv {

// The point P on the line through B and A with BP : PA = lambda : 1, that is
// (lambda * A + B) / (lambda + 1) for each coordinate. lambda = 1 gives the
// midpoint of AB; lambda = 1/2 with B the midpoint of two vertices of a
// triangle and A its third vertex gives the triangle's centroid.
Vec3 DivideSegment(double lambda, const Vec3& A, const Vec3& B);

// Clears ViewX/ViewY/ViewZ of all slots, then builds, by SpiralView:
// - true: the tetra-spiral into ViewX/ViewY/ViewZ of slots 1..19 (only while
//   FigureKind is 1); nothing else changes;
// - false: the default taon structure in slots 1..4 (present, at rest, the
//   square in the current, Next and View arrays) and its law parameters
//   A1..G3. Other slots keep presence, current and Next values; dt is kept.
// A second call gives exactly the same result.
void BuildDefaultFigure(GlobalState& s);

}  // namespace orv
