// The fast level of CorrectExp and CorrectLog as inline functions, so that a
// caller's independent calls interleave: 128-bit fixed point whose highest
// powers are summed in 64 bits, an error below 2^-92 (exp) or 2^-104 (ln) and a rounding test; what
// it cannot decide (about one argument in 10^9, more next to x = 1 for ln),
// and what lies outside its range (specials, denormal and infinite results),
// goes to the out-of-line levels of exp.cpp and log.cpp.
//
// Error of exp (r < 2^-8.5): the sum V of the terms from r^4/4! on in 64 bits,
// below 2^-62 (five truncated products); 1/3! + r V below 2^-70; then
// 1/2 + r(...) below 2^-78, and r^2 times it below 2^-95; the omitted terms
// from r^10 below 2^-107; table and products below 2^-125; the final product
// with 2^(j/256) at most doubles it: below 2^-93.
// Error of ln (after two reductions u < 2^-15): V, the terms from u^3/3 on
// in 64 bits, below 2^-61.5, so u V below 2^-76 and u^2 u V below 2^-106; the
// omitted terms from u^7 below 2^-107; tables, products and e ln 2 below
// 2^-113: below 2^-105.
#pragma once

#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "core/extended.h"
#include "core/math/exp_log_tables.h"
#include "core/math/fixed.h"
#include "core/math/log_reduction.h"

// The fast level and its helpers are inlined even where the compiler would
// not (in a long loop body, in main): a call would serialise the caller's
// independent evaluations.
#define ORVANTA_MATH_INLINE __attribute__((always_inline)) inline

