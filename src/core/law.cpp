#include "core/law.h"

#include <cmath>

namespace orv {

Extended Power(Extended x, Extended y, LawMath math) {
  return PowerFromLog(y, LawLn(math, x), math);
}

Extended TaoscopeSign(const LawSwitches& sw) {
  return sw.TaoscopeOn ? 1 : -1;
}

Extended PairSign(int k, int j, const LawSwitches& sw) {
  return (k - j) % 2 == 0 ? 1 : -TaoscopeSign(sw);
}

std::array<GroupReciprocals, 4> Reciprocals(const TRunParameters& p) {
  std::array<GroupReciprocals, 4> q{};
  for (int g = 1; g <= 3; ++g) {
    const int letters[ShapeTermCount] = {LetterB, LetterC, LetterD, LetterF, LetterG};
    for (int t = 0; t < ShapeTermCount; ++t) q[g][t] = LawScale / p.Group(g, letters[t]);
  }
  return q;
}

// V = 2.5 - Power(x, 20) and L = ln x are evaluated where they appear, as the
// plain law does: 7 powers and 2 logarithms per term.
Extended ShapeTerm(Extended q, Extended w, Extended r, LawMath m) {
  const Extended x = q * r;
  return Power(x, (2.5L - Power(x, 20, m)) * Power(w * q * r, -1, m), m) *
         ((1 - LawLn(m, x)) * (2.5L - Power(x, 20, m)) * Power(r, -2, m) * Power(w * q, -1, m) -
          LawLn(m, x) * Power(x, 18, m) * 200 * q);
}

Extended ExponentialPart(Extended A, Extended G, Extended r, LawMath m) {
  if (!(r > G)) return 0;
  return A * G * ExpWeight * Power(ExpBase, -1, m) * Power(r - G, -2, m) *
         LawE(m, Power(ExpBase, -1, m) * -0.5L * G / (r - G));
}

Extended PairScalar(const GroupReciprocals& q, Extended A, Extended G, Extended r,
                    const LawSwitches& sw) {
  Extended phi[GTerm];
  for (int t = 0; t < GTerm; ++t) phi[t] = ShapeTerm(q[t], ShapeWidth[t], r, sw.math);
  const Extended t5 =
      sw.ExpPartOn ? ExponentialPart(A, G, r, sw.math)
                   : -ShapeWeight[GTerm] * ShapeTerm(q[GTerm], ShapeWidth[GTerm], r, sw.math);
  return CombineTerms(phi[0], phi[1], phi[2], phi[3], t5);
}

namespace {

enum class Axis { X, Y, Z };

// Keeps the compiler from computing v after the floating-point flags are read.
void SettleValue(Extended& v) {
  asm volatile("" : "+m"(v) : : "memory");
}

Extended SumComponent(const GlobalState& s, int k, Axis axis, const LawSwitches& sw) {
  const std::array<GroupReciprocals, 4> q = Reciprocals(s.RunParameters);
  const int n = LawSlotCount(s);
  if (n < 1) return 0;
  Extended sum = 0;
  for (int j = 1; j <= n; ++j) {
    if (s.TaonPresent[j] == 0 || j == k) continue;
    const Extended dx = s.TaonX[k] - s.TaonX[j];
    const Extended dy = s.TaonY[k] - s.TaonY[j];
    const Extended dz = s.TaonZ[k] - s.TaonZ[j];
    const Extended r = PairDistance(dx, dy, dz);
    const int g = GroupOf(j, n);
    const Extended A = s.RunParameters.Group(g, LetterA);
    const Extended beta = PairScalar(q[g], A, s.RunParameters.Group(g, LetterG), r, sw);
    const Extended sigma = PairSign(k, j, sw) * TaoscopeSign(sw);
    const Extended u = axis == Axis::X ? dx : axis == Axis::Y ? dy : dz;
    sum = sum + PairTerm(A, sigma, u, r, beta);
  }
  return sum;
}

Extended ForceComponent(const GlobalState& s, int k, Axis axis, const LawSwitches& sw) {
  ClearFloatFlags();
  Extended sum = SumComponent(s, k, axis, sw);
  SettleValue(sum);
  CheckFloatFlags();
  return sum;
}

}  // namespace

Extended ForceX(const GlobalState& state, int k, const LawSwitches& sw) {
  return ForceComponent(state, k, Axis::X, sw);
}

Extended ForceY(const GlobalState& state, int k, const LawSwitches& sw) {
  return ForceComponent(state, k, Axis::Y, sw);
}

Extended ForceZ(const GlobalState& state, int k, const LawSwitches& sw) {
  return ForceComponent(state, k, Axis::Z, sw);
}

}  // namespace orv
