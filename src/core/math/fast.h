// The fast level of CorrectExp and CorrectLog as inline functions, so that a
// caller's independent calls interleave: 128-bit fixed point whose highest
// powers are summed in 64 bits, an error below 2^-86 (exp) or 2^-104 (ln)
// and a rounding test; what it cannot decide (about one argument in 10^6
// for exp, 10^9 for ln, more next to x = 1 for ln), and what lies outside
// its range (specials, infinite results, exp of arguments below 2^-65 in
// size), goes to the out-of-line levels of exp.cpp and log.cpp. Denormal
// results of exp are rounded at their own place.
//
// Error of exp (r < 2^-8.52), in units of 2^-128 unless said: V, the terms
// from r^4/4! to r^8/8! in 64 bits, below 2^-60.3 (its truncated products
// and the omitted r^5/9!); c = 1/3! + r V below 2^-62.9; r 2^72 and r^2 2^80
// each below one unit short and their product r^3 2^88 below 2.3 units,
// which times c (below 0.2) is 2^-88.2, and c's error times r^3 (below
// 2^-25.4) 2^-88.3: r^3 c below 2^-87.2; the omitted terms from r^9/9! below
// 2^-94; r^2/2, the table and the products below 2^-125; the final product
// with 2^(j/256) at most doubles it: below 2^-86.1, against a bound of
// 2^-85 (measured against MPFR over 4 x 10^6 reductions: 2^-87.2).
// Error of ln (after two reductions u < 2^-15): V, the terms from u^3/3 on
// in 64 bits, below 2^-61.5, so u V below 2^-76 and u^2 u V below 2^-106; the
// omitted terms from u^7 below 2^-107; tables, products and e ln 2 below
// 2^-113: below 2^-105.
#pragma once

#include "core/extended.h"
#include "core/math/fast_exp.h"
#include "core/math/fast_log.h"
#include "core/math/fast_support.h"

namespace orv::math {

// e^x and ln x correctly rounded, the fast level inline.
ORVANTA_MATH_INLINE Extended CorrectExpInline(Extended x) {
  FastBits bits;
  switch (ExpFast(x, bits)) {
    case FastOutcome::Done:
      return fast::Make(bits);
    case FastOutcome::Outside:
      return ExpAllLevels(x);
    case FastOutcome::Undecided:
      break;
  }
  return CorrectExpSlow(x);
}
ORVANTA_MATH_INLINE Extended CorrectLogInline(Extended x) {
  FastBits bits;
  switch (LogFast(x, bits)) {
    case FastOutcome::Done:
      return fast::Make(bits);
    case FastOutcome::Outside:
      return LogAllLevels(x);
    case FastOutcome::Undecided:
      break;
  }
  return CorrectLogSlow(x);
}

// e^x and ln x of four arguments in memory, the results into y (which may be
// x): their bits go between memory and the integer registers without the
// x87. The four exponentials go side by side in phases (reduction, series,
// rounding), so that a lane the fast level does not take skips the series.
// e^0 and ln 1, which a batch's unused lanes ask for, are answered without
// the out-of-line levels. The loops over the lanes are unrolled: as loops
// their arrays lived on the stack (unrolled, a one-thread step of the
// lattice took 4 % less time for exp and 2 % less again for ln).
ORVANTA_MATH_INLINE void CorrectExp4Inline(const Extended* x, Extended* y) {
  fast::ExpReduction red[4];
  bool inRange[4];
  bool zero[4];
#pragma GCC unroll 4
  for (int i = 0; i < 4; ++i) {
    uint64_t m;
    uint16_t se;
    fast::LoadBits(x + i, m, se);
    const int e = (se & 0x7fff) - 16383;
    zero[i] = (m | (se & 0x7fff)) == 0;
    inRange[i] = ExpFastInRange(m, e);
    red[i] = inRange[i] ? fast::ExpReduce(static_cast<Wide>(m) << (65 + e), m, e, se >> 15)
                        : fast::ExpReduction{0, 0};
  }
  Wide f[4];
#pragma GCC unroll 4
  for (int i = 0; i < 4; ++i) f[i] = inRange[i] ? fast::ExpSeries(red[i]) : 0;
#pragma GCC unroll 4
  for (int i = 0; i < 4; ++i) {
    FastBits bits;
    const FastOutcome outcome =
        inRange[i] ? fast::ExpRound(red[i].k, f[i], bits) : FastOutcome::Outside;
    if (outcome == FastOutcome::Done) {
      fast::StoreBits(y + i, bits);
    } else if (zero[i]) {
      y[i] = 1;
    } else {
      y[i] = outcome == FastOutcome::Outside ? ExpAllLevels(x[i]) : CorrectExpSlow(x[i]);
    }
  }
}

// x is exactly 1, whose logarithm is +0.
ORVANTA_MATH_INLINE bool IsOne(const Extended* x) {
  uint64_t m;
  uint16_t se;
  fast::LoadBits(x, m, se);
  return se == 0x3fff && m == uint64_t{1} << 63;
}
ORVANTA_MATH_INLINE void CorrectLog4Inline(const Extended* x, Extended* y) {
  fast::LogReduction red[4];
  uint64_t m[4];
#pragma GCC unroll 4
  for (int i = 0; i < 4; ++i) {
    uint16_t se;
    fast::LoadBits(x + i, m[i], se);
    red[i] = fast::LogReduce(m[i], se);
  }
  Wide l[4];
#pragma GCC unroll 4
  for (int i = 0; i < 4; ++i) {
    l[i] = red[i].path == fast::LogPath::Reduced ? fast::LogSeries(red[i]) : 0;
  }
#pragma GCC unroll 4
  for (int i = 0; i < 4; ++i) {
    FastBits bits = {};  // read only where Done, which the compiler cannot see
    const FastOutcome outcome = red[i].path == fast::LogPath::Reduced
                                    ? fast::LogRound(red[i].e, l[i], bits)
                                    : fast::LogOffPath(red[i].path, m[i], bits);
    if (outcome == FastOutcome::Done) {
      fast::StoreBits(y + i, bits);
    } else if (IsOne(x + i)) {
      fast::StoreBits(y + i, {0, 0});
    } else {
      y[i] = outcome == FastOutcome::Outside ? LogAllLevels(x[i]) : CorrectLogSlow(x[i]);
    }
  }
}

}  // namespace orv::math
