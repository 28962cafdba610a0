// The fast level of ln x (see fast.h for its error), from x's bits, in phases
// (reduction, series, rounding) that a caller may interleave.
#pragma once

#include "core/math/fast_support.h"

namespace orv::math {

namespace fast {

// ln x for |x - 1| < 2^-36, where the fixed point of LogFast would hold too
// few of the result's bits: x = 1 + d, d = D 2^-shift exactly (shift 63
// above 1, 64 below, D < 2^28), and |ln x| = a + a^2/2 + a^3/3 + a^4/4 (a =
// |d|, the even terms subtracted for x > 1) in units of 2^-(shift + 100).
// Each term's truncation is below one unit, and a^5/5 below 2^-17 of one.
ORVANTA_MATH_INLINE FastOutcome LogNearOne(uint64_t d, int shift, bool above, FastBits& out) {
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
  out = {s, static_cast<uint32_t>((above ? 0 : 0x8000) | (exponent + 16383))};
  return FastOutcome::Done;
}

}  // namespace fast

namespace fast {

// How the fast level takes an argument.
enum class LogPath { Outside, NearOneAbove, NearOneBelow, Reduced };

// x = 2^e s with s c_i d_j = 1 + u exactly, u as a 128-bit fraction.
struct LogReduction {
  LogPath path;
  int e, i, j;
  Wide u;
};

// The path of x's significand m and sign-and-exponent se, and on the reduced
// path its reduction.
ORVANTA_MATH_INLINE LogReduction LogReduce(uint64_t m, uint16_t se) {
  // Normal, positive, not 1: the fast level's range.
  if (static_cast<unsigned>(se - 1) >= 0x7ffeu || !(m >> 63) || (se == 0x3fff && m << 1 == 0)) {
    return {LogPath::Outside, 0, 0, 0, 0};
  }
  const int e = se - 16383;
  if (e == 0 && m - (uint64_t{1} << 63) < (uint64_t{1} << 27)) {
    return {LogPath::NearOneAbove, e, 0, 0, 0};
  }
  if (e == -1 && 0 - m < (uint64_t{1} << 28)) return {LogPath::NearOneBelow, e, 0, 0, 0};
  // s c_i d_j = 1 + u, exact: j from s c_i - 1, then the product in one.
  const int i = static_cast<int>((m >> 55) & 255);
  const Wide coarse = static_cast<Wide>(m) * LogFactors[i] - (static_cast<Wide>(1) << 79);
  const int j = static_cast<int>(static_cast<uint64_t>(coarse >> 63));
  const uint64_t factor = static_cast<uint64_t>(LogFactors[i]) * LogFineFactors[j];
  const Wide u = (static_cast<Wide>(m) * factor - (static_cast<Wide>(1) << 95)) << 33;
  return {LogPath::Reduced, e, i, j, u};
}

// ln(1 + u) - ln(c_i d_j) as a 128-bit fraction.
ORVANTA_MATH_INLINE Wide LogSeries(const LogReduction& red) {
  const Wide u = red.u;
  // ln(1 + u) = u - u^2/2 + u^2 w, w = u V, V = 1/3 - u/4 + u^2/5 - u^3/6 in
  // 64 bits, and w with 79 bits after the point (w < 2^-16.5).
  const uint64_t u64 = static_cast<uint64_t>(u >> 64);
  uint64_t v = Inverse[6][0];
  for (int k = 5; k >= 3; --k) v = Inverse[k][0] - HighOf(u64, v);
  const uint64_t w = HighOf(static_cast<uint64_t>(u >> 49), v);
  const Wide u2 = Times(u, u);
  return u - (u2 >> 1) + (Times(u2, w) >> 15) + Fraction128(LogStep[red.i]) +
         Fraction128(LogFineStep[red.j]);
}

// The rounded ln x = e ln 2 + l for x's exponent e.
ORVANTA_MATH_INLINE FastOutcome LogRound(int e, Wide l, FastBits& out) {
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
  out = {s, static_cast<uint32_t>((negative << 15) | (exponent + carried + 16383))};
  return FastOutcome::Done;
}

// The rounded ln x off the reduced path: next to 1, or outside the range.
ORVANTA_MATH_INLINE FastOutcome LogOffPath(LogPath path, uint64_t m, FastBits& out) {
  if (path == LogPath::NearOneAbove) return LogNearOne(m - (uint64_t{1} << 63), 63, true, out);
  if (path == LogPath::NearOneBelow) return LogNearOne(0 - m, 64, false, out);
  return FastOutcome::Outside;
}

}  // namespace fast

// The fast level of ln x for x's significand m and sign-and-exponent se.
ORVANTA_MATH_INLINE FastOutcome LogFastBits(uint64_t m, uint16_t se, FastBits& out) {
  using namespace fast;
  const LogReduction red = LogReduce(m, se);
  if (red.path != LogPath::Reduced) return LogOffPath(red.path, m, out);
  return LogRound(red.e, LogSeries(red), out);
}

// The fast level of ln x for x in an x87 register.
ORVANTA_MATH_INLINE FastOutcome LogFast(Extended x, FastBits& out) {
  uint64_t m;
  uint16_t se;
  std::memcpy(&m, &x, 8);
  std::memcpy(&se, reinterpret_cast<const char*>(&x) + 8, 2);
  return LogFastBits(m, se, out);
}

}  // namespace orv::math
