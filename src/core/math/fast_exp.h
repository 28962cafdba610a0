// The fast level of e^x (see fast.h for its error), in phases (reduction,
// series, rounding) that a caller may interleave over several arguments.
#pragma once

#include "core/math/fast_support.h"

namespace orv::math {

namespace fast {

// x = k ln2/256 + r, 0 <= r < ln2/256, r as a 128-bit fraction.
struct ExpReduction {
  int64_t k;
  Wide r;
};

// The reduction from |x| mod 1 as a 128-bit fraction, x's exponent e, a
// 64-bit significand within one unit of |x|'s (for the estimate of k) and
// the sign.
ORVANTA_MATH_INLINE ExpReduction ExpReduce(Wide fraction, uint64_t m, int e, uint64_t negative) {
  const uint64_t mask = 0 - negative;
  // k = floor(x 256/ln 2) give or take one; r = x - k ln2/256 modulo 1.
  constexpr uint64_t StepsPerUnit = 0x5c551d94ae0bf85eull;  // 2^62 / ln 2
  const Wide p = static_cast<Wide>(m) * StepsPerUnit;
  const int shift = 117 - e;
  const uint64_t steps = static_cast<uint64_t>(p >> (shift < 127 ? shift : 127));
  int64_t k = static_cast<int64_t>(steps ^ mask);  // -steps - 1 for x < 0
  const uint64_t ka = steps + negative;            // |k|
  const Wide kl = (static_cast<Wide>(ka * Ln2Step[0]) << 64) + static_cast<Wide>(ka) * Ln2Step[1];
  Wide r = NegatedBySign(fraction - kl, mask);  // x - k ln2/256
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
  return {k, r};
}

// 2^(j/256) e^r - 1 for the reduction's r and j = k mod 256.
ORVANTA_MATH_INLINE Wide ExpSeries(const ExpReduction& red) {
  const Wide r = red.r;
  // e^r - 1 = r + r^2/2 + r^3 c with c = 1/6 + r V, V the terms from the
  // fourth to the eighth in 64 bits by Horner's rule (four products, where
  // Estrin's form took six for a chain one product shorter: a step was 1 %
  // faster). c and r^3 need only 64 bits each: r^3 from r 2^72 and r^2
  // 2^80, both below 2^64, as r^3 2^88.
  const uint64_t r64 = static_cast<uint64_t>(r >> 64);
  uint64_t v = InverseFactorial[8][0];
  for (int i = 7; i >= 4; --i) v = InverseFactorial[i][0] + HighOf(r64, v);
  const uint64_t c = InverseFactorial[3][0] + HighOf(r64, v);
  const Wide r2 = Times(r, r);
  const uint64_t r3 = HighOf(static_cast<uint64_t>(r2 >> 48), static_cast<uint64_t>(r >> 56));
  const Wide q = r + (r2 >> 1) + ((static_cast<Wide>(r3) * c) >> 24);
  // 2^(j/256) e^r - 1 = t + q + t q.
  const Wide t = Fraction128(Exp2Step[red.k & 255]);
  return t + q + Times(t, q);
}

// A result below the smallest normal, 2^(biased - 16383) (1 + f) with
// biased <= 0: the significand rounded at its place among the denormals,
// d = 1 - biased bits further up. From biased = -65 on the result lies below
// a quarter of the smallest denormal, errors included, and rounds to +0.
ORVANTA_MATH_INLINE FastOutcome ExpDenormal(Wide f, int biased, FastBits& out) {
  if (biased <= -65) {
    out = {0, 0};
    return FastOutcome::Done;
  }
  const int d = 1 - biased;  // 1 ... 65
  // The normal significand with the 64 bits below it.
  const Wide whole = (static_cast<Wide>(uint64_t{1} << 63 | static_cast<uint64_t>(f >> 65)) << 64) |
                     static_cast<uint64_t>(f >> 1);
  uint64_t s = d < 64 ? static_cast<uint64_t>(whole >> (64 + d)) : 0;
  const uint64_t low = static_cast<uint64_t>(whole >> d);
  // The error shrinks with the shift; the bits shifted out of low add less
  // than one unit of it, and the shifted error's rounding down one more.
  // (RoundWindow would take s = 0 for a carry out of the top bit.)
  const uint64_t error = (d < 64 ? (ExpErrorBound / 2 + 1) >> d : 0) + 2;
  if ((low - (uint64_t{1} << 63)) + error <= 2 * error) return FastOutcome::Undecided;
  s += low >> 63;
  // Rounded up to 2^63 the significand is the smallest normal's.
  out = {s, static_cast<uint32_t>(s >> 63)};
  return FastOutcome::Done;
}

// The rounded 2^(k/256) e^r from f = 2^(j/256) e^r - 1.
ORVANTA_MATH_INLINE FastOutcome ExpRound(int64_t k, Wide f, FastBits& out) {
  const Wide t = Fraction128(Exp2Step[k & 255]);
  const int biased = static_cast<int>(k >> 8) + 16383;
  if (f < t || biased >= 0x7fff) return FastOutcome::Outside;  // 2, or beyond the range
  if (__builtin_expect(biased <= 0, 0)) return ExpDenormal(f, biased, out);
  uint64_t s = uint64_t{1} << 63 | static_cast<uint64_t>(f >> 65);
  bool carried;
  if (!RoundWindow(s, static_cast<uint64_t>(f >> 1), ExpErrorBound / 2 + 1, carried)) {
    return FastOutcome::Undecided;
  }
  if (biased + carried >= 0x7fff) return FastOutcome::Outside;
  out = {s, static_cast<uint32_t>(biased + carried)};
  return FastOutcome::Done;
}

// e^x from the arguments of ExpReduce.
ORVANTA_MATH_INLINE FastOutcome ExpReduced(Wide fraction, uint64_t m, int e, uint64_t negative,
                                           FastBits& out) {
  const ExpReduction red = ExpReduce(fraction, m, e, negative);
  return ExpRound(red.k, ExpSeries(red), out);
}

}  // namespace fast

// The fast level of e^x for x in an x87 register.
ORVANTA_MATH_INLINE FastOutcome ExpFast(Extended x, FastBits& out) {
  using namespace fast;
  // 2^-65 <= |x| < 2^14: the fast level's range (x87 comparisons, quiet for
  // a quiet NaN).
  const Extended ax = std::fabs(x);
  if (!std::isless(ax, 0x1p14L) || !std::isgreaterequal(ax, 0x1p-65L)) return FastOutcome::Outside;
  const Halves halves = SplitIntoDoubles(x);
  const int e = DoubleExponent(halves.hi);  // of hi, within one of x's
  const uint64_t mh = DoubleSignificand(halves.hi), ml = DoubleSignificand(halves.lo);
  // |x| modulo 1 with 128 bits after the point: hi's bits and lo's, whose
  // last bit (x's) is worth 2^-128 or more.
  const int loShift = DoubleExponent(halves.lo) + 76;
  const Wide loPart = loShift >= 0    ? static_cast<Wide>(ml) << (loShift < 127 ? loShift : 127)
                      : loShift > -64 ? static_cast<Wide>(ml >> -loShift)
                                      : 0;
  const Wide fraction =
      (static_cast<Wide>(mh) << (e + 76)) + NegatedBySign(loPart, halves.lo ^ halves.hi);
  return ExpReduced(fraction, mh << 11, e, halves.hi >> 63, out);
}

// 2^-65 <= |x| < 2^14 for a normal x of significand m and exponent e.
ORVANTA_MATH_INLINE bool ExpFastInRange(uint64_t m, int e) {
  return static_cast<unsigned>(e + 65) <= 78u && (m >> 63);
}

}  // namespace orv::math
