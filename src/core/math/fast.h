// The fast level of CorrectExp and CorrectLog as inline functions, so that a
// caller's independent calls interleave: 128-bit fixed point whose highest
// powers are summed in 64 bits, an error below 2^-92 and a rounding test; what
// it cannot decide (about one argument in 10^9, more next to x = 1 for ln),
// and what lies outside its range (specials, denormal and infinite results),
// goes to the out-of-line levels of exp.cpp and log.cpp.
//
// Error of exp (r < 2^-8.5): the sum V of the terms from r^4/4! on in 64 bits,
// below 2^-62 (five truncated products); 1/3! + r V below 2^-70; then
// 1/2 + r(...) below 2^-78, and r^2 times it below 2^-95; the omitted terms
// from r^10 below 2^-107; table and products below 2^-125; the final product
// with 2^(j/256) at most doubles it: below 2^-93.
// Error of ln (t < 2^-7.9): the terms from t^4/4 on in 64 bits below 2^-62,
// then as for exp, t^2 times the rest below 2^-94; the omitted terms from
// t^13 below 2^-107, e ln 2 below 2^-113: below 2^-93.
#pragma once

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>

#include "core/extended.h"
#include "core/math/exp_log_tables.h"
#include "core/math/fixed.h"
#include "core/math/log_reduction.h"

