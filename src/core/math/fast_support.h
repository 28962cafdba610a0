// The helpers of the inline fast level (fast.h): its error bounds, its
// tables of factors, 128-bit products, the rounding test and the moves
// between the x87 format and integers.
#pragma once

#include <emmintrin.h>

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

// What the fast level made of an argument.
enum class FastOutcome {
  Done,       // the result is rounded
  Outside,    // a special, or a denormal or infinite result: for all levels
  Undecided,  // for the slow level
};

// A rounded result: the significand and the sign with the biased exponent.
struct FastBits {
  uint64_t significand;
  uint32_t signExponent;
};

namespace fast {

// The fast level's error bounds, in units of 2^-128.
inline constexpr uint64_t ExpErrorBound = uint64_t{1} << 43;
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
ORVANTA_MATH_INLINE Extended Make(FastBits b) {
  union {
    Wide bits;
    Extended x;
  } u;
  u.bits = static_cast<Wide>(b.signExponent) << 64 | b.significand;
  return u.x;
}

// The ten bytes of an extended real in memory as integers, and back: plain
// integer loads and stores, for arguments and results that stay in memory.
ORVANTA_MATH_INLINE void LoadBits(const Extended* p, uint64_t& m, uint16_t& se) {
  std::memcpy(&m, p, 8);
  std::memcpy(&se, reinterpret_cast<const char*>(p) + 8, 2);
}
// The store is one of all sixteen bytes of the object (its padding
// included), so that an x87 10-byte load of the result, which the law's
// arithmetic makes next, takes it from the store buffer.
ORVANTA_MATH_INLINE void StoreBits(Extended* p, FastBits b) {
  static_assert(sizeof(Extended) == 16);
  const __m128i v =
      _mm_set_epi64x(static_cast<int64_t>(b.signExponent), static_cast<int64_t>(b.significand));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v);
}

}  // namespace fast

}  // namespace orv::math
