// Rounding a long fixed-point magnitude to the 80-bit format, and Ziv's test:
// when the two ends of an interval that holds the exact value round alike,
// the exact value rounds the same way.
#pragma once

#include <bit>
#include <cstdint>

namespace orv::math {

// The 80 bits of an extended real: the explicit 64-bit significand and the
// sign with the biased exponent.
struct Bits80 {
  uint64_t significand;
  uint16_t signExponent;
  bool operator==(const Bits80&) const = default;
};

inline constexpr int MinNormalExponent = -16382;  // of the leading bit
inline constexpr int DenormalLsb = -16445;        // the smallest denormal's exponent
inline constexpr uint16_t MaxBiased = 0x7fff;

// The 64 bits of the integer b (n limbs, most significant first) from bit pos
// up (bit 0 the least significant; bits outside b are 0).
template <int n>
inline uint64_t BitsAt(const uint64_t (&b)[n], int pos) {
  auto limb = [&](int l) -> uint64_t { return l >= 0 && l < n ? b[n - 1 - l] : 0; };
  const int l = pos >> 6, offset = pos & 63;
  uint64_t v = limb(l) >> offset;
  if (offset != 0) v |= limb(l + 1) << (64 - offset);
  return v;
}

// The number of significant bits of b (0 when b is 0).
template <int n>
inline int BitLength(const uint64_t (&b)[n]) {
  for (int i = 0; i < n; ++i) {
    if (b[i] != 0) return (n - i) * 64 - std::countl_zero(b[i]);
  }
  return 0;
}

// b * 2^lsb (b > 0) rounded to the 80-bit format, ties away from zero: a
// rounding that never decreases as b grows, which is all Ziv's test needs
// (an exact value of exp or ln is never a tie). Denormal results keep the
// bits above 2^-16445; a result beyond the largest finite value is infinity.
template <int n>
inline Bits80 RoundMagnitude(const uint64_t (&b)[n], int lsb, bool negative) {
  const int length = BitLength(b);
  const int top = lsb + length - 1;  // exponent of the leading bit
  const int keep = top >= MinNormalExponent ? 64 : top - DenormalLsb + 1;
  int drop = length - keep;
  uint64_t q = keep <= 0 ? 0 : BitsAt(b, drop);
  if (keep > 0 && keep < 64) q &= (uint64_t{1} << keep) - 1;
  if (BitsAt(b, drop - 1) & 1) {
    ++q;
    if (q == 0) {  // 2^64: one bit more
      q = uint64_t{1} << 63;
      ++drop;
    }
  }
  const uint16_t sign = negative ? 0x8000 : 0;
  if (q >> 63 == 0) return {q, sign};  // denormal or zero: exponent field 0
  const int biased = lsb + drop + 63 + 16383;
  if (biased >= MaxBiased) return {uint64_t{1} << 63, static_cast<uint16_t>(sign | MaxBiased)};
  return {q, static_cast<uint16_t>(sign | biased)};
}

// b + e or b - e on an n-limb integer; false when b - e would go below 1 or
// b + e would wrap.
template <int n>
inline bool Widen(uint64_t (&b)[n], uint64_t e, bool up) {
  for (int i = n - 1; i >= 0; --i) {
    const uint64_t old = b[i];
    b[i] = up ? old + e : old - e;
    if (up ? b[i] >= old : b[i] <= old) return up || BitLength(b) > 0;
    e = 1;  // carry or borrow into the next limb
  }
  return false;
}

// The outcome of one level of evaluation: the value's rounding when the
// level's error bound decides it, and the rounding of its approximation.
struct Attempt {
  Bits80 bits;
  bool decided;
};

// Ziv's test on the approximation b * 2^lsb whose error is below e units of
// its last bit.
template <int n>
inline Attempt RoundWithin(const uint64_t (&b)[n], uint64_t e, int lsb, bool negative) {
  uint64_t low[n], high[n];
  for (int i = 0; i < n; ++i) low[i] = high[i] = b[i];
  const Bits80 mid = RoundMagnitude(b, lsb, negative);
  if (!Widen(low, e, false) || !Widen(high, e, true)) return {mid, false};
  const Bits80 a = RoundMagnitude(low, lsb, negative);
  return {mid, a == RoundMagnitude(high, lsb, negative) && a == mid};
}

}  // namespace orv::math
