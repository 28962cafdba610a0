// The classes of the 80-bit format's encodings, and a finite nonzero value as
// an integer significand and a power of two.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>

#include "core/extended.h"
#include "core/math/round80.h"

namespace orv::math {

enum class Kind {
  Zero,
  Finite,  // normal, denormal or pseudo-denormal
  Infinity,
  Nan,          // quiet or signalling
  Unsupported,  // unnormal, pseudo-infinity, pseudo-NaN
};

// A finite nonzero |x| = significand * 2^(exponent - 63), significand with
// its top bit set.
struct Decoded {
  Kind kind;
  bool negative;
  int exponent;
  uint64_t significand;
};

inline Decoded Decode(Extended x) {
  uint64_t m;
  uint16_t se;
  std::memcpy(&m, &x, 8);
  std::memcpy(&se, reinterpret_cast<const char*>(&x) + 8, 2);
  const bool negative = se >> 15;
  const int field = se & 0x7fff;
  const bool integerBit = m >> 63;
  if (field == 0x7fff) {
    if (!integerBit) return {Kind::Unsupported, negative, 0, m};
    return {m << 1 == 0 ? Kind::Infinity : Kind::Nan, negative, 0, m};
  }
  if (field != 0 && !integerBit) return {Kind::Unsupported, negative, 0, m};
  if (m == 0) return {Kind::Zero, negative, 0, 0};
  // A denormal's (or pseudo-denormal's) exponent is that of the smallest
  // normal; normalise its significand.
  const int unbiased = (field == 0 ? 1 : field) - 16383;
  const int shift = std::countl_zero(m);
  return {Kind::Finite, negative, unbiased - shift, m << shift};
}

inline Extended Encode(Bits80 b) {
  Extended x = 0;
  std::memcpy(&x, &b.significand, 8);
  std::memcpy(reinterpret_cast<char*>(&x) + 8, &b.signExponent, 2);
  return x;
}

}  // namespace orv::math
