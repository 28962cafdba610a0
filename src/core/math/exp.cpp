// e^x: x = k ln2/256 + r with 0 <= r < ln2/256 found exactly in fixed point,
// then e^x = 2^(k div 256) * 2^((k mod 256)/256) * e^r with e^r from its
// Taylor series and 2^(j/256) from a table.
//
// Error of a level of N limbs, in ulps (2^-64N): r below 2 (k ln2/256 from
// ln 2/256 with N+1 limbs, |k| < 2^23, then one truncation); the Horner sum
// S of the series from its third term below 2.1 (one truncated product and
// one rounded-down coefficient a step, each shrunk by r < 2^-8 after);
// q = r + r^2 S below 5; the omitted terms below 1; 2^(j/256) - 1 below 1,
// and the product with q below 6: 13 in all, against ErrorUlps.
#include <bit>

#include "core/math/exp_log.h"
#include "core/math/exp_log_tables.h"
#include "core/math/fast.h"
#include "core/math/fixed.h"
#include "core/math/levels.h"
#include "core/math/log_reduction.h"
#include "core/math/specials.h"

namespace orv::math {

namespace {

// The degree of the series at N limbs: the first omitted term below 2^-64N.
constexpr int ExpDegree(int n) {
  return n == FastLimbs ? 11 : n == SlowLimbs ? 22 : 33;
}
static_assert(ExpDegree(LastLimbs) <= ExpTerms);

// 2^62 / ln 2, that is 256 / ln 2 with 54 bits after the point.
constexpr uint64_t StepsPerUnit = 0x5c551d94ae0bf85eull;

// floor(x 256 / ln 2) give or take one.
int64_t EstimateSteps(const Decoded& x) {
  const Wide p = static_cast<Wide>(x.significand) * StepsPerUnit;
  const int shift = 117 - x.exponent;
  const int64_t k = shift >= 128 ? 0 : static_cast<int64_t>(p >> shift);
  return x.negative ? -k - 1 : k;
}

// x modulo 1: exact, since 2^-65 <= |x| puts its last bit within N >= 2 limbs.
template <int N>
Fixed<N> FractionOf(const Decoded& x) {
  const Fixed<N> f = PlaceBits<N>(x.significand, 64 * N - 63 + x.exponent);
  return x.negative ? Negate(f) : f;
}

// k ln2/256 modulo 1.
template <int N>
Fixed<N> StepsOfLn2(int64_t k) {
  Fixed<N + 1> p = Take<N + 1>(Ln2Step);
  MultiplySmall(p, static_cast<uint64_t>(k < 0 ? -k : k));
  const Fixed<N> t = Truncate<N>(p);
  return k < 0 ? Negate(t) : t;
}

// r = x - k ln2/256, moving k until r lies in [0, ln2/256 + 2^-64).
template <int N>
Fixed<N> Reduce(const Decoded& x, int64_t& k) {
  const Fixed<N> fraction = FractionOf<N>(x);
  Fixed<N> bound = Take<N>(Ln2Step);
  bound.w[0] += 1;
  for (;;) {
    Fixed<N> r = fraction;
    SubtractFrom(r, StepsOfLn2<N>(k));
    if (r.w[0] >> 63) {
      --k;  // r < 0
    } else if (!Less(r, bound)) {
      ++k;
    } else {
      return r;
    }
  }
}

// e^r - 1 for 0 <= r < 2^-8.
template <int N>
Fixed<N> ExpMinusOne(const Fixed<N>& r) {
  constexpr int d = ExpDegree(N);
  Fixed<N> s = Take<N>(InverseFactorial[d]);
  for (int i = d - 1; i >= 2; --i) {
    s = Multiply(r, s);
    AddTo(s, Take<N>(InverseFactorial[i]));
  }
  Fixed<N> q = Multiply(Multiply(r, r), s);
  AddTo(q, r);
  return q;
}

}  // namespace

template <int N>
Attempt ExpAt(const Decoded& x) {
  int64_t k = EstimateSteps(x);
  const Fixed<N> q = ExpMinusOne(Reduce<N>(x, k));
  const Fixed<N> table = Take<N>(Exp2Step[k & 255]);
  // 2^(j/256) e^r = 1 + table + q + table q, below 2 but for the errors.
  Fixed<N> f = Multiply(table, q);
  uint64_t b[N + 1];
  b[0] = 1 + AddTo(f, table) + AddTo(f, q);
  for (int i = 0; i < N; ++i) b[i + 1] = f.w[i];
  return RoundWithin(b, ErrorUlps, static_cast<int>(k >> 8) - 64 * N, false);
}

template Attempt ExpAt<FastLimbs>(const Decoded&);
template Attempt ExpAt<SlowLimbs>(const Decoded&);
template Attempt ExpAt<LastLimbs>(const Decoded&);

namespace {

// The specials, or Kind::Finite with nothing returned for an x to evaluate.
bool ExpSpecial(Extended x, const Decoded& d, Extended& result) {
  switch (d.kind) {
    case Kind::Nan:
    case Kind::Unsupported:
      result = PassNan(x);
      return true;
    case Kind::Infinity:
      result = d.negative ? 0 : x;
      return true;
    case Kind::Zero:
      result = 1;
      return true;
    case Kind::Finite:
      break;
  }
  if (d.exponent < -65) {
    result = OnePlus(x);
  } else if (x >= 11357) {
    result = OverflowResult();
  } else if (x <= -11400) {
    result = UnderflowResult();
  } else {
    return false;
  }
  return true;
}

Extended ExpFrom(Extended x, bool fast) {
  Extended special;
  const Decoded d = Decode(x);
  if (ExpSpecial(x, d, special)) return special;
  const Attempt a = Evaluate<ExpLevels>(d, fast);
  if (a.bits.signExponent == MaxBiased) return OverflowResult();
  return Encode(a.bits);
}

}  // namespace

int ExpLevelsNeeded(Extended x) {
  Extended special;
  const Decoded d = Decode(x);
  if (ExpSpecial(x, d, special)) return 0;
  FastBits bits;
  switch (ExpFast(x, bits)) {
    case FastOutcome::Done:
      return 1;
    case FastOutcome::Outside:
      return CountLevels<ExpLevels>(d, true);
    case FastOutcome::Undecided:
      break;
  }
  return CountLevels<ExpLevels>(d, false);
}

Extended CorrectExpSlow(Extended x) {
  return ExpFrom(x, false);
}

Extended ExpAllLevels(Extended x) {
  return ExpFrom(x, true);
}

}  // namespace orv::math

namespace orv {

Extended CorrectExp(Extended x) {
  return math::CorrectExpInline(x);
}

void CorrectExp4(const Extended* x, Extended* y) {
  math::CorrectExp4Inline(x, y);
}

}  // namespace orv
