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
// - Where both inline x87 routines were chosen, or the correctly rounded ones
//   are, they are written in place.
// - Several pairs can be computed at once, their terms side by side, so that
//   the slow instructions of each overlap with those of the others.
// - Reciprocals, the powers (w * q)^-1 and the constant factors of the
//   exponential part are computed once per evaluation, for the groups in use.
// - A term that the groups of both slots give alike is computed once for both
//   directions of a pair; where they give every term alike, the pair scalar
//   is computed as for one direction (as when all groups have the same
//   parameters), without the second set of terms in flight beside the first.
#pragma once

#include <array>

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

struct ScalarPlan {
  bool expOn = false;
  int shapeTerms = ShapeTermCount;  // four while the exponential part replaces G
  std::array<GroupPlan, 4> groups{};
  // sameTerm[a][b][t]: term t of the pair scalar is one function of r for
  // groups a and b (the last term is the G shape term or the exponential part).
  std::array<std::array<std::array<bool, ShapeTermCount>, 4>, 4> sameTerm{};
  // sameScalar[a][b]: every term is, so one pair scalar serves both directions.
  std::array<std::array<bool, 4>, 4> sameScalar{};
  // sharesNoTerm[a][b]: no term is, so each direction's scalar is all its own.
  std::array<std::array<bool, 4>, 4> sharesNoTerm{};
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

// The pair scalar for a partner of group g at distance r.
Extended FastPairScalar(const ScalarPlan& plan, const MathRoutines& m, int g, Extended r);

// The pair scalars of one distance for partners of groups a and b at once,
// each term that the two share computed once.
void FastPairScalars(const ScalarPlan& plan, const MathRoutines& m, int a, int b, Extended r,
                     Extended& betaA, Extended& betaB);

// The pair scalars that FastPairScalarBatch computes at once: four keep more
// slow instructions in flight than two (a step of the lattice 2-3 % faster),
// eight no more than four.
inline constexpr int BatchScalars = 4;
using BatchGroups = std::array<int, BatchScalars>;
using BatchReals = std::array<Extended, BatchScalars>;
using BatchFlags = std::array<bool, BatchScalars>;

// BatchScalars pair scalars at once, each for a partner of one group: what
// FastPairScalar gives for groups[i] at r[i], with the terms of all of them
// side by side. second[i]: scalar i is the other direction of the pair of
// scalar i - 1 (r[i] is r[i - 1]), and the two take one r^-2.
void FastPairScalarBatch(const ScalarPlan& plan, const MathRoutines& m, const BatchGroups& groups,
                         const BatchReals& r, const BatchFlags& second, BatchReals& beta);

}  // namespace orv