namespace orv::math {

// The out-of-line levels: every argument from the start, and the slow level on.
Extended ExpAllLevels(Extended x);
Extended LogAllLevels(Extended x);
Extended CorrectExpSlow(Extended x);
Extended CorrectLogSlow(Extended x);

namespace fast {

// The fast level's error bounds, in units of 2^-128.
inline constexpr uint64_t ExpErrorBound = uint64_t{1} << 36;
inline constexpr uint64_t LogErrorBound = uint64_t{1} << 24;

inline constexpr std::array<uint32_t, 256> LogFactors = [] {
  std::array<uint32_t, 256> a{};
  for (int i = 0; i < 256; ++i) a[i] = LogFactor(i);
  return a;
}();
inline constexpr std::array<uint32_t, LogFineSteps> LogFineFactors = [] {
  std::array<uint32_t, LogFineSteps> a{};
  for (int j = 0; j < LogFineSteps; ++j) a[j] = LogFineFactor(j);
  return a;
}();

ORVANTA_MATH_INLINE uint64_t HighOf(uint64_t a, uint64_t b) {
  return static_cast<uint64_t>((static_cast<Wide>(a) * b) >> 64);
}
// a b for a 128-bit fraction and a 64-bit one, truncated to 128 bits.
ORVANTA_MATH_INLINE Wide Times(Wide a, uint64_t b) {
  return (a >> 64) * b + ((static_cast<Wide>(static_cast<uint64_t>(a)) * b) >> 64);
}
// a b for two 128-bit fractions, truncated (below 3 units of 2^-128 short).
ORVANTA_MATH_INLINE Wide Times(Wide a, Wide b) {
  const uint64_t ah = static_cast<uint64_t>(a >> 64), al = static_cast<uint64_t>(a);
  const uint64_t bh = static_cast<uint64_t>(b >> 64), bl = static_cast<uint64_t>(b);
  return static_cast<Wide>(ah) * bh + HighOf(ah, bl) + HighOf(al, bh);
}
template <int M>
inline Wide Fraction128(const uint64_t (&limbs)[M]) {
  return static_cast<Wide>(limbs[0]) << 64 | limbs[1];
}

// Rounds the significand s with the 64 bits below it, low, when the value's
// error (in units of low) cannot move it across a midpoint; false otherwise.
ORVANTA_MATH_INLINE bool RoundWindow(uint64_t& s, uint64_t low, uint64_t error, bool& carried) {
  const uint64_t fromMid = low - (uint64_t{1} << 63);
  if (fromMid + error <= 2 * error) return false;
  s += low >> 63;
  carried = s == 0;
  if (carried) s = uint64_t{1} << 63;
  return true;
}

// x = hi + lo exactly, two doubles, as their bits. The x87 stores each in 8
// bytes, which the processor forwards to the integer loads that follow; a
// 10-byte store of x would make those loads wait until it retired, and so
// serialise a caller's independent calls. Measured, this pays for exp when
// its argument comes from an x87 register, as in a power (37 ns a call
// against 44), but not for ln (45 against 39), which reads x's bits whole.
// For normal x within the range of normal doubles whose lo is normal (or 0).
struct Halves {
  uint64_t hi, lo;
};
ORVANTA_MATH_INLINE Halves SplitIntoDoubles(Extended x) {
  const double h = static_cast<double>(x);
  const double l = static_cast<double>(x - h);
  Halves halves;
  std::memcpy(&halves.hi, &h, 8);
  std::memcpy(&halves.lo, &l, 8);
  return halves;
}
// The exponent and the 53-bit significand of a normal double (0 for 0), and
// v negated when the sign bit of `bits` is set, free of branches (the sign of
// lo is as random as the arguments).
ORVANTA_MATH_INLINE int DoubleExponent(uint64_t bits) {
  return static_cast<int>((bits >> 52) & 0x7ff) - 1023;
}
ORVANTA_MATH_INLINE Wide NegatedBySign(Wide v, uint64_t bits) {
  const uint64_t mask = 0 - (bits >> 63);
  const Wide wideMask = static_cast<Wide>(mask) << 64 | mask;
  return (v ^ wideMask) - wideMask;
}
ORVANTA_MATH_INLINE uint64_t DoubleSignificand(uint64_t bits) {
  const uint64_t fraction = bits & ((uint64_t{1} << 52) - 1);
  return fraction | static_cast<uint64_t>((bits << 1) != 0) << 52;
}

// The extended real of these bits, written with one 16-byte store so that
// the x87's 10-byte load takes it from the store buffer (two smaller stores
// would make it wait for both to reach the cache).
ORVANTA_MATH_INLINE Extended Make(uint64_t significand, uint32_t signExponent) {
  union {
    Wide bits;
    Extended x;
  } u;
  u.bits = static_cast<Wide>(signExponent) << 64 | significand;
  return u.x;
}

}  // namespace fast

// What the fast level made of an argument.
enum class FastOutcome {
  Done,       // the result is rounded
  Outside,    // a special, or a denormal or infinite result: for all levels
  Undecided,  // for the slow level
};

// The fast level of e^x.
ORVANTA_MATH_INLINE FastOutcome ExpFast(Extended x, Extended& result) {
  using namespace fast;
  // 2^-65 <= |x| < 2^14: the fast level's range (x87 comparisons, quiet for
  // a quiet NaN).
  const Extended ax = std::fabs(x);
  if (!std::isless(ax, 0x1p14L) || !std::isgreaterequal(ax, 0x1p-65L)) return FastOutcome::Outside;
  const Halves halves = SplitIntoDoubles(x);
  const int e = DoubleExponent(halves.hi);  // of hi, within one of x's
  const uint64_t mh = DoubleSignificand(halves.hi), ml = DoubleSignificand(halves.lo);
  // Branch-free in the sign, which a caller's arguments often mix.
  const uint64_t negative = halves.hi >> 63, mask = 0 - negative;
  // |x| modulo 1 with 128 bits after the point: hi's bits and lo's, whose
  // last bit (x's) is worth 2^-128 or more.
  const int loShift = DoubleExponent(halves.lo) + 76;
  const Wide loPart = loShift >= 0    ? static_cast<Wide>(ml) << (loShift < 127 ? loShift : 127)
                      : loShift > -64 ? static_cast<Wide>(ml >> -loShift)
                                      : 0;
  const Wide fraction =
      (static_cast<Wide>(mh) << (e + 76)) + NegatedBySign(loPart, halves.lo ^ halves.hi);
  // k = floor(x 256/ln 2) give or take one (from hi); r = x - k ln2/256
  // modulo 1.
  constexpr uint64_t StepsPerUnit = 0x5c551d94ae0bf85eull;  // 2^62 / ln 2
  const Wide p = static_cast<Wide>(mh << 11) * StepsPerUnit;
  const int shift = 117 - e;
  const uint64_t steps = static_cast<uint64_t>(p >> (shift < 127 ? shift : 127));
  int64_t k = static_cast<int64_t>(steps ^ mask);  // -steps - 1 for x < 0
  const uint64_t ka = steps + negative;            // |k|
  const Wide kl = (static_cast<Wide>(ka * Ln2Step[0]) << 64) + static_cast<Wide>(ka) * Ln2Step[1];
  Wide r = NegatedBySign(fraction - kl, halves.hi);  // x - k ln2/256
  const Wide step = Fraction128(Ln2Step);
  // The estimate of k is off only when x 256/ln 2 lies within 2^-40 or so of
  // an integer: predicted branches keep k, and so the table's load, off the
  // path through r.
  if (__builtin_expect(static_cast<bool>(r >> 127), 0)) {
    r += step;
    --k;
  } else if (__builtin_expect(r >= step, 0)) {
    r -= step;
    ++k;
  }
  // e^r - 1 = r + r^2 (1/2 + r (1/6 + r V)), V from the fourth term on.
  const uint64_t r64 = static_cast<uint64_t>(r >> 64);
  uint64_t v = InverseFactorial[9][0];
  for (int i = 8; i >= 4; --i) v = InverseFactorial[i][0] + HighOf(r64, v);
  const Wide w = Fraction128(InverseFactorial[3]) + Times(r, v);
  const Wide y = Fraction128(InverseFactorial[2]) + Times(r, w);
  const Wide q = r + Times(Times(r, r), y);
  // 2^(j/256) e^r - 1 = t + q + t q.
  const Wide t = Fraction128(Exp2Step[k & 255]);
  const Wide tq = Times(t, q);
  const Wide f = t + q + tq;
  const int biased = static_cast<int>(k >> 8) + 16383;
  if (f < t || biased <= 0 || biased >= 0x7fff) return FastOutcome::Outside;  // 2 or not normal
  uint64_t s = uint64_t{1} << 63 | static_cast<uint64_t>(f >> 65);
  bool carried;
  if (!RoundWindow(s, static_cast<uint64_t>(f >> 1), ExpErrorBound / 2 + 1, carried)) {
    return FastOutcome::Undecided;
  }
  if (biased + carried >= 0x7fff) return FastOutcome::Outside;
  result = Make(s, static_cast<uint32_t>(biased + carried));
  return FastOutcome::Done;
}

// ln x for |x - 1| < 2^-36, where the fixed point of LogFast would hold too
// few of the result's bits: x = 1 + d, d = D 2^-shift exactly (shift 63
// above 1, 64 below, D < 2^28), and |ln x| = a + a^2/2 + a^3/3 + a^4/4 (a =
// |d|, the even terms subtracted for x > 1) in units of 2^-(shift + 100).
// Each term's truncation is below one unit, and a^5/5 below 2^-17 of one.
ORVANTA_MATH_INLINE FastOutcome LogNearOne(uint64_t d, int shift, bool above, Extended& result) {
  using namespace fast;
  const Wide d2 = static_cast<Wide>(d) * d, d3 = d2 * d;
  const Wide first = static_cast<Wide>(d) << 100;
  const Wide second = d2 << (99 - shift);
  const Wide third = static_cast<uint64_t>(d3 >> (2 * shift - 100)) / 3;
  const Wide fourth = (d3 * d) >> (3 * shift - 98);
  const Wide y = above ? first - second + third - fourth : first + second + third + fourth;
  const int z = std::countl_zero(static_cast<uint64_t>(y >> 64));  // y >= 2^100
  const Wide window = y << z;
  uint64_t s = static_cast<uint64_t>(window >> 64);
  bool carried;
  if (!RoundWindow(s, static_cast<uint64_t>(window), uint64_t{4} << z, carried)) {
    return FastOutcome::Undecided;
  }
  const int exponent = 27 - z - shift + carried;
  result = Make(s, static_cast<uint32_t>((above ? 0 : 0x8000) | (exponent + 16383)));
  return FastOutcome::Done;
}

// The fast level of ln x.
ORVANTA_MATH_INLINE FastOutcome LogFast(Extended x, Extended& result) {
  using namespace fast;
  uint64_t m;
  uint16_t se;
  std::memcpy(&m, &x, 8);
  std::memcpy(&se, reinterpret_cast<const char*>(&x) + 8, 2);
  // Normal, positive, not 1: the fast level's range.
  if (static_cast<unsigned>(se - 1) >= 0x7ffeu || !(m >> 63) || (se == 0x3fff && m << 1 == 0)) {
    return FastOutcome::Outside;
  }
  const int e = se - 16383;
  if (e == 0 && m - (uint64_t{1} << 63) < (uint64_t{1} << 27)) {
    return LogNearOne(m - (uint64_t{1} << 63), 63, true, result);
  }
  if (e == -1 && 0 - m < (uint64_t{1} << 28)) return LogNearOne(0 - m, 64, false, result);
  // s c_i d_j = 1 + u, exact: j from s c_i - 1, then the product in one.
  const int i = static_cast<int>((m >> 55) & 255);
  const Wide coarse = static_cast<Wide>(m) * LogFactors[i] - (static_cast<Wide>(1) << 79);
  const int j = static_cast<int>(static_cast<uint64_t>(coarse >> 63));
  const uint64_t factor = static_cast<uint64_t>(LogFactors[i]) * LogFineFactors[j];
  const Wide u = (static_cast<Wide>(m) * factor - (static_cast<Wide>(1) << 95)) << 33;
  // ln(1 + u) = u - u^2/2 + u^2 w, w = u V, V = 1/3 - u/4 + u^2/5 - u^3/6 in
  // 64 bits, and w with 79 bits after the point (w < 2^-16.5).
  const uint64_t u64 = static_cast<uint64_t>(u >> 64);
  uint64_t v = Inverse[6][0];
  for (int k = 5; k >= 3; --k) v = Inverse[k][0] - HighOf(u64, v);
  const uint64_t w = HighOf(static_cast<uint64_t>(u >> 49), v);
  const Wide u2 = Times(u, u);
  const Wide l =
      u - (u2 >> 1) + (Times(u2, w) >> 15) + Fraction128(LogStep[i]) + Fraction128(LogFineStep[j]);
  // |ln x| = |e| ln 2 -+ ln s as a 64-bit integer part and a 128-bit fraction,
  // free of branches on the sign of e and on the size of the result.
  const uint64_t negative = e < 0, mask = 0 - negative;
  const Wide wideMask = static_cast<Wide>(mask) << 64 | mask;
  const uint32_t ea = static_cast<uint32_t>(e < 0 ? -e : e);
  const Wide low = static_cast<Wide>(ea) * Ln2[1];
  const Wide high = static_cast<Wide>(ea) * Ln2[0] + static_cast<uint64_t>(low >> 64);
  const Wide frac = (high << 64) | static_cast<uint64_t>(low);
  const Wide signedL = l ^ wideMask;  // ~l for e < 0, then + 1 below
  const Wide partial = frac + signedL;
  const Wide f = partial + negative;
  const uint64_t whole =
      static_cast<uint64_t>(high >> 64) + mask + (partial < frac) + (f < partial);
  if (whole >> 14) return FastOutcome::Undecided;  // below 0 but for the error
  // The 128 bits from the leading one, and the error in their last bit.
  const uint64_t fHigh = static_cast<uint64_t>(f >> 64), fLow = static_cast<uint64_t>(f);
  const bool large = whole != 0;
  const uint64_t a = large ? whole : fHigh, b = large ? fHigh : fLow, c = large ? fLow : 0;
  const int z = std::countl_zero(a);                    // 64 when a = 0
  if (z > 36 && !large) return FastOutcome::Undecided;  // |ln x| < 2^-37: for the slow level
  uint64_t s = a << z | ((b >> 1) >> (63 - z));
  const uint64_t below = b << z | ((c >> 1) >> (63 - z));
  const uint64_t error = large ? (LogErrorBound >> (64 - z)) + 1 : LogErrorBound << z;
  const int exponent = large ? 63 - z : -1 - z;
  bool carried;
  if (!RoundWindow(s, below, error, carried)) return FastOutcome::Undecided;
  result = Make(s, static_cast<uint32_t>((negative << 15) | (exponent + carried + 16383)));
  return FastOutcome::Done;
}

// e^x and ln x correctly rounded, the fast level inline.
ORVANTA_MATH_INLINE Extended CorrectExpInline(Extended x) {
  Extended result;
  switch (ExpFast(x, result)) {
    case FastOutcome::Done:
      return result;
    case FastOutcome::Outside:
      return ExpAllLevels(x);
    case FastOutcome::Undecided:
      break;
  }
  return CorrectExpSlow(x);
}
ORVANTA_MATH_INLINE Extended CorrectLogInline(Extended x) {
  Extended result;
  switch (LogFast(x, result)) {
    case FastOutcome::Done:
      return result;
    case FastOutcome::Outside:
      return LogAllLevels(x);
    case FastOutcome::Undecided:
      break;
  }
  return CorrectLogSlow(x);
}

}  // namespace orv::math
