// ln x for x = s 2^e, s in [1, 2): s = (1 + t) / c_i with the factor c_i of
// log_reduction.h, so ln x = e ln 2 + ln(1/c_i) + ln(1 + t), the middle term
// from a table, the last from its series t - t^2 (1/2 - t/3 + t^2/4 - ...),
// whose Horner sums stay positive since t < 2^-7.9.
//
// Error of a level of N limbs, in ulps (2^-64N): t is exact; the Horner sum
// below 2.1 (one truncated product and one rounded-down coefficient a step);
// t^2 times it below 2; the omitted terms below 1; the table below 1; e ln 2
// from ln 2 with N+1 limbs (|e| < 2^15) below 2: 8 in all, against
// ErrorUlps. The fixed point is absolute, so near x = 1, where ln x is small,
// the fast level leaves the rounding to the slow one.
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
constexpr int LogDegree(int n) {
  return n == FastLimbs ? 15 : n == SlowLimbs ? 31 : 47;
}
static_assert(LogDegree(LastLimbs) <= LogTerms);

// ln(1 + t) for 0 <= t < 2^-7.9.
template <int N>
Fixed<N> LogOnePlus(const Fixed<N>& t) {
  constexpr int d = LogDegree(N);
  Fixed<N> p = Take<N>(Inverse[d]);
  for (int k = d - 1; k >= 2; --k) {
    Fixed<N> c = Take<N>(Inverse[k]);
    SubtractFrom(c, Multiply(t, p));
    p = c;
  }
  Fixed<N> l = t;
  SubtractFrom(l, Multiply(Multiply(t, t), p));
  return l;
}

}  // namespace

template <int N>
Attempt LogAt(const Decoded& x) {
  const int i = static_cast<int>((x.significand >> 55) & 255);
  // t 2^79 = s c_i 2^79 - 2^79, exact in 128 bits.
  const Wide scaled =
      static_cast<Wide>(x.significand) * LogFactor(i) - (static_cast<Wide>(1) << 79);
  Fixed<N> l = LogOnePlus(PlaceBits<N>(scaled, 64 * N - 79));
  const uint64_t carry = AddTo(l, Take<N>(LogStep[i]));  // ln s
  const int e = x.exponent;
  Fixed<N + 1> scaledLn2 = Take<N + 1>(Ln2);
  const uint64_t whole = MultiplySmall(scaledLn2, static_cast<uint64_t>(e < 0 ? -e : e));
  Fixed<N> m = Truncate<N>(scaledLn2);
  uint64_t b[N + 1];
  if (e >= 0) {
    b[0] = whole + carry + AddTo(m, l);
  } else {
    const uint64_t borrow = carry + SubtractFrom(m, l);  // |ln x| = -e ln 2 - ln s
    if (whole < borrow) return {{}, false};
    b[0] = whole - borrow;
  }
  for (int k = 0; k < N; ++k) b[k + 1] = m.w[k];
  return RoundWithin(b, ErrorUlps, -64 * N, e < 0);
}

template Attempt LogAt<FastLimbs>(const Decoded&);
template Attempt LogAt<SlowLimbs>(const Decoded&);
template Attempt LogAt<LastLimbs>(const Decoded&);

namespace {

// The specials; false for an x to evaluate.
bool LogSpecial(Extended x, const Decoded& d, Extended& result) {
  switch (d.kind) {
    case Kind::Nan:
    case Kind::Unsupported:
      result = PassNan(x);
      return true;
    case Kind::Zero:
      result = MinusInfinityByZero();
      return true;
    case Kind::Infinity:
    case Kind::Finite:
      break;
  }
  if (d.negative) {
    result = InvalidResult();
  } else if (d.kind == Kind::Infinity) {
    result = x;
  } else if (d.exponent == 0 && d.significand == uint64_t{1} << 63) {
    result = 0;  // ln 1, the one exact case
  } else {
    return false;
  }
  return true;
}

Extended LogFrom(Extended x, bool fast) {
  Extended special;
  const Decoded d = Decode(x);
  if (LogSpecial(x, d, special)) return special;
  const Attempt a = Evaluate<LogLevels>(d, fast);
  return Encode(a.bits);
}

}  // namespace

int LogLevelsNeeded(Extended x) {
  Extended special;
  const Decoded d = Decode(x);
  if (LogSpecial(x, d, special)) return 0;
  FastBits bits;
  switch (LogFast(x, bits)) {
    case FastOutcome::Done:
      return 1;
    case FastOutcome::Outside:
      return CountLevels<LogLevels>(d, true);
    case FastOutcome::Undecided:
      break;
  }
  return CountLevels<LogLevels>(d, false);
}

Extended CorrectLogSlow(Extended x) {
  return LogFrom(x, false);
}

Extended LogAllLevels(Extended x) {
  return LogFrom(x, true);
}

}  // namespace orv::math

namespace orv {

Extended CorrectLog(Extended x) {
  return math::CorrectLogInline(x);
}

void CorrectLog4(const Extended* x, Extended* y) {
  math::CorrectLog4Inline(x, y);
}

}  // namespace orv
