// The interaction law: the force that all other present taons exert on one
// slot, one Cartesian component at a time.
//
// This is the plain form, evaluated term by term as the law is written: every
// power goes through Power, and nothing is shared between pairs, components or
// calls. The fast evaluator (core/lawfast.h) must give the same bits; the
// helpers at the end of this header are the pieces both forms share so that
// they round alike.
#pragma once

#include <array>
#include <cmath>

#include "core/global.h"
#include "core/lawmath.h"

namespace orv {

// The two switches of the window that the law reads, and its math.
struct LawSwitches {
  bool ExpPartOn = false;   // G leaves the shape terms and drives the exponential part
  bool TaoscopeOn = false;  // pairs an even number of slots apart change sign
  LawMath math = LawMath::Correct;
};

// Constants of the law, each the nearest extended value of its decimal.
inline constexpr Extended LawScale = 1.029L;  // q = 1.029 / P
inline constexpr Extended ExpBase = 2.72L;    // the exponential part's own "e"
inline constexpr Extended ExpWeight = 0.85L;  // 1.7 * 0.5

// The five shape terms of a pair scalar, in the order B, C, D, F, G: the width
// w of each and the weight it enters the pair scalar with (all subtracted).
inline constexpr int ShapeTermCount = 5;
inline constexpr std::array<Extended, ShapeTermCount> ShapeWidth = {1, 0.5L, 0.1L, 0.15L, 0.065L};
inline constexpr std::array<Extended, ShapeTermCount> ShapeWeight = {0.05L, 0.15L, 0.2L, 2, 1.7L};
// Index of the G term, the one the exponential part replaces.
inline constexpr int GTerm = 4;

// x to the power y as exp(y * ln x) in the chosen math; defined for x > 0
// only. ln 0 raises a division by zero, ln of a negative number an invalid
// operation.
Extended Power(Extended x, Extended y, LawMath math);

// +1 while the Taoscope is on, -1 otherwise.
Extended TaoscopeSign(const LawSwitches& sw);
// 1 when k - j is even, -TaoscopeSign() when it is odd.
Extended PairSign(int k, int j, const LawSwitches& sw);

// The reciprocals q = 1.029 / P of one group's B, C, D, F and G, in that order.
using GroupReciprocals = std::array<Extended, ShapeTermCount>;
// The fifteen reciprocals of groups 1..3 (entry 0 unused). A zero P divides by
// zero here, whether or not its group is ever used.
std::array<GroupReciprocals, 4> Reciprocals(const TRunParameters& p);

// One shape term for reciprocal q, width w and distance r.
Extended ShapeTerm(Extended q, Extended w, Extended r, LawMath math);
// The exponential part for A and G of the partner's group; 0 unless r > G.
Extended ExponentialPart(Extended A, Extended G, Extended r, LawMath math);
// The pair scalar for a partner whose group has reciprocals q and parameters
// A and G, at distance r.
Extended PairScalar(const GroupReciprocals& q, Extended A, Extended G, Extended r,
                    const LawSwitches& sw);

// The x, y or z component of the total force on slot k (present or not), from
// the current positions. Each clears the floating-point flags, evaluates and
// throws FloatError when a flag that counts as an error was raised.
Extended ForceX(const GlobalState& state, int k, const LawSwitches& sw);
Extended ForceY(const GlobalState& state, int k, const LawSwitches& sw);
Extended ForceZ(const GlobalState& state, int k, const LawSwitches& sw);

// ---- pieces shared with the fast evaluator --------------------------------

// The number of slots the law runs over: the state's SlotCount.
inline int LawSlotCount(const GlobalState& state) {
  return SlotCount(state);
}

// Power(x, y) from ln x: what Power computes once the logarithm is known.
inline Extended PowerFromLog(Extended y, Extended lnx, LawMath math) {
  return LawE(math, y * lnx);
}

// Distance from the coordinate differences.
inline Extended PairDistance(Extended dx, Extended dy, Extended dz) {
  return std::sqrt((dx * dx + dy * dy) + dz * dz);
}

// The pair scalar from its five terms: the B, C, D and F shape terms and t5,
// which is the weighted G shape term or the exponential part.
inline Extended CombineTerms(Extended phiB, Extended phiC, Extended phiD, Extended phiF,
                             Extended t5) {
  return -ShapeWeight[0] * phiB - ShapeWeight[1] * phiC - ShapeWeight[2] * phiD -
         ShapeWeight[3] * phiF + t5;
}

// One pair's contribution to a component: A * ((sigma * u) / r) * beta.
inline Extended PairTerm(Extended A, Extended sigma, Extended u, Extended r, Extended beta) {
  return A * ((sigma * u) / r) * beta;
}

}  // namespace orv
