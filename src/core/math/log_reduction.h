// The sizes of the tables of CorrectExp and CorrectLog and the factors of the
// logarithm's argument reduction, shared by the library and the generator of
// its tables (make_tables.cpp).
#pragma once

#include <cstdint>

namespace orv::math {

// Limbs of 64 bits after the binary point that each table constant keeps:
// one more than the widest level of evaluation uses.
inline constexpr int TableLimbs = 7;
// The highest Taylor degree of exp and of ln(1 + t) among the levels.
inline constexpr int ExpTerms = 33;
inline constexpr int LogTerms = 47;

// The logarithm writes a significand s in [1 + i/256, 1 + (i+1)/256) as
// s = (1 + t) / c_i with c_i = LogFactor(i) / 2^16: LogFactor(i) is
// 2^24 / (256 + i) rounded up, so that t = s c_i - 1 lies in [0, 2^-8 + 2^-15)
// and s c_i is an exact 81-bit product.
constexpr uint32_t LogFactor(int i) {
  const uint32_t d = 256u + static_cast<uint32_t>(i);
  return ((1u << 24) + d - 1) / d;
}

// The fast level reduces once more: 1 + t = (1 + u) / d_j with j = the bits
// of t from 2^-16 to 2^-8 (t < 2^-7.9, so j <= LogFineSteps - 1) and
// d_j = LogFineFactor(j) / 2^16, 2^32 / (2^16 + j) rounded up, which leaves
// u in [0, 2^-15) and s c_i d_j an exact 98-bit product.
inline constexpr int LogFineSteps = 259;
constexpr uint32_t LogFineFactor(int j) {
  const uint64_t d = 65536u + static_cast<uint64_t>(j);
  return static_cast<uint32_t>(((uint64_t{1} << 32) + d - 1) / d);
}

}  // namespace orv::math