namespace orv::math {

// The out-of-line levels: every argument from the start, and the slow level on.
Extended ExpAllLevels(Extended x);
Extended LogAllLevels(Extended x);
Extended CorrectExpSlow(Extended x);
Extended CorrectLogSlow(Extended x);

namespace fast {

// The fast level's error bound, in units of 2^-128.
inline constexpr uint64_t ErrorBound = uint64_t{1} << 36;

inline constexpr std::array<uint32_t, 256> LogFactors = [] {
  std::array<uint32_t, 256> a{};
  for (int i = 0; i < 256; ++i) a[i] = LogFactor(i);
  return a;
}();

inline uint64_t High(Wide a, uint64_t b) {
  return static_cast<uint64_t>((a >> 64) * b +
                               ((static_cast<Wide>(static_cast<uint64_t>(a)) * b) >> 64));
}
inline uint64_t HighOf(uint64_t a, uint64_t b) {
  return static_cast<uint64_t>((static_cast<Wide>(a) * b) >> 64);
}
// a b for a 128-bit fraction and a 64-bit one, truncated to 128 bits.
inline Wide Times(Wide a, uint64_t b) {
  return (a >> 64) * b + ((static_cast<Wide>(static_cast<uint64_t>(a)) * b) >> 64);
}
// a b for two 128-bit fractions, truncated (below 3 units of 2^-128 short).
inline Wide Times(Wide a, Wide b) {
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
inline bool RoundWindow(uint64_t& s, uint64_t low, uint64_t error, bool& carried) {
  const uint64_t fromMid = low - (uint64_t{1} << 63);
  if (fromMid + error <= 2 * error) return false;
  s += low >> 63;
  carried = s == 0;
  if (carried) s = uint64_t{1} << 63;
  return true;
}

// The extended real of these bits, written with one 16-byte store so that
// the x87's 10-byte load takes it from the store buffer (two smaller stores
// would make it wait for both to reach the cache).
inline Extended Make(uint64_t significand, uint32_t signExponent) {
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
inline FastOutcome ExpFast(Extended x, Extended& result) {
  using namespace fast;
  uint64_t m;
  uint16_t se;
  std::memcpy(&m, &x, 8);
  std::memcpy(&se, reinterpret_cast<const char*>(&x) + 8, 2);
  const int e = (se & 0x7fff) - 16383;
  // 2^-65 <= |x| < 2^13 and normal: the fast level's range.
  if (static_cast<unsigned>(e + 65) > 78u || !(m >> 63)) return FastOutcome::Outside;
  const bool negative = se >> 15;
  // k = floor(x 256/ln 2) give or take one; r = x - k ln2/256 modulo 1.
  constexpr uint64_t StepsPerUnit = 0x5c551d94ae0bf85eull;  // 2^62 / ln 2
  const Wide p = static_cast<Wide>(m) * StepsPerUnit;
  const int shift = 117 - e;
  const int64_t steps = static_cast<int64_t>(p >> (shift < 127 ? shift : 127));
  int64_t k = negative ? -steps - 1 : steps;
  const Wide fraction = static_cast<Wide>(m) << (65 + e);
  const Wide step = Fraction128(Ln2Step);
  const uint64_t ka = static_cast<uint64_t>(negative ? -k : k);
  const Wide kl = (static_cast<Wide>(ka * Ln2Step[0]) << 64) + static_cast<Wide>(ka) * Ln2Step[1];
  Wide r = negative ? kl - fraction : fraction - kl;
  if (r >> 127) {
    r += step;
    --k;
  } else if (r >= step) {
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
  if (!RoundWindow(s, static_cast<uint64_t>(f >> 1), ErrorBound / 2 + 1, carried)) {
    return FastOutcome::Undecided;
  }
  if (biased + carried >= 0x7fff) return FastOutcome::Outside;
  result = Make(s, static_cast<uint32_t>(biased + carried));
  return FastOutcome::Done;
}

// The fast level of ln x.
inline FastOutcome LogFast(Extended x, Extended& result) {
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
  const int i = static_cast<int>((m >> 55) & 255);
  const Wide t = (static_cast<Wide>(m) * LogFactors[i] - (static_cast<Wide>(1) << 79)) << 49;
  // ln(1 + t) = t - t^2 (1/2 - t (1/3 - t V)), V from the fourth term on.
  const uint64_t t64 = static_cast<uint64_t>(t >> 64);
  uint64_t v = Inverse[12][0];
  for (int k = 11; k >= 4; --k) v = Inverse[k][0] - HighOf(t64, v);
  const Wide w = Fraction128(Inverse[3]) - Times(t, v);
  const Wide y = Fraction128(Inverse[2]) - Times(t, w);
  const Wide l = t - Times(Times(t, t), y) + Fraction128(LogStep[i]);  // ln s, below ln 2
  // |ln x| = |e| ln 2 -+ ln s as a 64-bit integer part and a 128-bit fraction.
  const uint64_t ea = static_cast<uint64_t>(e < 0 ? -e : e);
  const Wide low = static_cast<Wide>(ea) * Ln2[1];
  const Wide high = static_cast<Wide>(ea) * Ln2[0] + static_cast<uint64_t>(low >> 64);
  const Wide frac = (high << 64) | static_cast<uint64_t>(low);
  uint64_t whole = static_cast<uint64_t>(high >> 64);
  Wide f;
  if (e >= 0) {
    f = frac + l;
    whole += f < l;
  } else {
    f = frac - l;
    whole -= f > frac;
  }
  // The 128 bits from the leading one, and the error in their last bit.
  uint64_t s, below, error;
  int exponent;
  if (whole >> 14) return FastOutcome::Undecided;  // below 0 but for the error
  if (whole != 0) {
    const int z = std::countl_zero(whole);  // whole < 2^14: z >= 50
    s = whole << z | static_cast<uint64_t>(f >> (128 - z));
    below = static_cast<uint64_t>(f >> (64 - z));
    error = (ErrorBound >> (64 - z)) + 1;
    exponent = 63 - z;
  } else {
    const uint64_t top = static_cast<uint64_t>(f >> 64);
    const int z = std::countl_zero(top);
    if (z > 20) return FastOutcome::Undecided;  // |ln x| < 2^-21: leave it to the slow level
    const Wide window = f << z;
    s = static_cast<uint64_t>(window >> 64);
    below = static_cast<uint64_t>(window);
    error = ErrorBound << z;
    exponent = -1 - z;
  }
  bool carried;
  if (!RoundWindow(s, below, error, carried)) return FastOutcome::Undecided;
  result = Make(s, static_cast<uint32_t>((e < 0 ? 0x8000 : 0) | (exponent + carried + 16383)));
  return FastOutcome::Done;
}

// e^x and ln x correctly rounded, the fast level inline.
inline Extended CorrectExpInline(Extended x) {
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
inline Extended CorrectLogInline(Extended x) {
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
