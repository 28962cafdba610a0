// The pair scalar as the fast evaluator computes it: the numbers of
// PairScalar in core/law.h, bit for bit, with the work that a group shares
// across its pairs done once per evaluation.
//
// - ln x is taken once for the three powers of x in a shape term, ln r once for
//   the r^-2 of all five terms; where w * q * r is x itself (w = 1) its
//   logarithm is that of x.
// - Inside a shape term the independent calls stand side by side (the two
//   logarithms, then the three powers that need only them, then the last
//   power), so that the processor overlaps what it can of their latencies.
// - A shape term whose power is certainly 0 (ShapeVanishStart) is not
//   evaluated.
// - Where both inline x87 routines were chosen they are written in place; the
//   correctly rounded ones take the four lanes of a batch in one call each
//   (CorrectExp4, CorrectLog4), whose integer work on the four overlaps.
// - Four pair scalars are computed at once, their terms side by side, so that
//   the slow instructions of each overlap with those of the others.
// - Reciprocals, the powers (w * q)^-1 and the constant factors of the
//   exponential part are computed once per evaluation, for the groups in use.
// - Where the groups of both slots give every term alike, one pair scalar
//   serves both directions of a pair and takes one lane; otherwise each
//   direction takes a lane of its own, and the two share r^-2.
#pragma once

#include <array>
#include <cmath>

#include "core/global.h"
#include "core/law.h"
#include "core/mathkernels.h"

namespace orv {

// What one group contributes to every pair scalar it is used in.
struct GroupPlan {
  Extended A = 0, G = 0;
  GroupReciprocals q{};
  std::array<Extended, ShapeTermCount> wq{};     // w * q
  std::array<Extended, ShapeTermCount> invWq{};  // Power(w * q, -1)
  std::array<bool, ShapeTermCount> wqIsQ{};      // w * q r is q r: one logarithm serves both
  std::array<bool, ShapeTermCount> moderate{};   // q and Power(w * q, -1) far inside the range
  Extended expFactor = 0;                        // A * G * 0.85 * Power(2.72, -1)
  Extended expRate = 0;                          // Power(2.72, -1) * (-0.5) * G
};

// Where every term of a partner of one group is certainly 0, so that the pair
// need not be computed: far enough that each shape term's x = q r is at least
// 2 (its power x^(V / (w x)) then has an exponent below -300000 / w, far under
// the -11400 below which exp gives exactly 0), and near enough that x^20 and
// every factor of the bracket stay far inside the range (x below 2^60). Only
// without the exponential part (it never vanishes) and for a group whose A is
// finite and whose B..G lie in [2^-1000, 2^1000]: anything else must raise in
// the plain law what it raises there. The box is tested on the coordinate
// differences, before any distance: r lies between max |d| and sqrt(3) max |d|.
struct QuietBox {
  bool on = false;
  Extended from = 0, to = 0;  // bounds on the largest |d| (to also on each)

  // Quiet comparisons: a NaN difference is never in the box, and raises no
  // flag here.
  bool Holds(Extended ax, Extended ay, Extended az) const {
    return on && std::islessequal(ax, to) && std::islessequal(ay, to) && std::islessequal(az, to) &&
           (std::isgreaterequal(ax, from) || std::isgreaterequal(ay, from) ||
            std::isgreaterequal(az, from));
  }
};

// The box of partners of group g for parameters p.
QuietBox QuietBoxFor(const TRunParameters& p, int g, bool expOn);

// A slot's place in doubles, made once per evaluation, so that most pairs
// are found quiet in a few SSE instructions instead of 80-bit loads and
// subtractions. Each coordinate is the extended one truncated to 53 bits
// (within 2^-52 of it), or 0 below 2^-900; a coordinate of magnitude 2^1001
// or more, an infinity, a NaN or an unsupported encoding gives a NaN, which
// no rough test passes. slack bounds the error of the rough difference of
// two slots: the slack of a pair, the sum of its slots', is over eight times
// that error, so that the roundings of the test itself fit in it too.
// Left unset until RoughPointsOf fills it: an evaluation makes the places of
// its slots alone, and zeroing all of them cost more than making them.
struct alignas(32) RoughPoint {
  double x, y, z, slack;  // NOLINT(cppcoreguidelines-pro-type-member-init)
};
// The rough places of slots 1..n, read from the coordinates' bytes (no x87
// load or store).
void RoughPointsOf(const SlotArray<Extended>& x, const SlotArray<Extended>& y,
                   const SlotArray<Extended>& z, int n, SlotArray<RoughPoint>& places);

// Doubles that bound a quiet box from inside: to at most the box's, from at
// least the box's; a box that is off holds nothing.
struct RoughBox {
  double from = 1, to = -1;

  // True only where QuietBox::Holds certainly holds for the extended
  // differences of two slots whose largest absolute rough difference is m
  // and whose pair slack is e: each exact difference lies within e of the
  // rough one, and the box's bounds are extended numbers, so that rounding a
  // difference keeps it inside them. Quiet comparisons: a NaN fails the test
  // and raises no flag.
  bool Holds(double m, double e) const {
    return std::islessequal(m + e, to) & std::isgreaterequal(m - e, from);
  }
};
RoughBox RoughBoxOf(const QuietBox& box);

struct ScalarPlan {
  bool expOn = false;
  int shapeTerms = ShapeTermCount;  // four while the exponential part replaces G
  std::array<GroupPlan, 4> groups{};
  // sameScalar[a][b]: every term of the pair scalar is one function of r for
  // groups a and b (the last term is the G shape term or the exponential
  // part), so one pair scalar serves both directions.
  std::array<std::array<bool, 4>, 4> sameScalar{};
  std::array<QuietBox, 4> quiet{};  // by the partner's group
  std::array<RoughBox, 4> rough{};  // the quiet boxes bounded from inside in doubles
  bool anyQuiet = false;            // some group's quiet box is on
};

// The plan for parameters p and the groups marked in `used`; false when its
// own arithmetic raised an error flag (every call of the plain law would then
// fail too, or the plain law must decide). Clears the error flags first.
bool MakeScalarPlan(const TRunParameters& p, bool expOn, LawMath math,
                    const std::array<bool, 4>& used, ScalarPlan& plan);

// The x = q r from which shape term t (below 1000, with q, Power(w * q, -1)
// and Power(r, -2) below 1e2000) is taken as 0 without being evaluated: from
// there on its power is certainly 0.
Extended ShapeVanishStart(int t);

// The pair scalars computed at once: four keep more slow instructions in
// flight than two (a step of the lattice 2-3 % faster), eight no more than
// four, and four is the width of CorrectExp4 and CorrectLog4.
inline constexpr int BatchScalars = 4;
using BatchGroups = std::array<int, BatchScalars>;
using BatchReals = std::array<Extended, BatchScalars>;
using BatchFlags = std::array<bool, BatchScalars>;

// BatchScalars pair scalars, each for a partner of group groups[i] at r[i],
// every lane a real one (a batch that pairs do not fill repeats one of its
// lanes). second[i]: lane i is the other direction of the pair of lane i - 1
// (r[i] is r[i - 1]), and the two take one r^-2.
struct ScalarBatch {
  BatchGroups groups{};
  BatchReals r{};
  BatchFlags second{};
};

// The pair scalars of batch b with the routines m: the one way in, the terms
// of all lanes side by side; behind it one instantiation for each kind of
// routines (the x87 inline forms, the correctly rounded ones on lanes of
// four, routines called).
void PairScalars(const ScalarPlan& plan, const MathRoutines& m, const ScalarBatch& b,
                 BatchReals& beta);

}  // namespace orv
