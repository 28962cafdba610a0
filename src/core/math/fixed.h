// Unsigned fixed-point numbers of N 64-bit limbs, the arithmetic of CorrectExp
// and CorrectLog. A Fixed<N> holds a fraction in [0, 1): limb 0 is the most
// significant, worth 2^-64. Products are truncated, so each loses less than
// one unit of the last limb (an ulp, 2^-64N); sums are exact modulo 1.
#pragma once

#include <cstdint>

namespace orv::math {

__extension__ typedef unsigned __int128 Wide;

template <int N>
struct Fixed {
  uint64_t w[N];
};

// The first N limbs of a table constant (the constant rounded down).
template <int N, int M>
inline Fixed<N> Take(const uint64_t (&limbs)[M]) {
  static_assert(N <= M);
  Fixed<N> f;
  for (int i = 0; i < N; ++i) f.w[i] = limbs[i];
  return f;
}

// a += b modulo 1; returns the carry out (0 or 1).
template <int N>
inline uint64_t AddTo(Fixed<N>& a, const Fixed<N>& b) {
  uint64_t carry = 0;
  for (int i = N - 1; i >= 0; --i) {
    const Wide s = static_cast<Wide>(a.w[i]) + b.w[i] + carry;
    a.w[i] = static_cast<uint64_t>(s);
    carry = static_cast<uint64_t>(s >> 64);
  }
  return carry;
}

// a -= b modulo 1; returns the borrow (0 or 1).
template <int N>
inline uint64_t SubtractFrom(Fixed<N>& a, const Fixed<N>& b) {
  uint64_t borrow = 0;
  for (int i = N - 1; i >= 0; --i) {
    const Wide d = static_cast<Wide>(a.w[i]) - b.w[i] - borrow;
    a.w[i] = static_cast<uint64_t>(d);
    borrow = static_cast<uint64_t>(d >> 64) & 1;
  }
  return borrow;
}

// -a modulo 1.
template <int N>
inline Fixed<N> Negate(const Fixed<N>& a) {
  Fixed<N> z{};
  SubtractFrom(z, a);
  return z;
}

// a * b truncated to N limbs: schoolbook rows from the least significant
// limb of a, each row's carry landing in a limb no row has written yet.
template <int N>
inline Fixed<N> Multiply(const Fixed<N>& a, const Fixed<N>& b) {
  uint64_t p[2 * N] = {};
  for (int i = N - 1; i >= 0; --i) {
    uint64_t carry = 0;
    for (int j = N - 1; j >= 0; --j) {
      const Wide t = static_cast<Wide>(a.w[i]) * b.w[j] + p[i + j + 1] + carry;
      p[i + j + 1] = static_cast<uint64_t>(t);
      carry = static_cast<uint64_t>(t >> 64);
    }
    p[i] = carry;
  }
  Fixed<N> r;
  for (int i = 0; i < N; ++i) r.w[i] = p[i];
  return r;
}

// a * k exactly: the fraction into a, the integer part returned.
template <int N>
inline uint64_t MultiplySmall(Fixed<N>& a, uint64_t k) {
  uint64_t carry = 0;
  for (int i = N - 1; i >= 0; --i) {
    const Wide t = static_cast<Wide>(a.w[i]) * k + carry;
    a.w[i] = static_cast<uint64_t>(t);
    carry = static_cast<uint64_t>(t >> 64);
  }
  return carry;
}

// The first N limbs of a (the rest dropped).
template <int N, int M>
inline Fixed<N> Truncate(const Fixed<M>& a) {
  static_assert(N <= M);
  Fixed<N> r;
  for (int i = 0; i < N; ++i) r.w[i] = a.w[i];
  return r;
}

// v * 2^shift modulo 2^(64N), as a fraction: bit 0 of the result is worth
// 2^-64N. shift >= 0; bits shifted past the top are dropped.
template <int N>
inline Fixed<N> PlaceBits(Wide v, int shift) {
  Fixed<N> r{};
  for (int b = 0; b < 2; ++b) {
    const uint64_t part = static_cast<uint64_t>(v >> (64 * b));
    const int at = shift + 64 * b;  // bit position of part's lowest bit
    const int limb = at / 64, offset = at % 64;
    if (limb < N) r.w[N - 1 - limb] |= part << offset;
    if (offset != 0 && limb + 1 < N) r.w[N - 2 - limb] |= part >> (64 - offset);
  }
  return r;
}

// True when a < b.
template <int N>
inline bool Less(const Fixed<N>& a, const Fixed<N>& b) {
  for (int i = 0; i < N; ++i) {
    if (a.w[i] != b.w[i]) return a.w[i] < b.w[i];
  }
  return false;
}

}  // namespace orv::math
